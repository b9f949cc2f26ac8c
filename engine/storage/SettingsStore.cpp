/*
 * Keeps the settings as a map in memory, backed by a single table in a SQLite file. Open first
 * probes an existing file read-only, then opens it for writing and loads all rows; from then on
 * the getters read only the map. Setters change the map and note the key in dirty_, and nothing
 * reaches the disk until Save writes the noted keys in one transaction. A file that cannot be used
 * still yields a working store in memory, which remembers the reason and returns false from Save.
 */
#include "engine/storage/SettingsStore.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/platform/Platform.h"

namespace tb {
namespace {

// The schema text in Open sets user_version to a literal 1; change both together, or a newly made
// store is refused the next time it is opened.
constexpr int kSchemaVersion = 1;
constexpr const char* kFileName = "settings.db";

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

using ValueMap = std::map<std::string, SettingsStore::Value, std::less<>>;

struct ReadResult {
  bool ok = false;
  bool empty = false;  // a database with no tables yet: ours to set up
  int code = SQLITE_OK;
  std::string error;
};

// On failure the pointer is null and rc holds the code, so callers test rc before they step.
StmtPtr Prepare(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* s = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  return StmtPtr(s);
}

ReadResult Fail(sqlite3* db, int rc) { return {false, false, rc, sqlite3_errmsg(db)}; }

// Reads and checks the whole store. Only reads: safe on a file that turns out not to be ours.
ReadResult ReadStore(sqlite3* db, ValueMap& out) {
  int rc;
  auto check = Prepare(db, "PRAGMA quick_check", rc);
  if (rc != SQLITE_OK) return Fail(db, rc);
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return Fail(db, rc);
  std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (verdict != "ok") return {false, false, SQLITE_CORRUPT, "damaged database: " + verdict};
  check.reset();

  auto ver = Prepare(db, "PRAGMA user_version", rc);
  if (rc != SQLITE_OK || sqlite3_step(ver.get()) != SQLITE_ROW) return Fail(db, sqlite3_errcode(db));
  int version = sqlite3_column_int(ver.get(), 0);
  ver.reset();

  auto tables = Prepare(db, "SELECT count(*) FROM sqlite_master", rc);
  if (rc != SQLITE_OK || sqlite3_step(tables.get()) != SQLITE_ROW) return Fail(db, sqlite3_errcode(db));
  int objects = sqlite3_column_int(tables.get(), 0);
  tables.reset();
  // Both must be zero: a database with tables but version 0 is refused below, while a 0-byte file
  // reads as no objects and version 0 and so counts as new.
  if (objects == 0 && version == 0) return {true, true, SQLITE_OK, ""};
  if (version != kSchemaVersion) {
    return {false, false, SQLITE_FORMAT, "not a settings store (schema version " + std::to_string(version) + ")"};
  }

  auto rows = Prepare(db, "SELECT key, value FROM settings", rc);
  if (rc != SQLITE_OK) return Fail(db, rc);
  // Rows gather in a local map, so a bad row or a read error halfway leaves out untouched.
  ValueMap values;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT) {
      return {false, false, SQLITE_FORMAT, "a key that is not text"};
    }
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
    switch (sqlite3_column_type(rows.get(), 1)) {
      case SQLITE_INTEGER:
        values[key] = static_cast<int64_t>(sqlite3_column_int64(rows.get(), 1));
        break;
      case SQLITE_TEXT: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1));
        values[key] = std::string(text, sqlite3_column_bytes(rows.get(), 1));
        break;
      }
      default:
        return {false, false, SQLITE_FORMAT, "key '" + key + "' holds neither an integer nor a text"};
    }
  }
  if (rc != SQLITE_DONE) return Fail(db, rc);
  out = std::move(values);
  return {true, false, SQLITE_OK, ""};
}

// Reads the first 16 bytes directly, so it can answer even when SQLite reports the database busy.
// The signature is 15 characters plus the closing NUL, which memcmp compares too; a shorter file
// fails the length test.
bool HasSqliteHeader(const std::filesystem::path& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char header[16] = {};
  size_t n = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  return n == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0;
}

