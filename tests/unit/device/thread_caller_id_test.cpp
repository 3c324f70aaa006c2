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

class QuietWeb : public WebInterface {
 public:
  void Handle(const HttpRequest&, HttpResponse& response) override { response.status = 404; }
  void EndAllSessions() override {}
};

// Hides one entry point of a real library.
class HidingLibrary : public platform::DynamicLibrary {
 public:
  HidingLibrary(std::shared_ptr<platform::DynamicLibrary> inner, std::string hidden)
      : inner_(std::move(inner)), hidden_(std::move(hidden)) {}
  void* Resolve(const char* name) override {
    return hidden_ == name ? nullptr : inner_->Resolve(name);
  }

 private:
  std::shared_ptr<platform::DynamicLibrary> inner_;
  std::string hidden_;
};

class ScriptedLoader : public platform::LibraryLoader {
 public:
  std::function<std::shared_ptr<platform::DynamicLibrary>(const std::string&)> load;
  std::shared_ptr<platform::DynamicLibrary> Load(const std::string& name) override {
    ++loads;
    return load(name);
  }
  std::atomic<int> loads{0};
};

class CountingFactory : public DeviceThreadFactory {
 public:
  explicit CountingFactory(DeviceMonitorParts parts) : inner_(std::move(parts)) {}
  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(DeviceMonitorHost& host) override {
    ++created;
    return inner_.CreateDeviceThread(host);
  }
  std::atomic<int> created{0};

 private:
  CallerIDThreadFactory inner_;
};

class MonitorThread : public fakes::ServiceModuleTest {
 protected:
  MonitorThread() {
    const std::string folder = root_.path() + "/opt/zarvo-callerid/lib";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ZARVO_DEVICE_LIBRARY, folder + "/libDllZarvoCaller.so");
    log_path_ = root_.WriteFile("var/log/CallerIDLog.txt", "");
    registry_.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(0));
    loader_->load = [system =
                         std::shared_ptr<platform::LibraryLoader>(platform::SystemLibraryLoader())](
                        const std::string& name) { return system->Load(name); };
  }

  void Start() {
    CreateService(factory_, std::make_shared<QuietWeb>(), log_path_);
    service_->StartServing();
  }

  void TearDown() override {
    ServiceModuleTest::TearDown();
    fakes::UnsetEnvironment("ZARVO_DEVICE_CONTROL");
  }

  int LinesStartingWith(const std::string& prefix) {
    const std::string text = fakes::TempRoot::ReadFile(log_path_);
    int n = 0;
    for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; at += prefix.size())
      n += at == 0 || text[at - 1] == '\n';
    return n;
  }
  bool PumpUntil(const std::function<bool()>& done) { return queue_.RunUntil(done, 20s); }

  std::string log_path_;
  std::shared_ptr<ScriptedLoader> loader_ = std::make_shared<ScriptedLoader>();
  CountingFactory factory_{DeviceMonitorParts{
      loader_, std::make_shared<fakes::SequentialGuids>(),
      [](DeviceMonitorHost&) { return std::make_unique<fakes::RecordingUplink>(); },
      platform::SystemWholeFileWriter()}};
};

TEST_F(MonitorThread, MissingLibraryEndsTheMonitorAndTheHostTriesAgain) {
  loader_->load = [](const std::string&) { return nullptr; };
  Start();
  ASSERT_TRUE(PumpUntil([this] { return factory_.created >= 3; }));
  EXPECT_GE(LinesStartingWith("Service DLL Access Error : "), 2);
  EXPECT_EQ(LinesStartingWith("Service DLL Access OK : "), 0);
  EXPECT_FALSE(service_->State().DllAccessOK);
}

TEST_F(MonitorThread, LibraryWithoutAnEntryPointEndsTheMonitorForGood) {
  auto real = loader_->load;
  loader_->load = [real](const std::string& name) {
    return std::make_shared<HidingLibrary>(real(name), "GetRing");
  };
  Start();
  ASSERT_TRUE(PumpUntil([this] { return threads_.LiveCount() == 0; }));
  EXPECT_TRUE(service_->State().DllAccessOK);
  EXPECT_EQ(LinesStartingWith("Service DLL Access OK : "), 1);
  EXPECT_EQ(factory_.created, 1);  // the library answered: no new monitor
  EXPECT_FALSE(service_->HasDeviceLibrary());
  EXPECT_EQ(loader_->loads, 1);
}

TEST_F(MonitorThread, RunsTheDeviceUntilStoppedAndThenReleasesTheLibrary) {
  const uint16_t port = fakes::UnusedLoopbackPort();
  fakes::SetEnvironment("ZARVO_DEVICE_CONTROL", ("127.0.0.1:" + std::to_string(port)));
  Start();
  ASSERT_TRUE(PumpUntil([this] { return service_->State().DllAccessOK.load(); }));
  {
    fakes::DeviceControlClient control;
    ASSERT_TRUE(PumpUntil([&] { return control.Connect(port); }));
    control.Send("connect 2 31 ZS-7 FW 7");
  }
  ASSERT_TRUE(PumpUntil([this] {
    return service_->State().CopyStatusText().find("\"Serial\":\"ZS-7\"") != std::string::npos;
  }));
  EXPECT_NE(service_->State().CopyStatusText().find(R"("LineCount":2)"), std::string::npos);
  EXPECT_EQ(LinesStartingWith("Service GetDeviceConnect OK : "), 1);

  service_->StopServing();
  ASSERT_TRUE(PumpUntil([this] { return threads_.LiveCount() == 0; }));
  EXPECT_FALSE(service_->HasDeviceLibrary());
  EXPECT_EQ(factory_.created, 1);
}

}  // namespace
}  // namespace zarvo::service
