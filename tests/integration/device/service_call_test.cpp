// service_call_test.cpp - the real ZarvoCallerIDService with the simulated
// device library beside it: a whole call driven through the device's
// control channel ends up in the history file and the trace file, and a
// SIGTERM stops the service cleanly.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/registry.h"
#include "tests/fakes/temp_root.h"

extern char** environ;

namespace zarvo::testing {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using net::ip::tcp;

constexpr char kSettingsKey[] = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";
constexpr auto kPatience = 60s;

uint16_t FreeLoopbackPort() {
  net::io_context io;
  tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

class ServiceProcess {
 public:
  ServiceProcess(const std::string& program, std::vector<std::string> extra_env) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("ZARVO_DEVICE_", 0) != 0) env.push_back(entry);
    }
    for (auto& e : extra_env) env.push_back(std::move(e));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  ~ServiceProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Running() const { return pid_ > 0; }
  // Sends SIGTERM and waits for the exit; the exit status, or -1.
  int Stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

class ControlChannel {
 public:
  bool Connect(uint16_t port) {
    return WaitFor([&] {
      boost::system::error_code ec;
      socket_.close(ec);
      socket_.connect({net::ip::make_address("127.0.0.1"), port}, ec);
      return !ec;
    });
  }
  std::string Send(const std::string& line) {
    net::write(socket_, net::buffer(line + "\n"));
    const size_t n = net::read_until(socket_, buffer_, '\n');
    std::string answer(net::buffers_begin(buffer_.data()),
                       net::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(n) - 1);
    buffer_.consume(n);
    return answer;
  }

 private:
  net::io_context io_;
  tcp::socket socket_{io_};
  net::streambuf buffer_;
};

TEST(ServiceWithSimulatedDevice, WholeCallReachesHistoryAndTrace) {
  TempRoot root;
  const std::string log_path = root.WriteFile("var/log/CallerIDLog.txt", "");
  const std::string history_path = root.path() + "/history.json";
  {
    auto registry = platform::OpenMachineRegistry();
    auto key = registry->CreateKey(platform::RegHive::LocalMachine, kSettingsKey);
    key->SetValue("Port", platform::MakeDWordValue(FreeLoopbackPort()));
    key->SetValue("CallHistoryFilePath", platform::MakeStringValue(history_path));
  }
  const uint16_t control_port = FreeLoopbackPort();
  ServiceProcess service(std::string(ZARVO_BIN_DIR) + "/ZarvoCallerIDService",
                         {"ZARVO_ROOT=" + root.path(),
                          "ZARVO_DEVICE_CONTROL=127.0.0.1:" + std::to_string(control_port)});
  ASSERT_TRUE(service.Running());
  const auto log_has = [&](const std::string& text) {
    return TempRoot::ReadFile(log_path).find(text) != std::string::npos;
  };

  ControlChannel control;
  ASSERT_TRUE(control.Connect(control_port));
  ASSERT_EQ(control.Send("connect 8 33333333 ZSIM-7 FW 1.2"), "OK");
  ASSERT_TRUE(WaitFor([&] { return log_has("Service GetDeviceConnect OK : "); }));
  // Rings in the monitor's first one and a half seconds are only consumed;
  // ring until one is taken.
  ASSERT_TRUE(WaitFor([&] {
    if (log_has("Service GetRing OK : ")) return true;
    EXPECT_EQ(control.Send("ring 1"), "OK");
    std::this_thread::sleep_for(250ms);
    return false;
  }));
  ASSERT_EQ(control.Send("callerid 1 09121234567"), "OK");
  ASSERT_EQ(control.Send("answer 1"), "OK");
  ASSERT_EQ(control.Send("hookon 1"), "OK");
  ASSERT_TRUE(WaitFor([&] { return log_has("Service GetHockOn OK, Code : 8, "); }));
  ASSERT_TRUE(WaitFor(
      [&] { return TempRoot::ReadFile(history_path).find("\"In\"") != std::string::npos; }));

  const std::string history = TempRoot::ReadFile(history_path);
  ASSERT_GE(history.size(), 2u);
  EXPECT_EQ(history.substr(history.size() - 2), "\r\n");
  rapidjson::Document doc;
  doc.Parse(history.c_str(), history.size() - 2);
  ASSERT_TRUE(doc.IsObject()) << history;
  ASSERT_EQ(doc.MemberCount(), 1u) << history;
  const auto& call = doc.MemberBegin()->value;
  EXPECT_EQ(doc.MemberBegin()->name.GetStringLength(), 36u);
  EXPECT_EQ(call["Line"].GetInt(), 1);
  EXPECT_STREQ(call["Number"].GetString(), "9121234567");
  EXPECT_STRNE(call["EndDate"].GetString(), "");
  EXPECT_STREQ(call["Type"].GetString(), "In");

  EXPECT_EQ(service.Stop(), 0);
  const std::string log = TempRoot::ReadFile(log_path);
  size_t at = 0;
  for (const char* line :
       {"Service TThreadCallerID.Execute : ", "Service DLL Access OK : ",
        "Service NewAnswer OK  Ans = 9 : ", "Service GetDeviceConnect OK : ",
        "Service Get_Line_NO OK L08 : ", "Service GetLineStatus Line8, Value = 3\r\n",
        "Service GetRing OK : ", "Service GetCallerID OK Tel 9121234567 : ", "Service Answer OK : ",
        "Service GetHockOn OK, Line1 : ", "Service GetHockOn OK, Code : 8, ", "Service Stop : "}) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found;
  }
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

}  // namespace
}  // namespace zarvo::testing
