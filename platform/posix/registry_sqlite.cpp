// registry_sqlite.cpp - the settings store on Linux: keys and typed values in one SQLite file.
//
// Stands in for the Windows registry. Keys form a tree per hive (one row per
// key, pointing at its parent); values hang off a key as (type code, raw
// bytes) exactly as the caller gave them. Names are matched through a folded
// copy, so lookups ignore case while the spelling first written is kept.
// Every operation is one SQLite transaction, so a reader in another process
// sees a value or a key either wholly before or wholly after a change.
//
// Journal mode: the classic rollback journal, not WAL. The service reads the
// store read-only, possibly as a user who may not write the state folder; a
// WAL reader needs a writable -shm file (or a -shm/-wal pair left behind by
// a writer), while a rollback-journal reader needs nothing but read access
// to the database file. Writes are rare (setup, zarvo-reg), so WAL's better
// write concurrency buys nothing here.
#include <locale.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cstring>

#include "common/text/utf.h"
#include "platform/paths.h"
#include "platform/posix/state_folder_posix.h"
#include "platform/registry.h"

namespace zarvo::platform {
namespace {

// A reader that meets a writer waits this long before giving up.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kSchemaVersion = 1;
// Windows' registry keeps a key name to 255 UTF-16 units.
constexpr size_t kMaxKeyNameUnits = 255;

// Windows error numbers carried by RegistryError.
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorBadPathname = 161;
constexpr long kErrorKeyDeleted = 1018;
constexpr long kErrorRegistryIo = 1016;

// Roots get parent 0; AUTOINCREMENT keeps ids of deleted keys from being
// reused, so an open handle on a deleted key never lands on a newer one.
constexpr const char* kSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  hive INTEGER NOT NULL,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  UNIQUE(parent, fold, hive));
CREATE TABLE IF NOT EXISTS vals(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, fold));
PRAGMA user_version = 1;
)sql";

constexpr RegHive kHives[] = {RegHive::ClassesRoot, RegHive::CurrentUser, RegHive::LocalMachine,
                              RegHive::Users, RegHive::CurrentConfig};

// ---- names -----------------------------------------------------------------

// The comparison form of a key or value name: upper case, as the Windows
// registry compares. Case mapping comes from the fixed C.UTF-8 locale, never
// the process locale, so every process computes the same folded names.
std::string FoldName(std::string_view name) {
  static const locale_t utf8_locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::u32string wide = text::Utf8ToUtf32(name);
  for (char32_t& c : wide) {
    if (c < 0x80) {
      if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
    } else if (utf8_locale != locale_t{}) {
      c = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), utf8_locale));
    }
  }
  return text::Utf32ToUtf8(wide);
}

// Splits "A\B\C" into its key names; one trailing backslash is allowed.
// nullopt for a leading backslash, an empty name inside, or a name longer
// than the registry allows.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
  std::vector<std::string> names;
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return names;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || text::Utf8ToUtf16(name).size() > kMaxKeyNameUnits) return std::nullopt;
    names.emplace_back(name);
    if (end == std::string_view::npos) return names;
    start = end + 1;
  }
}

bool IsKnownHive(RegHive hive) {
  for (RegHive known : kHives)
    if (known == hive) return true;
  return false;
}

// ---- SQLite wrappers ---------------------------------------------------------

