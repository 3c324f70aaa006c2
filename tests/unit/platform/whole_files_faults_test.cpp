// whole_files_faults_test.cpp - the atomic replace of a state file on a
// disk that fails under it: a write cut off half-way, a full file system
// and a read-only one. Each time the old content stays whole, no temporary
// file is left behind, and the replace works again once the disk does.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/whole_files.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::fakes {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string kOld = "{\"old\":1}\r\n";

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  return names;
}

// Real file size limit: the kernel cuts the temporary file's write short
// (EFBIG) after `limit` bytes, as a disk filling up mid-write would.
TEST(ReplaceOnFailingDisk, AWriteCutOffHalfWayLeavesTheOldFileWhole) {
  TempRoot root;
  const std::string path = root.WriteFile("data/history.json", kOld);
  const std::string big(256 * 1024, 'x');

  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Past the limit the kernel signals SIGXFSZ; ignored, the write fails.
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 8192;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool replaced = platform::ReplaceFileAtomically(path, big);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(TempRoot::ReadFile(path), kOld);
  EXPECT_THAT(Entries(root.path() + "/data"), ElementsAre("history.json"));

  ASSERT_TRUE(platform::ReplaceFileAtomically(path, big));
  EXPECT_EQ(TempRoot::ReadFile(path), big);
  EXPECT_THAT(Entries(root.path() + "/data"), ElementsAre("history.json"));
}

// What the child checks on its own small file system; each step that goes
// wrong is its exit code.
enum Step : int {
  kAllWell = 0,
  kFullReplaced = 10,
  kFullDamagedOld,
  kFullLeftTemp,
  kFreedNotReplaced,
  kReadOnlyReplaced,
  kReadOnlyDamagedOld,
  kWritableNotReplaced,
  kSetUpFailed = 40,
  kNoNamespace = 77,
};

bool WriteFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (std::fclose(f) == 0) && ok;
}

std::string ReadAt(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// Runs in a child of its own: a private mount namespace (and, without
// root, a user namespace) holding a 64 KiB tmpfs.
int ChildOnSmallDisk(const std::string& folder) {
  const int flags = ::geteuid() == 0 ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS);
  if (::unshare(flags) != 0) return kNoNamespace;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNoNamespace;
  if (::mount("zarvo-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
    return kNoNamespace;
  const std::string path = folder + "/history.json";
  const std::string filler = folder + "/filler";
  if (!WriteFileAt(path, kOld)) return kSetUpFailed;
  // Fill the disk to the last block.
  {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return kSetUpFailed;
    const std::string block(1024, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  const std::string fresh(16 * 1024, 'n');
  if (platform::ReplaceFileAtomically(path, fresh)) return kFullReplaced;
  if (ReadAt(path) != kOld) return kFullDamagedOld;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename();
    if (name != "history.json" && name != "filler") return kFullLeftTemp;
  }
  ::unlink(filler.c_str());
  if (!platform::ReplaceFileAtomically(path, fresh) || ReadAt(path) != fresh)
    return kFreedNotReplaced;

  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    return kSetUpFailed;
  if (platform::ReplaceFileAtomically(path, kOld)) return kReadOnlyReplaced;
  if (ReadAt(path) != fresh) return kReadOnlyDamagedOld;
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT, "size=64k") != 0) return kSetUpFailed;
  if (!platform::ReplaceFileAtomically(path, kOld) || ReadAt(path) != kOld)
    return kWritableNotReplaced;
  return kAllWell;
}

// A real full and a real read-only file system, where this machine lets a
// test mount one in a namespace of its own.
TEST(ReplaceOnFailingDisk, FullAndReadOnlyFileSystemsKeepTheOldContent) {
  TempRoot root;
  const std::string folder = root.Make("disk");
  fs::create_directories(folder);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(ChildOnSmallDisk(folder));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoNamespace)
    GTEST_SKIP() << "this machine lets no test mount a small tmpfs (no mount or user namespace)";
  EXPECT_EQ(WEXITSTATUS(status), kAllWell)
      << "step " << WEXITSTATUS(status) << " (see enum Step) went wrong";
}

}  // namespace
}  // namespace zarvo::fakes
