// data_protection_test.cpp - secrets at rest: blobs, the machine key file and password form.
//
// Runs in a temporary root, so each test starts without a machine key.
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/password_protection.h"
#include "platform/paths.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::platform {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

class DataProtection : public ::testing::Test {
 protected:
  fakes::TempRoot FRoot;
};

TEST_F(DataProtection, RoundTripsAndNeverRepeatsABlob) {
  const Bytes plain = {'s', 'e', 'c', 'r', 'e', 't', 0, 0xFF};
  const Bytes blob = ProtectData(plain);
  EXPECT_EQ(UnprotectData(blob), plain);
  const Bytes again = ProtectData(plain);
  EXPECT_NE(again, blob);  // fresh nonce each time
  EXPECT_EQ(UnprotectData(again), plain);
  // The clear text does not appear in the blob.
  EXPECT_EQ(std::search(blob.begin(), blob.end(), plain.begin(), plain.begin() + 6), blob.end());

  EXPECT_EQ(UnprotectData(ProtectData({})), Bytes{});
}

TEST_F(DataProtection, MachineKeyIsMadeOnceReadableByItsOwnerOnly) {
  ProtectData({1});
  struct stat st {};
  ASSERT_EQ(::stat(MachineKeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  const std::string key = fakes::TempRoot::ReadFile(MachineKeyFile());
  ProtectData({2});
  EXPECT_EQ(fakes::TempRoot::ReadFile(MachineKeyFile()), key);
  // Nothing but the key is left in the folder (no temporary files).
  EXPECT_EQ(std::distance(fs::directory_iterator(StateFolder()), fs::directory_iterator()), 1);
}

TEST_F(DataProtection, RefusesAlteredForeignAndShortBlobs) {
  const Bytes blob = ProtectData({'p', 'a', 's', 's'});
  const auto flipped = [&](size_t at) {
    Bytes b = blob;
    b[at] ^= 0x01;
    return b;
  };
  struct Case {
    const char* what;
    Bytes blob;
  };
  const std::vector<Case> cases = {
      {"prefix changed", flipped(0)},
      {"format version changed", flipped(3)},
      {"nonce changed", flipped(10)},
      {"tag changed", flipped(30)},
      {"cipher text changed", flipped(blob.size() - 1)},
      {"cut short", Bytes(blob.begin(), blob.end() - 1)},
      {"extended",
       [&] {
         Bytes b = blob;
         b.push_back(0);
         return b;
       }()},
      {"header only", Bytes(blob.begin(), blob.begin() + 28)},
      {"empty", {}},
      {"plain text", {'p', 'a', 's', 's'}},
      {"foreign bytes", Bytes(64, 0x5A)},
  };
  for (const auto& c : cases) EXPECT_EQ(UnprotectData(c.blob), std::nullopt) << c.what;
  EXPECT_TRUE(UnprotectData(blob).has_value());
}

TEST_F(DataProtection, UnprotectWithoutAKeyFindsNothingAndCreatesNothing) {
  Bytes blob;
  {
    fakes::TempRoot other_machine;
    blob = ProtectData({'x'});
  }
  EXPECT_EQ(UnprotectData(blob), std::nullopt);
  EXPECT_FALSE(fs::exists(fs::path(FRoot.path()) / "var"));

  // A key made later is a different key.
  ProtectData({'y'});
  EXPECT_EQ(UnprotectData(blob), std::nullopt);
}

TEST_F(DataProtection, DamagedKeyFileIsNeverReplaced) {
  const std::string damaged = "short";
  FRoot.WriteFile("var/lib/zarvo-callerid/machine.key", damaged);
  EXPECT_THROW(ProtectData({1}), DataProtectionError);
  EXPECT_EQ(fakes::TempRoot::ReadFile(MachineKeyFile()), damaged);
}

TEST_F(DataProtection, ProtectReportsAKeyThatCannotBeMade) {
  FRoot.WriteFile("var/lib/zarvo-callerid", "a file where the state folder belongs");
  EXPECT_THROW(ProtectData({1}), DataProtectionError);
}

// Processes that protect their first secret at the same moment must end up
// with one key: every blob must open afterwards.
TEST_F(DataProtection, RacingFirstUsesAgreeOnOneKey) {
  constexpr int kProcesses = 6;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      char c;
      [[maybe_unused]] auto n = ::read(start[0], &c, 1);  // returns when the parent closes
      int status = 0;
      try {
        const Bytes blob = ProtectData({static_cast<uint8_t>(i)});
        FRoot.WriteFile("blob" + std::to_string(i), std::string(blob.begin(), blob.end()));
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int i = 0; i < kProcesses; ++i) {
    const std::string blob =
        fakes::TempRoot::ReadFile((fs::path(FRoot.path()) / ("blob" + std::to_string(i))).string());
    EXPECT_EQ(UnprotectData(Bytes(blob.begin(), blob.end())), Bytes{static_cast<uint8_t>(i)})
        << "blob of process " << i;
  }
}

TEST_F(DataProtection, PasswordsAreProtectedAsUtf16WithoutNul) {
  const Bytes blob = ProtectPassword("ab");
  EXPECT_EQ(UnprotectData(blob), (Bytes{'a', 0, 'b', 0}));
  for (const std::string password : {"", "p@ss word", "\u0631\u0645\u0632 \u00fc \U0001F511"})
    EXPECT_EQ(UnprotectPassword(ProtectPassword(password)), password);
  EXPECT_EQ(UnprotectPassword(ProtectData({'a', 0, 'b', 0, 0, 0})), "ab");
  EXPECT_EQ(UnprotectPassword(ProtectData({'a', 0, 'b'})), std::nullopt);  // not UTF-16
  EXPECT_EQ(UnprotectPassword({'a', 0, 'b', 0}), std::nullopt);            // a plain text
}

// The setup protects and the service unprotects exactly these four values.
TEST(PasswordNames, AreTheFourPasswordValuesInAnyLetterCase) {
  for (const char* name :
       {"StatusLoginPassword", "CallHistoryPassword", "StatusAuthPassword",
        "CallHistoryAuthPassword", "statusloginpassword", "CALLHISTORYAUTHPASSWORD"})
    EXPECT_TRUE(IsProtectedPasswordName(name)) << name;
  for (const char* name : {"", "Password", "StatusLoginUserName", "StatusLoginPassword ",
                           "StatusLoginPasswords", "CallLogPassword"})
    EXPECT_FALSE(IsProtectedPasswordName(name)) << name;
}

}  // namespace
}  // namespace zarvo::platform