struct DbCloser {
  void operator()(sqlite3* db) const { ::sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

// A failure of SQLite itself, with its primary result code.
class StoreError : public RegistryError {
 public:
  StoreError(const std::string& message, long code, int sqlite_code)
      : RegistryError(message, code), FSqliteCode(sqlite_code) {}
  // The file is there but cannot be read now: held locked by a writer past
  // the wait, damaged, or failing on the disk.
  bool Unreadable() const {
    return FSqliteCode == SQLITE_BUSY || FSqliteCode == SQLITE_LOCKED ||
           FSqliteCode == SQLITE_NOTADB || FSqliteCode == SQLITE_CORRUPT ||
           FSqliteCode == SQLITE_IOERR;
  }

 private:
  int FSqliteCode;
};

[[noreturn]] void ThrowStoreError(sqlite3* db, const std::string& what) {
  const int code = db != nullptr ? (::sqlite3_errcode(db) & 0xff) : SQLITE_NOMEM;
  const long win_code =
      (code == SQLITE_READONLY || code == SQLITE_PERM) ? kErrorAccessDenied : kErrorRegistryIo;
  throw StoreError("settings store " + RegistryFile() + ": " + what + ": " +
                       (db != nullptr ? ::sqlite3_errmsg(db) : "out of memory"),
                   win_code, code);
}

// One prepared statement with bound parameters; every SQL text here is a
// constant, names and data only ever travel as parameters.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : FDb(db) {
    if (::sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr) != SQLITE_OK)
      ThrowStoreError(db, "cannot prepare a statement");
  }
  ~Statement() { ::sqlite3_finalize(FStmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    Check(::sqlite3_bind_int64(FStmt, index, value));
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    Check(::sqlite3_bind_text(FStmt, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int index, const std::vector<uint8_t>& blob) {
    // A zero-length blob must still be a blob, never NULL.
    static const uint8_t kEmpty = 0;
    Check(::sqlite3_bind_blob(FStmt, index, blob.empty() ? &kEmpty : blob.data(),
                              static_cast<int>(blob.size()), SQLITE_TRANSIENT));
    return *this;
  }

  // True while a row is available.
  bool Step() {
    const int rc = ::sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    ThrowStoreError(FDb, "statement failed");
  }

  int64_t Int(int column) { return ::sqlite3_column_int64(FStmt, column); }
  std::string Text(int column) {
    const auto* p = ::sqlite3_column_text(FStmt, column);
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<size_t>(::sqlite3_column_bytes(FStmt, column)));
  }
  std::vector<uint8_t> Blob(int column) {
    const auto* p = static_cast<const uint8_t*>(::sqlite3_column_blob(FStmt, column));
    const int size = ::sqlite3_column_bytes(FStmt, column);
    return p == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(p, p + size);
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) ThrowStoreError(FDb, "cannot bind a parameter");
  }

  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
};

void Exec(sqlite3* db, const char* sql, const char* what) {
  if (::sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ThrowStoreError(db, what);
}

// A transaction that rolls back unless committed. Writers take the write
// lock up front (BEGIN IMMEDIATE): a deferred transaction that upgrades
// later can fail with SQLITE_BUSY without waiting.
class Transaction {
 public:
  Transaction(sqlite3* db, bool write) : FDb(db) {
    Exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", "cannot begin a transaction");
  }
  Transaction(Transaction&& other) noexcept : FDb(other.FDb), FDone(other.FDone) {
    other.FDone = true;
  }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction() {
    if (!FDone) ::sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Exec(FDb, "COMMIT", "cannot commit");
    FDone = true;
  }

 private:
  sqlite3* FDb;
  bool FDone = false;
};

// ---- the store -------------------------------------------------------------

enum class OpenMode { ReadOnly, ReadWrite, Create };

// One connection to the store file; each open key owns its own, so keys
// can be used from different threads without a shared lock.
class Connection {
 public:
  // nullptr when the file is missing (ReadOnly, ReadWrite). Throws
  // RegistryError when the file cannot be opened as asked.
  static std::shared_ptr<Connection> Open(OpenMode mode) {
    const std::string path = RegistryFile();
    bool created = false;
    if (mode == OpenMode::Create) {
      const std::string folder = StateFolder();
      if (const int err = posix::MakeFolders(folder, 0755); err != 0)
        throw RegistryError(
            "settings store: cannot create the folder " + folder + ": " + std::strerror(err),
            err == EACCES || err == EPERM || err == EROFS ? kErrorAccessDenied : kErrorRegistryIo);
      created = ::access(path.c_str(), F_OK) != 0;
    }
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                      : mode == OpenMode::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                 : SQLITE_OPEN_READWRITE;
    sqlite3* raw = nullptr;
    const int rc = ::sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK) {
      if (mode != OpenMode::Create && ::access(path.c_str(), F_OK) != 0) return nullptr;
      ThrowStoreError(db.get(), "cannot open");
    }
    ::sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // SQLite falls back to read-only silently when the file is not writable.
    if (mode != OpenMode::ReadOnly && ::sqlite3_db_readonly(db.get(), "main") == 1)
      throw RegistryError(
          "settings store " + path + ": cannot write (permission denied or read-only file system)",
          kErrorAccessDenied);
    if (mode != OpenMode::ReadOnly)
      Exec(db.get(), "PRAGMA journal_mode=DELETE", "cannot set the journal mode");
    // The file's mode holds whatever the creator's umask was; readers that
    // run as another user need to read it.
    if (created) ::chmod(path.c_str(), 0644);
    return std::make_shared<Connection>(std::move(db), mode != OpenMode::ReadOnly);
  }

  Connection(DbHandle db, bool writable) : FDb(std::move(db)), FWritable(writable) {}
  sqlite3* get() const { return FDb.get(); }
  bool writable() const { return FWritable; }

  // 0 for a file without our tables (new or empty).
  int SchemaVersion() {
    Statement s(get(), "PRAGMA user_version");
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
  }

  // Throws unless the schema is there and one this code understands.
  void RequireSchema() {
    const int version = SchemaVersion();
    if (version == 0) throw RegistryError("settings store " + RegistryFile() + " is empty");
    if (version > kSchemaVersion)
      throw RegistryError("settings store " + RegistryFile() + " was written by a newer version",
                          kErrorRegistryIo);
  }

  // Inside a write transaction: makes the tables and the hive roots.
  void EnsureSchema() {
    if (SchemaVersion() != 0) return RequireSchema();
    Exec(get(), kSchemaSql, "cannot create the tables");
    for (RegHive hive : kHives) {
      Statement s(get(), "INSERT INTO keys(hive, parent, name, fold) VALUES(?1, 0, '', '')");
      s.Bind(1, static_cast<int64_t>(hive)).Step();
    }
  }

  std::optional<int64_t> FindChild(RegHive hive, int64_t parent, const std::string& name) {
    Statement s(get(), "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2 AND hive = ?3");
    s.Bind(1, parent).Bind(2, FoldName(name)).Bind(3, static_cast<int64_t>(hive));
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
  }

  // The key's id, or nullopt when a part of the path is missing.
  std::optional<int64_t> FindKey(RegHive hive, const std::vector<std::string>& names) {
    std::optional<int64_t> id = FindChild(hive, 0, "");
    for (const std::string& name : names) {
      if (!id) break;
      id = FindChild(hive, *id, name);
    }
    return id;
  }

  int64_t InsertKey(RegHive hive, int64_t parent, const std::string& name) {
    Statement s(get(), "INSERT INTO keys(hive, parent, name, fold) VALUES(?1, ?2, ?3, ?4)");
    s.Bind(1, static_cast<int64_t>(hive)).Bind(2, parent).Bind(3, name).Bind(4, FoldName(name));
    s.Step();
    return ::sqlite3_last_insert_rowid(get());
  }

  bool KeyAlive(int64_t id) {
    Statement s(get(), "SELECT 1 FROM keys WHERE id = ?1");
    return s.Bind(1, id).Step();
  }

  int Changes() { return ::sqlite3_changes(get()); }

 private:
  DbHandle FDb;
  bool FWritable;
};

