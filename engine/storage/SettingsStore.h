// The player's key-value settings store: integers and text by key, kept in an
// SQLite database ("settings.db" in the data folder). Writes stay in memory
// until Save() commits them in one transaction, so a crash leaves either the
// old or the new values. A database that cannot be opened or read is never
// written to: the store then runs in memory only and says so in the log.
// Nothing is saved implicitly: destroying a store drops uncommitted changes.
// One store is used from one thread (the main thread).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tb {

class SettingsStore {
 public:
  using Value = std::variant<int64_t, std::string>;

  /// Opens (or creates) dataDir/settings.db. Never throws.
  static std::unique_ptr<SettingsStore> Open(const std::string& dataDir);
  /// A store that lives only in memory (tests, failed opens).
  static std::unique_ptr<SettingsStore> InMemory();

  virtual ~SettingsStore() = default;

  virtual bool HasKey(const std::string& key) const = 0;
  virtual int64_t GetInt(const std::string& key, int64_t fallback = 0) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& fallback = "") const = 0;
  /// The value under key, whichever kind it is; nothing when absent.
  virtual std::optional<Value> Get(const std::string& key) const {
    for (auto& [k, v] : All())
      if (k == key) return v;
    return std::nullopt;
  }
  virtual void SetInt(const std::string& key, int64_t value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  /// Commits pending changes to disk; false (and a logged error) on failure.
  virtual bool Save() = 0;
  /// Every key with its value, sorted by key.
  virtual std::vector<std::pair<std::string, Value>> All() const = 0;
  /// True when backed by a readable database file; false when running in memory.
  virtual bool IsPersistent() const = 0;
  /// The database file ("" for InMemory()).
  virtual std::string Location() const { return ""; }
  /// Why the file could not be used ("" when it could, or for InMemory()).
  virtual std::string OpenError() const { return ""; }
  /// Why the most recent Save() failed; "" when it succeeded or none was asked for. A run whose
  /// last save failed ended with progress that is not on disk.
  virtual std::string LastSaveError() const { return ""; }

  /// The store the running game uses; set by the app at start-up.
  static SettingsStore& Current();
  static void SetCurrent(std::unique_ptr<SettingsStore> store);
};

}  // namespace tb