class Store final : public SettingsStore {
 public:
  // db_ and openError_ together tell the kinds of store apart: a db_ means changes go to the file,
  // neither means memory only by choice, and an error without a db_ means the file could not be
  // used. Save relies on this.
  Store() = default;
  Store(DbPtr db, std::string path, ValueMap values) : db_(std::move(db)), path_(std::move(path)) {
    values_ = std::move(values);
  }
  // A file that could not be used: run in memory, remember why.
  Store(std::string path, std::string error, ValueMap values) : path_(std::move(path)), openError_(std::move(error)) {
    values_ = std::move(values);
  }

  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }

  // Kinds are not converted: if the key holds the text "5", GetInt(key, 7) returns 7.
  int64_t GetInt(const std::string& key, int64_t fallback) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto v = std::get_if<int64_t>(&it->second);
    return v ? *v : fallback;
  }

  std::string GetString(const std::string& key, const std::string& fallback) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
  }

  std::optional<Value> Get(const std::string& key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  void SetInt(const std::string& key, int64_t value) override {
    values_[key] = value;
    dirty_.insert(key);
  }

  void SetString(const std::string& key, const std::string& value) override {
    values_[key] = value;
    dirty_.insert(key);
  }

  // The key goes into dirty_ after it has left values_, and WritePending takes that combination as
  // a delete. A key that was not there needs no write.
  void DeleteKey(const std::string& key) override {
    if (values_.erase(key)) dirty_.insert(key);
  }

  bool Save() override;

  std::vector<std::pair<std::string, Value>> All() const override { return {values_.begin(), values_.end()}; }

  bool IsPersistent() const override { return db_ != nullptr; }
  std::string Location() const override { return path_; }
  std::string OpenError() const override { return openError_; }
  std::string LastSaveError() const override { return saveError_; }

 private:
  bool Exec(const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      lastError_ = msg ? msg : sqlite3_errstr(rc);
      sqlite3_free(msg);
    }
    return rc == SQLITE_OK;
  }
  bool WritePending();

  DbPtr db_;
  // Declared after db_ so that they are destroyed first: statements are finalized before their
  // connection closes.
  StmtPtr put_, del_;
  std::string path_;
  std::string openError_;
  std::string lastError_;
  std::string saveError_;
  bool warnedUnsaved_ = false;
  ValueMap values_;
  std::set<std::string> dirty_;
};

bool Store::WritePending() {
  int rc = SQLITE_OK;
  if (!put_) put_ = Prepare(db_.get(), "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", rc);
  if (rc == SQLITE_OK && !del_) del_ = Prepare(db_.get(), "DELETE FROM settings WHERE key = ?1", rc);
  if (rc != SQLITE_OK) {
    lastError_ = sqlite3_errmsg(db_.get());
    return false;
  }
  for (const auto& key : dirty_) {
    auto it = values_.find(key);
    sqlite3_stmt* s = it == values_.end() ? del_.get() : put_.get();
    sqlite3_reset(s);
    // SQLITE_STATIC makes SQLite use these bytes without a copy. That holds because neither dirty_
    // nor values_ changes before the step below.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (it != values_.end()) {
      if (auto i = std::get_if<int64_t>(&it->second)) {
        sqlite3_bind_int64(s, 2, *i);
      } else {
        const auto& text = std::get<std::string>(it->second);
        sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      }
    }
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
      lastError_ = sqlite3_errmsg(db_.get());
      return false;
    }
  }
  return true;
}

bool Store::Save() {
  if (!db_) {
    if (openError_.empty()) return true;  // a plain in-memory store has nothing to commit
    saveError_ = "the settings store is not in use (" + openError_ + ")";
    if (!warnedUnsaved_) {
      spdlog::error("settings store '{}' is not in use ({}): changes are kept in memory only", path_, openError_);
      warnedUnsaved_ = true;
    }
    return false;
  }
  if (dirty_.empty()) {
    saveError_.clear();
    return true;
  }
  // IMMEDIATE takes the write lock now, so a competing writer makes the save fail here, after the
  // busy timeout set in Open and before a row is touched.
  if (!Exec("BEGIN IMMEDIATE")) {
    saveError_ = lastError_;
    spdlog::error("settings store '{}': save failed: {}", path_, lastError_);
    return false;
  }
  if (!WritePending() || !Exec("COMMIT")) {
    // Copied first because a failing ROLLBACK would overwrite lastError_. dirty_ is left as it is,
    // so the next Save tries the same keys again.
    std::string error = lastError_;
    Exec("ROLLBACK");
    saveError_ = error;
    spdlog::error("settings store '{}': save failed: {}", path_, error);
    return false;
  }
  dirty_.clear();
  saveError_.clear();
  PlatformDataSaved();
  return true;
}

