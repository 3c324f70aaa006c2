// thread_caller_id_test.cpp - the device monitor thread under the real
// service host: a missing library, a library without an entry point, and
// the built simulated library driven through its control channel.
#include "service/device/thread_caller_id.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <utility>

#include "service/host/caller_id_service.h"
#include "tests/fakes/device_control_client.h"
#include "tests/fakes/environment.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/service_module_fixture.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/device/device_fakes.h"

namespace zarvo::service {
namespace {

using namespace std::chrono_literals;

// Web interface that answers every request with 404 and has no sessions to end, so the service can
// be created without serving pages.
class QuietWeb : public WebInterface {
 public:
  void Handle(const HttpRequest&, HttpResponse& response) override { response.status = 404; }
  void EndAllSessions() override {}
};

// Hides one entry point of a real library.
class HidingLibrary : public platform::DynamicLibrary {
 public:
  HidingLibrary(std::shared_ptr<platform::DynamicLibrary> inner, std::string hidden)
      : FInner(std::move(inner)), FHidden(std::move(hidden)) {}
  void* Resolve(const char* name) override {
    // Returns null only for the hidden name and hands every other name to the wrapped library, so
    // the library still loads and answers but lacks that one entry point.
    return FHidden == name ? nullptr : FInner->Resolve(name);
  }

 private:
  std::shared_ptr<platform::DynamicLibrary> FInner;
  std::string FHidden;
};

class ScriptedLoader : public platform::LibraryLoader {
 public:
  // Replaceable load step; the fixture starts it as a pass-through to the system loader, and tests
  // swap or wrap it before Start.
  std::function<std::shared_ptr<platform::DynamicLibrary>(const std::string&)> load;
  std::shared_ptr<platform::DynamicLibrary> Load(const std::string& name) override {
    ++loads;
    return load(name);
  }
  // Atomic because the test thread reads the count while loading may happen on another thread.
  std::atomic<int> loads{0};
};

// Wraps the real CallerIDThreadFactory and counts each monitor it builds, which is how the tests
// see whether the host replaced an ended monitor.
class CountingFactory : public DeviceThreadFactory {
 public:
  explicit CountingFactory(DeviceMonitorParts parts) : FInner(std::move(parts)) {}
  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(DeviceMonitorHost& host) override {
    ++created;
    return FInner.CreateDeviceThread(host);
  }
  std::atomic<int> created{0};

 private:
  CallerIDThreadFactory FInner;
};

class MonitorThread : public fakes::ServiceModuleTest {
 protected:
  MonitorThread() {
    const std::string folder = FRoot.path() + "/opt/zarvo-callerid/lib";
    std::filesystem::create_directories(folder);
    // Puts a copy of the built simulated library into the lib folder under the temporary root, so
    // the real loader has a library to find.
    std::filesystem::copy_file(ZARVO_DEVICE_LIBRARY, folder + "/libDllZarvoCaller.so");
    // The log starts empty so that LinesStartingWith counts only the lines this test produced.
    FLogPath = FRoot.WriteFile("var/log/CallerIDLog.txt", "");
    // Port 0 in place of the default 13647, so the listener's bind asks the system for any free
    // port.
    FRegistry.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(0));
    // The system loader is held by a shared_ptr inside the lambda, so it lives as long as the load
    // function does, including after a test wraps it.
    FLoader->load = [system =
                         std::shared_ptr<platform::LibraryLoader>(platform::SystemLibraryLoader())](
                        const std::string& name) { return system->Load(name); };
  }

  void Start() {
    // The factory and the log path must be set up before creation; StartServing then starts
    // listening and the first monitor.
    CreateService(FFactory, std::make_shared<QuietWeb>(), FLogPath);
    FService->StartServing();
  }

  void TearDown() override {
    ServiceModuleTest::TearDown();
    // Only the control channel test sets this variable; clearing it keeps the channel address from
    // reaching later tests in the same process.
    fakes::UnsetEnvironment("ZARVO_DEVICE_CONTROL");
  }

  // Counts matches at position 0 or right after a newline, so a prefix inside a line is not
  // counted; for "A x\r\nbA y\r\nA z" and prefix "A " the result is 2.
  int LinesStartingWith(const std::string& prefix) {
    const std::string text = fakes::TempRoot::ReadFile(FLogPath);
    int n = 0;
    for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; at += prefix.size())
      n += at == 0 || text[at - 1] == '\n';
    return n;
  }
  // Runs the main queue, where the monitors' end handlers run, and returns false if `done` does
  // not hold within 20 seconds.
  bool PumpUntil(const std::function<bool()>& done) { return FQueue.RunUntil(done, 20s); }

