// data_protection_posix.cpp - secrets at rest on Linux: libsodium secretbox under a machine key.
//
// Stands in for DPAPI in local-machine scope. The machine key is 32 random
// bytes in MachineKeyFile() (mode 0600), made by the first ProtectData and
// never by UnprotectData. A protected blob is
//   "ZDP" + format version 1 | 24-byte random nonce | crypto_secretbox_easy output
// so a blob from elsewhere (or an older/newer format) is refused by its
// prefix before any decryption, and an altered one by the MAC.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/data_protection.h"
#include "platform/paths.h"
#include "platform/posix/file_io_posix.h"
#include "platform/posix/state_folder_posix.h"

namespace zarvo::platform {
namespace {

constexpr std::array<uint8_t, 4> kBlobPrefix = {'Z', 'D', 'P', 1};
constexpr size_t kHeaderSize = kBlobPrefix.size() + crypto_secretbox_NONCEBYTES;

// The key in memory, wiped when it goes.
struct MachineKey {
  std::array<uint8_t, crypto_secretbox_KEYBYTES> bytes{};
  ~MachineKey() { ::sodium_memzero(bytes.data(), bytes.size()); }
};

bool SodiumReady() {
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

enum class KeyFile { Read, Missing, Unusable };

// Reads the key file; it must hold exactly the key's size.
KeyFile ReadKeyFile(const std::string& path, MachineKey& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
  std::array<uint8_t, crypto_secretbox_KEYBYTES + 1> buffer{};
  size_t total = 0;
  while (total < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  const bool whole = total == key.bytes.size();
  if (whole) std::memcpy(key.bytes.data(), buffer.data(), key.bytes.size());
  ::sodium_memzero(buffer.data(), buffer.size());
  return whole ? KeyFile::Read : KeyFile::Unusable;
}

// Makes a new key in a private temporary file and links it into place.
// link() refuses to replace an existing file, so when two processes race the
// first key stays and the loser adopts it (rename would let the loser
// replace a key the winner may already have used). False when another
// process got there first.
bool CreateKeyFile(const std::string& path, MachineKey& key) {
  const std::string folder = StateFolder();
  if (const int err = posix::MakeFolders(folder, 0755); err != 0)
    throw DataProtectionError("cannot create the folder " + folder + ": " + std::strerror(err));
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  if (fd < 0) throw DataProtectionError(ErrnoText("cannot create a key file in", folder));
  ::randombytes_buf(key.bytes.data(), key.bytes.size());
  const bool written = ::fchmod(fd, 0600) == 0 &&
                       posix::WriteAll(fd, key.bytes.data(), key.bytes.size()) && ::fsync(fd) == 0;
  const std::string write_error = written ? "" : ErrnoText("cannot write", temp);
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    throw DataProtectionError(write_error);
  }
  const int linked = ::link(temp.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (linked != 0 && link_errno == EEXIST) return false;
  if (linked != 0) {
    errno = link_errno;
    throw DataProtectionError(ErrnoText("cannot create", path));
  }
  // Make the new name durable before anything is protected with the key.
  posix::SyncFolder(folder);
  return true;
}

void LoadOrCreateKey(MachineKey& key) {
  const std::string path = MachineKeyFile();
  KeyFile state = ReadKeyFile(path, key);
  if (state == KeyFile::Missing)
    state = CreateKeyFile(path, key) ? KeyFile::Read : ReadKeyFile(path, key);
  // A damaged key file is never replaced: blobs made with it would be lost.
  if (state != KeyFile::Read)
    throw DataProtectionError("the machine key " + path + " cannot be read or is damaged");
}

}  // namespace

std::vector<uint8_t> ProtectData(const std::vector<uint8_t>& plain) {
  if (!SodiumReady()) throw DataProtectionError("libsodium cannot be initialised");
  MachineKey key;
  LoadOrCreateKey(key);
  std::vector<uint8_t> blob(kHeaderSize + crypto_secretbox_MACBYTES + plain.size());
  std::memcpy(blob.data(), kBlobPrefix.data(), kBlobPrefix.size());
  uint8_t* nonce = blob.data() + kBlobPrefix.size();
  ::randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  ::crypto_secretbox_easy(blob.data() + kHeaderSize, plain.data(), plain.size(), nonce,
                          key.bytes.data());
  return blob;
}

std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob) {
  if (blob.size() < kHeaderSize + crypto_secretbox_MACBYTES ||
      !std::equal(kBlobPrefix.begin(), kBlobPrefix.end(), blob.begin()) || !SodiumReady())
    return std::nullopt;
  MachineKey key;
  if (ReadKeyFile(MachineKeyFile(), key) != KeyFile::Read) return std::nullopt;
  std::vector<uint8_t> plain(blob.size() - kHeaderSize - crypto_secretbox_MACBYTES);
  const uint8_t* nonce = blob.data() + kBlobPrefix.size();
  if (::crypto_secretbox_open_easy(plain.data(), blob.data() + kHeaderSize,
                                   blob.size() - kHeaderSize, nonce, key.bytes.data()) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace zarvo::platform