// values: what could still be read (a file we may read but not write), else nothing.
std::unique_ptr<SettingsStore> Unusable(const std::string& path, const std::string& reason, ValueMap values = {}) {
  spdlog::error("settings store '{}' cannot be used ({}): running in memory, nothing will be saved", path, reason);
  return std::make_unique<Store>(path, reason, std::move(values));
}

std::unique_ptr<SettingsStore>& CurrentStore() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& dataDir) {
  namespace fs = std::filesystem;
  fs::path path = fs::path(dataDir) / kFileName;
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) return Unusable(path.string(), "cannot create the data folder: " + ec.message());

  bool exists = fs::exists(path, ec);
  if (ec) return Unusable(path.string(), ec.message());

  // Look before touching: a read-only connection never writes the file, creates no journal
  // and leaves a file that is not ours byte for byte as it was.
  ValueMap probed;
  if (exists && fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec)
    spdlog::warn("settings store '{}' is an empty file (0 bytes): starting a new store in it", path.string());
  if (exists) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    DbPtr probe(raw);
    if (rc != SQLITE_OK) return Unusable(path.string(), raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    ReadResult read = ReadStore(probe.get(), probed);
    // A store interrupted mid-commit leaves a hot journal that only a writer may roll back.
    bool interrupted = (read.code & 0xff) == SQLITE_READONLY || (read.code & 0xff) == SQLITE_BUSY;
    // The low byte of an extended code is its primary code: 776 & 0xff is 8, SQLITE_READONLY. Such
    // a file goes on to the writable open only if it has SQLite's header; other read failures end
    // here, before a writable connection exists.
    if (!read.ok && !(interrupted && HasSqliteHeader(path))) return Unusable(path.string(), read.error);
  }

  sqlite3* raw = nullptr;
  // CREATE is asked for only when no file was found, so a file that vanishes after the probe gives
  // an error instead of a new, empty store.
  int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  DbPtr db(raw);
  if (rc != SQLITE_OK) return Unusable(path.string(), raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  // SQLite may open a write-protected file read-only although write access was asked for. The
  // values from the probe are passed on, so the settings can still be read.
  if (sqlite3_db_readonly(db.get(), "main") == 1) return Unusable(path.string(), "the file is read-only", probed);
  sqlite3_busy_timeout(db.get(), 2000);
  sqlite3_exec(db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);

  ValueMap values;
  // Read again through the writable connection: the probe may have been let through without
  // values, and this first read is where SQLite can roll a hot journal back.
  ReadResult read = ReadStore(db.get(), values);
  if (!read.ok) return Unusable(path.string(), read.error);
  if (read.empty) {
    // One transaction, so the table and its version number appear together or not at all; IF NOT
    // EXISTS covers another process that made the table since the check.
    const char* schema =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
        "PRAGMA user_version = 1;"
        "COMMIT;";
    char* msg = nullptr;
    if (sqlite3_exec(db.get(), schema, nullptr, nullptr, &msg) != SQLITE_OK) {
      std::string error = msg ? msg : "cannot create the table";
      sqlite3_free(msg);
      return Unusable(path.string(), error);
    }
  }
  return std::make_unique<Store>(std::move(db), path.string(), std::move(values));
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory() { return std::make_unique<Store>(); }

SettingsStore& SettingsStore::Current() {
  auto& store = CurrentStore();
  if (!store) store = InMemory();
  return *store;
}

// The old store is destroyed without a Save, and references to it from Current() go stale. After a
// null store, the next Current() makes a fresh in-memory one.
void SettingsStore::SetCurrent(std::unique_ptr<SettingsStore> store) { CurrentStore() = std::move(store); }

}  // namespace tb