  std::string FLogPath;
  // Declared before FFactory on purpose: members start in declaration order, and the factory's
  // parts take this pointer.
  std::shared_ptr<ScriptedLoader> FLoader = std::make_shared<ScriptedLoader>();
  // Only the library loading is scripted; GUIDs come from a fake sequence, each monitor gets a
  // recording uplink, and files are written for real.
  CountingFactory FFactory{DeviceMonitorParts{
      FLoader, std::make_shared<fakes::SequentialGuids>(),
      [](DeviceMonitorHost&) { return std::make_unique<fakes::RecordingUplink>(); },
      platform::SystemWholeFileWriter()}};
};

TEST_F(MonitorThread, MissingLibraryEndsTheMonitorAndTheHostTriesAgain) {
  FLoader->load = [](const std::string&) { return nullptr; };
  Start();
  // Three monitors created means at least two have ended, and each ended monitor logged an access
  // error, hence the at-least-two check below.
  ASSERT_TRUE(PumpUntil([this] { return FFactory.created >= 3; }));
  EXPECT_GE(LinesStartingWith("Service DLL Access Error : "), 2);
  EXPECT_EQ(LinesStartingWith("Service DLL Access OK : "), 0);
  EXPECT_FALSE(FService->State().DllAccessOK);
}

TEST_F(MonitorThread, LibraryWithoutAnEntryPointEndsTheMonitorForGood) {
  auto real = FLoader->load;
  FLoader->load = [real](const std::string& name) {
    // Every library the loader returns is wrapped, so GetRing never resolves while the version
    // call still succeeds.
    return std::make_shared<HidingLibrary>(real(name), "GetRing");
  };
  Start();
  // The single monitor ends once the entry point is missing; nothing replaces it, so no thread is
  // left.
  ASSERT_TRUE(PumpUntil([this] { return FThreads.LiveCount() == 0; }));
  EXPECT_TRUE(FService->State().DllAccessOK);
  EXPECT_EQ(LinesStartingWith("Service DLL Access OK : "), 1);
  EXPECT_EQ(FFactory.created, 1);  // the library answered: no new monitor
  EXPECT_FALSE(FService->HasDeviceLibrary());
  EXPECT_EQ(FLoader->loads, 1);
}

TEST_F(MonitorThread, RunsTheDeviceUntilStoppedAndThenReleasesTheLibrary) {
  const uint16_t port = fakes::UnusedLoopbackPort();
  // Tells the simulated library which loopback address its control channel listens on.
  fakes::SetEnvironment("ZARVO_DEVICE_CONTROL", ("127.0.0.1:" + std::to_string(port)));
  Start();
  // The channel belongs to the loaded library, so the test waits until the library has answered
  // before connecting.
  ASSERT_TRUE(PumpUntil([this] { return FService->State().DllAccessOK.load(); }));
  {
    fakes::DeviceControlClient control;
    // Retried until it succeeds, since the channel may start listening a little after the library
    // answers.
    ASSERT_TRUE(PumpUntil([&] { return control.Connect(port); }));
    // Line count 2, line status 31, serial ZS-7 and firmware "FW 7"; the event stays queued after
    // the client closes at the end of the block.
    control.Send("connect 2 31 ZS-7 FW 7");
  }
  // Waits until the monitor has polled the connect event and published a status text carrying the
  // serial.
  ASSERT_TRUE(PumpUntil([this] {
    return FService->State().CopyStatusText().find("\"Serial\":\"ZS-7\"") != std::string::npos;
  }));
  EXPECT_NE(FService->State().CopyStatusText().find(R"("LineCount":2)"), std::string::npos);
  EXPECT_EQ(LinesStartingWith("Service GetDeviceConnect OK : "), 1);

  // Stopping ends the monitor, which releases the library; the single created monitor shows it was
  // not replaced.
  FService->StopServing();
  ASSERT_TRUE(PumpUntil([this] { return FThreads.LiveCount() == 0; }));
  EXPECT_FALSE(FService->HasDeviceLibrary());
  EXPECT_EQ(FFactory.created, 1);
}

}  // namespace
}  // namespace zarvo::service