class SqliteKey final : public RegistryKey {
 public:
  SqliteKey(std::shared_ptr<Connection> db, int64_t id) : FDb(std::move(db)), FId(id) {}

  bool ValueExists(const std::string& name) override {
    Statement s(FDb->get(), "SELECT 1 FROM vals WHERE key = ?1 AND fold = ?2");
    return s.Bind(1, FId).Bind(2, FoldName(name)).Step();
  }

  std::optional<RegValue> QueryValue(const std::string& name) override {
    Statement s(FDb->get(), "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    if (!s.Bind(1, FId).Bind(2, FoldName(name)).Step()) return std::nullopt;
    return RegValue{static_cast<RegType>(s.Int(0)), s.Blob(1)};
  }

  void SetValue(const std::string& name, const RegValue& value) override {
    Transaction t = BeginWrite("set the value '" + name + "'");
    // Overwriting keeps the value's place and first spelling.
    Statement s(FDb->get(),
                "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.Bind(1, FId).Bind(2, name).Bind(3, FoldName(name));
    s.Bind(4, static_cast<int64_t>(value.type)).Bind(5, value.data).Step();
    t.Commit();
  }

  bool DeleteValue(const std::string& name) override {
    Transaction t = BeginWrite("delete the value '" + name + "'");
    Statement s(FDb->get(), "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    s.Bind(1, FId).Bind(2, FoldName(name)).Step();
    const bool deleted = FDb->Changes() > 0;
    t.Commit();
    return deleted;
  }

  std::vector<std::string> ValueNames() override {
    Statement s(FDb->get(), "SELECT name FROM vals WHERE key = ?1 ORDER BY seq");
    s.Bind(1, FId);
    std::vector<std::string> names;
    while (s.Step()) names.push_back(s.Text(0));
    return names;
  }

  std::vector<std::string> SubKeyNames() override {
    Statement s(FDb->get(), "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold");
    s.Bind(1, FId);
    std::vector<std::string> names;
    while (s.Step()) names.push_back(s.Text(0));
    return names;
  }

 private:
  Transaction BeginWrite(const std::string& what) {
    if (!FDb->writable())
      throw RegistryError("cannot " + what + ": the key is open read-only", kErrorAccessDenied);
    Transaction t(FDb->get(), true);
    if (!FDb->KeyAlive(FId))
      throw RegistryError("cannot " + what + ": the key has been deleted", kErrorKeyDeleted);
    return t;
  }

  std::shared_ptr<Connection> FDb;
  int64_t FId;
};

class SqliteRegistry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> OpenKey(RegHive hive, const std::string& path,
                                       RegAccess access) override {
    return Open(hive, path, access, false);
  }

  std::unique_ptr<RegistryKey> OpenKeyOrThrow(RegHive hive, const std::string& path,
                                              RegAccess access) override {
    return Open(hive, path, access, true);
  }

  bool KeyExists(RegHive hive, const std::string& path) override {
    return OpenKey(hive, path, RegAccess::ReadOnly) != nullptr;
  }

  std::unique_ptr<RegistryKey> CreateKey(RegHive hive, const std::string& path) override {
    const auto names = SplitKeyPath(path);
    if (!IsKnownHive(hive)) throw RegistryError("no such hive", kErrorInvalidParameter);
    if (!names) throw RegistryError("invalid key path '" + path + "'", kErrorBadPathname);
    auto db = Connection::Open(OpenMode::Create);
    Transaction t(db->get(), true);
    db->EnsureSchema();
    std::optional<int64_t> id = db->FindChild(hive, 0, "");
    if (!id) throw RegistryError("settings store " + RegistryFile() + " has no root for a hive");
    for (const std::string& name : *names) {
      const auto child = db->FindChild(hive, *id, name);
      id = child ? *child : db->InsertKey(hive, *id, name);
    }
    t.Commit();
    return std::make_unique<SqliteKey>(std::move(db), *id);
  }

  bool DeleteKey(RegHive hive, const std::string& path) override {
    const auto names = SplitKeyPath(path);
    if (!names || !IsKnownHive(hive)) return false;
    if (names->empty())
      throw RegistryError("a hive's root key cannot be deleted", kErrorAccessDenied);
    auto db = Connection::Open(OpenMode::ReadWrite);
    if (!db) return false;  // no store, so no key
    Transaction t(db->get(), true);
    if (db->SchemaVersion() == 0) return false;
    db->RequireSchema();
    const auto id = db->FindKey(hive, *names);
    if (!id) return false;
    Statement values(db->get(),
                     "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                     "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                     "DELETE FROM vals WHERE key IN (SELECT id FROM tree)");
    values.Bind(1, *id).Step();
    Statement keys(db->get(),
                   "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                   "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                   "DELETE FROM keys WHERE id IN (SELECT id FROM tree)");
    keys.Bind(1, *id).Step();
    t.Commit();
    return true;
  }

 private:
  // Any failure to read (no file, no tables, a damaged or locked file,
  // access refused) means the key cannot be opened and the caller sees it
  // as missing; with `report_unreadable`, a store that is there but cannot
  // be read throws instead.
  std::unique_ptr<RegistryKey> Open(RegHive hive, const std::string& path, RegAccess access,
                                    bool report_unreadable) {
    const auto names = SplitKeyPath(path);
    if (!names || !IsKnownHive(hive)) return nullptr;
    try {
      auto db = Connection::Open(access == RegAccess::ReadOnly ? OpenMode::ReadOnly
                                                               : OpenMode::ReadWrite);
      if (!db) return nullptr;
      Transaction t(db->get(), false);
      db->RequireSchema();
      const auto id = db->FindKey(hive, *names);
      t.Commit();
      if (!id) return nullptr;
      return std::make_unique<SqliteKey>(std::move(db), *id);
    } catch (const StoreError& e) {
      if (report_unreadable && e.Unreadable()) throw;
      return nullptr;
    } catch (const RegistryError&) {
      return nullptr;
    }
  }
};

}  // namespace

std::unique_ptr<Registry> OpenMachineRegistry() {
  return std::make_unique<SqliteRegistry>();
}

}  // namespace zarvo::platform
