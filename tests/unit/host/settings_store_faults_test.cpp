// settings_store_faults_test.cpp - the service's settings on the real
// SQLite store while another writer holds it locked, or after it has been
// damaged: a read fails with a message that names the store and the cause
// (instead of passing for missing settings), the service reports it at
// creation and start, nothing is written to the store, and once the lock
// is gone the stored values are read again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "common/sync/main_thread_queue.h"
#include "common/sync/worker_thread.h"
#include "platform/paths.h"
#include "service/host/caller_id_service.h"
#include "service/host/settings_readers.h"
#include "tests/fakes/fake_adapters.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/service_module_fixture.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::service {
namespace {

using platform::MakeDWordValue;
using platform::MakeStringValue;

// Another writer with the store locked for as long as it lives.
class LockingWriter {
 public:
  explicit LockingWriter(const std::string& file) {
    if (::sqlite3_open_v2(file.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        ::sqlite3_exec(FDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "could not lock " << file << ": " << ::sqlite3_errmsg(FDb);
  }
  ~LockingWriter() {
    ::sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    ::sqlite3_close_v2(FDb);
  }
  LockingWriter(const LockingWriter&) = delete;
  LockingWriter& operator=(const LockingWriter&) = delete;

 private:
  sqlite3* FDb = nullptr;
};

class NoDeviceThreads : public DeviceThreadFactory {
 public:
  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(DeviceMonitorHost&) override {
    ADD_FAILURE() << "no device monitor expected";
    return nullptr;
  }
};

std::string Bytes(const std::string& path) {
  return fakes::TempRoot::ReadFile(path);
}

// Overwrites the file's first bytes, where SQLite keeps its header.
void Damage(const std::string& path) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(0);
  f << "this is no longer a settings store!";
}

struct StoreFault {
  const char* name;
  const char* cause;  // SQLite's words for it, in the message
  bool locked;        // locked by another writer, else damaged
};
void PrintTo(const StoreFault& c, std::ostream* os) {
  *os << c.name;
}

class SettingsStoreFault : public ::testing::TestWithParam<StoreFault> {
 protected:
  SettingsStoreFault() {
    auto key = FRegistry->CreateKey(platform::RegHive::LocalMachine, kSettingsKeyPath);
    key->SetValue("Port", MakeDWordValue(8080));
    key->SetValue("CallLogBaseURL", MakeStringValue("http://127.0.0.1:9/calls"));
    key->SetValue("CallHistoryFilePath", MakeStringValue(FRoot.path() + "/history.json"));
    FLog.OpenAtCreation(FLogPath);
  }

  // Runs `body` while the store has the case's fault.
  void WithFault(const std::function<void()>& body) {
    if (GetParam().locked) {
      LockingWriter writer(FFile);
      body();
    } else {
      Damage(FFile);
      body();
    }
  }

  // The read fails, and its message names the store and the cause.
  template <typename F>
  void ExpectReportedFailure(F read) {
    try {
      read();
      ADD_FAILURE() << "the read passed for missing settings";
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(FFile), std::string::npos) << what;
      EXPECT_NE(what.find(GetParam().cause), std::string::npos) << what;
    }
  }

  fakes::TempRoot FRoot;
  std::unique_ptr<platform::Registry> FRegistry = platform::OpenMachineRegistry();
  std::string FFile = platform::RegistryFile();
  std::string FLogPath = FRoot.WriteFile("var/log/CallerIDLog.txt", "");
  std::shared_ptr<fakes::FakeClock> FClock = std::make_shared<fakes::FakeClock>();
  DiagnosticLog FLog{FClock};
};

TEST_P(SettingsStoreFault, ReadsFailWithTheCauseAndNothingIsWritten) {
  SettingsReaders readers(*FRegistry, FLog);
  ASSERT_EQ(readers.Port(), 8080);
  WithFault([&] {
    const std::string before = Bytes(FFile);
    ExpectReportedFailure([&] { readers.Port(); });
    ExpectReportedFailure([&] { readers.CallLogBaseURL(); });
    EXPECT_EQ(Bytes(FFile), before);  // the service only ever reads
  });
  if (GetParam().locked) {
    // The writer is gone: the stored values are there again.
    EXPECT_EQ(readers.Port(), 8080);
    EXPECT_EQ(readers.CallLogBaseURL(), "http://127.0.0.1:9/calls");
  }
}

TEST_P(SettingsStoreFault, TheServiceReportsItAtCreationAndAtStart) {
  HostState state;
  sync::MainThreadQueue queue;
  sync::ThreadRunner threads(queue);
  fakes::FakeAdapterLister adapters;
  NoDeviceThreads devices;
  WithFault([&] {
    TCallerID_Service module(fakes::FakeModuleDependencies(state, *FRegistry, FClock, adapters,
                                                           threads, devices, nullptr, FLogPath));
    // Creation goes on without a history file and leaves the error for
    // the service framework's event log entry.
    EXPECT_NE(module.CreateError().find(GetParam().cause), std::string::npos)
        << module.CreateError();
    EXPECT_EQ(state.CallHistoryFilePath, "");
    // The start fails with the store's message rather than listening on
    // a port the settings do not hold.
    ExpectReportedFailure([&] { module.StartServing(); });
    EXPECT_FALSE(module.Server().Active());
  });
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsStoreFault,
                         ::testing::Values(StoreFault{"LockedByAnotherWriter", "database is locked",
                                                      true},
                                           StoreFault{"Damaged", "file is not a database", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo::service
