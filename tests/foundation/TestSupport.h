// A settings store in a map and a log catcher for the foundation tests.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/storage/Log.h"
#include "engine/storage/SettingsStore.h"

namespace tb::testing {

// Keeps settings in memory with their stored type. The map and save counter are public, so tests
// can inspect them directly.
class MapStore : public SettingsStore {
 public:
  bool HasKey(const std::string& key) const override { return values.count(key) > 0; }
  // A key holding a string yields the fallback, just like a missing key; nothing is converted.
  int64_t GetInt(const std::string& key, int64_t fallback = 0) const override {
    auto it = values.find(key);
    return it != values.end() && std::holds_alternative<int64_t>(it->second) ? std::get<int64_t>(it->second) : fallback;
  }
  std::string GetString(const std::string& key, const std::string& fallback = "") const override {
    auto it = values.find(key);
    return it != values.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                 : fallback;
  }
  // Replaces whatever was there, type included: after SetString on the same key, GetInt returns
  // its fallback.
  void SetInt(const std::string& key, int64_t value) override { values[key] = value; }
  void SetString(const std::string& key, const std::string& value) override { values[key] = value; }
  void DeleteKey(const std::string& key) override { values.erase(key); }
  // Writes nothing and always succeeds; the count lets a test assert exactly how often a save was
  // requested.
  bool Save() override {
    ++saves;
    return true;
  }
  // Returns a copy sorted by key, since std::map iterates in that order.
  std::vector<std::pair<std::string, Value>> All() const override { return {values.begin(), values.end()}; }
  bool IsPersistent() const override { return false; }

  std::map<std::string, Value> values;
  int saves = 0;
};

/// Collects the log lines at warning level and above while alive, as "level|text" lines.
class LogCapture {
 public:
  LogCapture()
      : hook_([this](spdlog::level::level_enum level, std::string_view message) {
          out_ << spdlog::level::to_string_view(level).data() << '|' << message << '\n';
        }) {}
  std::string text() const { return out_.str(); }
  // Matches whole lines only. Newlines around both texts mean "warning|disk" is not found in
  // "warning|disk full".
  bool Has(const std::string& line) const {
    std::string all = "\n";
    all += out_.str();
    std::string wanted = "\n";
    wanted += line;
    wanted += '\n';
    return all.find(wanted) != std::string::npos;
  }

 private:
  // Must stay declared before hook_: members are destroyed in reverse order, so the hook goes
  // first and can't write to a dead stream.
  std::ostringstream out_;
  ScopedLogHook hook_;
};

}  // namespace tb::testing
