// desktop_windows_x11_test.cpp - the log-viewer sweep against a real X server (Xvfb).
//
// Each test starts its own headless X server on a display number the
// server picks itself, a harmless sleeping process, and stand-in log
// viewers whose windows claim (through _NET_WM_PID) to belong to the
// sleeper. The sweep must end the viewers that really own such windows and
// never the process a window only names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_windows.h"
#include "setup/flow/setup_flow.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/temp_root.h"
#include "tests/fakes/wait_for.h"

namespace zarvo::setup {
namespace {

using fakes::ChildProcess;
using fakes::EnvironmentWithout;
using fakes::WaitFor;

constexpr auto kPatience = std::chrono::seconds(20);

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets DISPLAY for the sweep in this process, and puts it back.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& display) {
    if (const char* old = std::getenv("DISPLAY")) FSaved = old;
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~ScopedDisplay() {
    if (FSaved)
      ::setenv("DISPLAY", FSaved->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }

 private:
  std::optional<std::string> FSaved;
};

class X11SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    // -displayfd 1: the server takes a free display number and writes it
    // to its standard output once it accepts clients. It listens on TCP as
    // well, for a client the server cannot name; the test reaches it over
    // 127.0.0.1 only.
    const std::string number_file = FRoot.path() + "/display";
    FServer = std::make_unique<ChildProcess>(
        xvfb,
        std::vector<std::string>{"-displayfd", "1", "-listen", "tcp", "-screen", "0", "320x240x24"},
        EnvironmentWithout({}), number_file, FRoot.path() + "/xvfb.log");
    ASSERT_TRUE(FServer->Running());
    ASSERT_TRUE(
        WaitFor([&] { return FileText(number_file).find('\n') != std::string::npos; }, kPatience))
        << FileText(FRoot.path() + "/xvfb.log");
    FNumber = std::stoi(FileText(number_file));
    FSleeper = std::make_unique<ChildProcess>("/bin/sleep", std::vector<std::string>{"300"},
                                              EnvironmentWithout({}));
    ASSERT_TRUE(FSleeper->Running());
  }

  void TearDown() override {
    // Ended by SIGTERM, the server removes its socket and lock file.
    if (FServer) FServer->Stop();
  }

  // A stand-in log viewer connected through `display`, whose window names
  // the sleeper as its process.
  std::unique_ptr<ChildProcess> StartLyingViewer(const std::string& display) {
    const std::string out = FRoot.path() + "/viewer" + std::to_string(++FViewers);
    auto viewer = std::make_unique<ChildProcess>(
        ZARVO_TEST_X_LOG_VIEWER, std::vector<std::string>{std::to_string(SleeperPid())},
        EnvironmentWithout({"DISPLAY="}, {"DISPLAY=" + display}), out, out + ".err");
    EXPECT_TRUE(WaitFor([&] { return FileText(out) == "ready\n" || !viewer->Alive(); }, kPatience));
    EXPECT_EQ(FileText(out), "ready\n") << FileText(out + ".err");
    return viewer;
  }

  // The sleeper's pid, as the viewers are told to claim it.
  int SleeperPid() const { return FSleeper->Pid(); }

  std::string LocalDisplay() const { return ":" + std::to_string(FNumber); }
  std::string TcpDisplay() const { return "127.0.0.1:" + std::to_string(FNumber); }

  // The sweep as the setup runs it, against `display`.
  std::vector<platform::TopLevelWindow> Sweep(const std::string& display) {
    ScopedDisplay scoped(display);
    auto desktop = platform::OpenDesktopWindows();
    std::vector<platform::TopLevelWindow> windows;
    EXPECT_TRUE(desktop->EnumerateTopLevelWindows(windows));
    std::vector<std::string> messages;
    SweepLogViewerWindows(*desktop, [&](const std::string& m) { messages.push_back(m); });
    EXPECT_TRUE(messages.empty());
    return windows;
  }

  fakes::TempRoot FRoot;
  std::unique_ptr<ChildProcess> FServer;
  std::unique_ptr<ChildProcess> FSleeper;
  int FNumber = 0;
  int FViewers = 0;
};

// Whether `process` has not ended (a zombie counts as ended). A signal the
// sweep sent has been sent before this looks, so half a second to be
// reaped is ample.
bool StillRunning(ChildProcess& process) {
  process.Wait(std::chrono::milliseconds(500));
  return process.Alive();
}

const platform::TopLevelWindow* LogViewerWindow(
    const std::vector<platform::TopLevelWindow>& windows) {
  for (const auto& window : windows)
    if (window.class_name == kLogViewerWindowClass) return &window;
  return nullptr;
}

TEST_F(X11SweepTest, EndsTheWindowsOwnerNeverTheProcessTheWindowNames) {
  auto viewer = StartLyingViewer(LocalDisplay());
  ASSERT_TRUE(viewer->Alive());
  const auto windows = Sweep(LocalDisplay());
  const platform::TopLevelWindow* window = LogViewerWindow(windows);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->process_id, viewer->Pid());
  viewer->Wait(kPatience);
  EXPECT_FALSE(viewer->Alive()) << "the owner was not ended";
  EXPECT_TRUE(StillRunning(*FSleeper)) << "the named process was signalled";
}

// A client over TCP: the server knows no process for it. And a sweep over
// TCP: the server cannot show that its processes are this machine's. Either
// way no window has a known process, and nothing is ended.
TEST_F(X11SweepTest, AnOwnerTheServerCannotNameIsLeftAlone) {
  const struct {
    const char* name;
    std::string viewer_display;
    std::string sweep_display;
  } cases[] = {
      {"viewer over TCP", TcpDisplay(), LocalDisplay()},
      {"sweep over TCP", LocalDisplay(), TcpDisplay()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = StartLyingViewer(c.viewer_display);
    ASSERT_TRUE(viewer->Alive());
    const auto windows = Sweep(c.sweep_display);
    const platform::TopLevelWindow* window = LogViewerWindow(windows);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->process_id, 0);
    EXPECT_TRUE(StillRunning(*viewer));
    EXPECT_TRUE(StillRunning(*FSleeper)) << "the named process was signalled";
  }
}

}  // namespace
}  // namespace zarvo::setup
