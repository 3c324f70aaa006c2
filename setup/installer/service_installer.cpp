// service_installer.cpp - stopping, removing, writing, registering and starting the service.
//
// The texts, waits and branches are those the progress window has always
// shown, so support staff recognise a failure from the status line alone.
// The one change: the program path is registered in quotes, so a folder
// name with blanks can never make the manager start another program.
#include "setup/installer/service_installer.h"

#include "platform/files.h"
#include "platform/install_files.h"
#include "platform/paths.h"

namespace zarvo::setup {
namespace {

using platform::ServiceState;
using std::chrono::milliseconds;

constexpr char kUninstalling[] = "Uninstalling ZarvoCallerID service ...";
constexpr char kErrorUninstalling[] = "Error in Uninstalling service";
constexpr char kInstalling[] = "Installing service ...";
constexpr char kOpeningManager[] = "OpenSCManager Service ...";
constexpr char kFailedOpenManager[] = "Failed to OpenSCManager in Uninstalling ";
constexpr char kCreating[] = "Createing Service ...";
constexpr char kErrorCreate[] = "Error in Create Service CallerID_Service";
constexpr char kStarting[] = "Starting Service ...";
constexpr char kComplete[] = "Complete.";
constexpr char kErrorStart[] = "Error in StartService Service";
constexpr char kStopTimeout[] = "Failed to stop service - Timeout";
constexpr char kFailedStop[] = "Failed to stop  ";
constexpr char kErrorPrefix[] = "Error: ";
constexpr char kStillInUse[] = "File is still in use after ";
constexpr char kFailedSave[] = "Failed to save file after ";
constexpr char kAttempts[] = " attempts: ";

// The service program and the device library are each written with up to 3 attempts, 1000 ms
// apart.
constexpr int kSaveAttempts = 3;
constexpr int kSaveDelayMs = 1000;
constexpr int kDeleteTries = 3;
// A stop that makes no progress for this long gets one more stop control.
constexpr milliseconds kNoProgressLimit{3000};

// The resource name is taken into the message, which the sequence shows after "Error: ".
std::string ResourceNotFound(const char* name) {
  return std::string("Resource ") + name + " not found";
}

}  // namespace

TServiceInstaller::TServiceInstaller(TInstallerWindow& window,
                                     platform::ServiceControlManager& manager,
                                     const platform::ProgramResources& resources,
                                     platform::Clock& clock)
    : FWindow(window), FManager(manager), FResources(resources), FClock(clock) {}

// Processing messages right after setting the text lets the line be painted before the next step,
// which may block.
void TServiceInstaller::Status(const std::string& text) {
  FWindow.SetStatusText(text);
  FWindow.ProcessMessages();
}

// Every delay of the sequence goes through FClock.
void TServiceInstaller::Wait(int ms) {
  FClock.Sleep(milliseconds(ms));
}

uint32_t TServiceInstaller::GetStatus(platform::ServiceHandle& ServiceHandle) {
  platform::ServiceStatus status;
  if (ServiceHandle.QueryStatus(status) != platform::kErrorSuccess) return 0;
  return static_cast<uint32_t>(status.state);
}

bool TServiceInstaller::StopServiceWithTimeout(platform::ServiceHandle& ServiceHandle,
                                               platform::ServiceStatus& ServiceStatus) {
  const auto stopped = static_cast<uint32_t>(ServiceState::Stopped);
  // A service that is already stopped gets no stop control at all.
  if (GetStatus(ServiceHandle) == stopped) return true;

  bool result = false;
  const long refused = ServiceHandle.ControlStop(ServiceStatus);
  // A service that cannot take a control yet gets one retry after a second. A failing retry ends
  // with false.
  if (refused == platform::kErrorServiceCannotAcceptCtrl) {
    Wait(1000);
    if (ServiceHandle.ControlStop(ServiceStatus) != platform::kErrorSuccess) return false;
  } else if (refused == platform::kErrorServiceNotActive) {
    // A service that is not active counts as stopped, so a later failing status query still
    // returns true.
    result = true;
  } else if (refused != platform::kErrorSuccess) {
    return false;
  }

  // The time of the last checkpoint change is kept here. Because last_checkpoint starts at 0, the
  // first nonzero checkpoint counts as progress.
  auto noted = FClock.Monotonic();
  uint32_t last_checkpoint = 0;
  while (true) {
    Wait(100);
    // When the status can no longer be read, the outcome is what the first stop control
    // established.
    if (ServiceHandle.QueryStatus(ServiceStatus) != platform::kErrorSuccess) return result;
    FWindow.ProcessMessages();
    if (ServiceStatus.state == ServiceState::Stopped) return true;
    if (ServiceStatus.checkpoint != last_checkpoint) {
      noted = FClock.Monotonic();
      last_checkpoint = ServiceStatus.checkpoint;
    } else if (FClock.Monotonic() - noted > kNoProgressLimit) {
      platform::ServiceStatus ignored;
      ServiceHandle.ControlStop(ignored);
      Wait(1000);
      if (GetStatus(ServiceHandle) != stopped) {
        Status(kStopTimeout);
        return result;
      }
    }
    if (ServiceStatus.state == ServiceState::StopPending) {
      const uint32_t hint = ServiceStatus.wait_hint_ms;
      // Waits for a tenth of the hint, capped at 1000 ms, on top of the 100 ms at the loop's top.
      // For example, a hint of 5000 gives 500 ms, 20000 gives 1000, and 0 gives 100.
      Wait(hint == 0 ? 100 : static_cast<int>(std::min<uint32_t>(hint / 10, 1000)));
    }
  }
}

bool TServiceInstaller::UninstallService(const std::string& ServiceName) {
  long error = platform::kErrorSuccess;
  auto manager = FManager.Open(error);
  if (!manager) {
    // The status is shown and given half a second before the exception leaves, so the reason stays
    // on screen.
    Status(kFailedOpenManager + ServiceName);
    Wait(500);
    throw EOSError(error, platform::ServiceErrorMessage(error));
  }
  auto service = manager->OpenService(ServiceName, error);
  // Any failure to open the service is taken as the service not being installed.
  if (!service) return true;  // not installed

  platform::ServiceStatus status;
  if (!StopServiceWithTimeout(*service, status)) {
    Status(kFailedStop + ServiceName + " " + ServiceName);
    Wait(500);
    return false;
  }
  Wait(500);
  // Up to three deletes are tried, 500 ms apart. A delete that keeps failing still ends with true.
  for (int attempt = 0; attempt < kDeleteTries; ++attempt) {
    if (service->Delete() == platform::kErrorSuccess) break;
    Wait(500);
  }
  return true;
}

bool TServiceInstaller::UninstallServices() {
  return UninstallService(kServiceName);
}

bool TServiceInstaller::IsFileInUse(const std::string& FileName) {
  // A missing file is not in use, so the first write goes ahead.
  if (!platform::FileExists(FileName)) return false;
  return !platform::CanOpenExclusively(FileName);
}

void TServiceInstaller::SaveFileWithRetry(std::span<const uint8_t> ResourceStream,
                                          const std::string& FileName, int MaxAttempts,
                                          int DelayMS) {
  int attempts = 0;
  while (attempts < MaxAttempts) {
    if (!IsFileInUse(FileName)) {
      try {
        platform::WriteProgramFile(FileName, ResourceStream);
        return;
      } catch (const std::exception& e) {
        // A failed write counts as an attempt, and only the last failure's reason reaches the
        // thrown message.
        if (++attempts >= MaxAttempts)
          throw std::runtime_error(kFailedSave + std::to_string(MaxAttempts) + kAttempts +
                                   e.what());
      }
    } else if (++attempts >= MaxAttempts) {
      // With 3 attempts and a file always in use, the count reaches 1 and 2 with a wait after
      // each, and the third check throws. That is two waits in all.
      throw std::runtime_error(kStillInUse + std::to_string(MaxAttempts) + kAttempts + FileName);
    }
    Wait(DelayMS);
  }
}

void TServiceInstaller::Timer1Timer() {
  // The timer is disabled first so that a second tick cannot start the sequence again while it
  // runs.
  FWindow.DisableTimer();
  const std::string windows_folder = platform::WindowsFolder();
  const std::string system_folder = platform::SystemFolder();
  const std::string program =
      platform::JoinPath(windows_folder, platform::ServiceProgramFileName());
  const std::string library = platform::JoinPath(system_folder, platform::DeviceLibraryFileName());
  const std::string old_program = platform::JoinPath(
      platform::JoinPath(windows_folder, kOldProgramFolder), platform::ServiceProgramFileName());

  Status(kUninstalling);
  Wait(100);
  if (!UninstallServices()) {
    Status(kErrorUninstalling);
    Wait(500);
    FWindow.ShowCloseButton();
    return;
  }

  // A missing old copy or a refused delete is no reason to stop.
  platform::SetFileAttributesNormal(old_program);
  Wait(100);
  platform::DeleteFileAt(old_program);
  Wait(500);

  // A failed write is only shown. Whether the sequence goes on is decided below by the program
  // file being present.
  try {
    const auto service = FResources.Find(kServiceResourceName);
    if (!service) throw std::runtime_error(ResourceNotFound(kServiceResourceName));
    SaveFileWithRetry(*service, program, kSaveAttempts, kSaveDelayMs);
    // An existing device library, even an older one, is never replaced.
    if (!platform::FileExists(library)) {
      const auto dll = FResources.Find(kDeviceLibraryResourceName);
      if (!dll) throw std::runtime_error(ResourceNotFound(kDeviceLibraryResourceName));
      SaveFileWithRetry(*dll, library, kSaveAttempts, kSaveDelayMs);
    }
    Wait(500);
  } catch (const std::exception& e) {
    FWindow.ShowMessage(kErrorPrefix + std::string(e.what()));
  }

  // Because this check comes after the writes, a program file already at that path lets
  // registration continue even when writing failed.
  if (!platform::FileExists(program)) {
    FWindow.ShowCloseButton();
    return;
  }

  Wait(200);
  Status(kInstalling);
  Status(kOpeningManager);
  Wait(200);
  long error = platform::kErrorSuccess;
  auto manager = FManager.Open(error);
  if (!manager) {
    Status(kFailedOpenManager + std::string(kServiceName));
    Wait(200);
    // This exception leaves Timer1Timer for the window to show.
    throw EOSError(error, platform::ServiceErrorMessage(error));
  }
  auto service = manager->OpenService(kServiceName, error);
  // A service is created only when none is found; one that is still registered keeps its
  // configuration.
  if (!service) {
    platform::ServiceConfig config;
    config.service_name = kServiceName;
    config.display_name = kServiceName;
    config.start_type = platform::ServiceStartType::Automatic;
    config.binary_path_name = platform::QuoteProgramPath(program);
    service = manager->CreateService(config, error);
    Status(kCreating);
    Wait(500);
    if (!service) {
      Status(kErrorCreate);
      Wait(500);
      FWindow.ShowCloseButton();
      return;
    }
  }

  // Not painted before the start call, as it never was.
  FWindow.SetStatusText(kStarting);
  if (service->Start() == platform::kErrorSuccess) {
    // The handle is released before the final status and the end of the program.
    service.reset();
    Status(kComplete);
    Wait(1000);
    // The program ends only on a successful start, one second after "Complete." is shown.
    FWindow.EndApplication();
    return;
  }
  // A failed start leaves the window open with its Close button.
  Status(kErrorStart);
  Wait(500);
  service.reset();
  FWindow.ShowCloseButton();
}

}  // namespace zarvo::setup
