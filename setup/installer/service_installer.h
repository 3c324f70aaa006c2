// service_installer.h - the installation sequence and its operations, without a window.
//
// `TServiceInstaller` stops and removes an installed CallerID_Service,
// deletes the service program left at its old place, writes the service
// program and (when absent) the device library from the setup's own
// resources, registers the service for automatic start and starts it. It
// reports through `TInstallerWindow`, which the progress window implements:
// the status line, the Close button, message boxes and letting the window
// paint between steps. All waits go through the injected clock.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "common/service_name.h"
#include "platform/clock.h"
#include "platform/program_resources.h"
#include "platform/service_manager.h"

namespace zarvo::setup {

// What the sequence needs of its window.
class TInstallerWindow {
 public:
  virtual ~TInstallerWindow() = default;
  // The status line (Label1).
  virtual void SetStatusText(const std::string& text) = 0;
  // Lets the window paint and handle input before the next step.
  virtual void ProcessMessages() = 0;
  virtual void ShowCloseButton() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // The sequence runs once: its timer is switched off first.
  virtual void DisableTimer() = 0;
  // Ends the setup program after a successful installation.
  virtual void EndApplication() = 0;
};

// An operating-system error raised to the caller (the window shows it in
// the toolkit's standard error box).
class EOSError : public std::runtime_error {
 public:
  EOSError(long code, const std::string& message) : std::runtime_error(message), FCode(code) {}
  long code() const { return FCode; }

 private:
  long FCode;
};

inline constexpr char kServiceResourceName[] = "Service";
inline constexpr char kDeviceLibraryResourceName[] = "Dll";
// The old place of the service program, below the Windows folder.
inline constexpr char kOldProgramFolder[] = "System32";

// `TServiceInstaller` - the install sequence: replace, register and start the service.
class TServiceInstaller {
 public:
  TServiceInstaller(TInstallerWindow& window, platform::ServiceControlManager& manager,
                    const platform::ProgramResources& resources, platform::Clock& clock);

  // The service's state code, or 0 when the query fails.
  uint32_t GetStatus(platform::ServiceHandle& ServiceHandle);
  // True when the service is stopped.
  bool StopServiceWithTimeout(platform::ServiceHandle& ServiceHandle,
                              platform::ServiceStatus& ServiceStatus);
  // True when the service is absent or was stopped (its deletion tried);
  // false when it cannot be stopped. Throws EOSError when the manager
  // refuses the connection.
  bool UninstallService(const std::string& ServiceName);
  bool UninstallServices();
  // True when the file exists and cannot be opened exclusively.
  static bool IsFileInUse(const std::string& FileName);
  // Writes the bytes to FileName, up to MaxAttempts attempts DelayMS apart
  // while the file is in use or the write fails; then throws
  // std::runtime_error with the last reason.
  void SaveFileWithRetry(std::span<const uint8_t> ResourceStream, const std::string& FileName,
                         int MaxAttempts, int DelayMS);
  // The installation sequence (the timer's tick). May throw EOSError.
  void Timer1Timer();

 private:
  // Sets the status line and lets the window paint it.
  void Status(const std::string& text);
  void Wait(int ms);

  TInstallerWindow& FWindow;
  platform::ServiceControlManager& FManager;
  const platform::ProgramResources& FResources;
  platform::Clock& FClock;
};

}  // namespace zarvo::setup
