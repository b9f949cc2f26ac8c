/*
 * Reads or changes the settings store from the command line and reports by exit code: 0 for
 * success, 1 for a failure, with the reason on stderr. get and list answer from one copy of the
 * entries and return early; set and delete first take the folder lock and go on to the shared Save
 * at the end.
 */
#include "app/Prefs.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "engine/storage/DataDir.h"
#include "engine/storage/Log.h"
#include "engine/storage/SettingsStore.h"

namespace tb {

namespace {
void Print(const SettingsStore::Value& v) {
  if (auto* i = std::get_if<int64_t>(&v))
    std::cout << *i;
  else
    std::cout << std::get<std::string>(v);
}

// Accepts a text only if it is a decimal integer to its last character: "12" gives 12, "12a" and
// an empty text give false. errno must be cleared first because strtoll leaves it alone on
// success; an overflow sets it, and `prefs set` then stores the number as text.
bool ParseInt(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}
}  // namespace

int RunPrefs(const Options& o) {
  const std::string dataDir = ResolveDataDir(o.dataDir);
  InitLogging(dataDir, spdlog::level::warn);  // keep the tool's output clean
  // Changes need the folder to themselves; reading works beside a running game.
  std::unique_ptr<DataDirLock> lock;
  // The lock is declared outside this block so that it lives until the return and covers opening,
  // changing and saving.
  if (o.action == "set" || o.action == "delete") {
    lock = DataDirLock::Acquire(dataDir);
    if (lock->status() == DataDirLock::Status::Busy) {
      std::cerr << "prefs: " << lock->error() << "; quit it first, nothing was changed\n";
      return 1;
    }
  }
  auto store = SettingsStore::Open(dataDir);
  if (!store->IsPersistent()) {
    std::cerr << "prefs: " << store->Location() << " cannot be used (" << store->OpenError()
              << "); it was left untouched\n";
    return 1;
  }
  const auto all = store->All();
  auto find = [&](const std::string& key) -> const SettingsStore::Value* {
    for (auto& [k, v] : all)
      if (k == key) return &v;
    return nullptr;
  };

  if (o.action == "get") {
    const auto* v = find(o.args[0]);
    if (!v) {
      std::cerr << "prefs: no key '" << o.args[0] << "'\n";
      return 1;
    }
    Print(*v);
    std::cout << "\n";
    return 0;
  }
  if (o.action == "list") {
    for (auto& [k, v] : all) {
      std::cout << k << "\t";
      Print(v);
      std::cout << "\n";
    }
    return 0;
  }
  if (o.action == "set") {
    int64_t i = 0;
    if (!o.prefsText && ParseInt(o.args[1], i))
      store->SetInt(o.args[0], i);
    else
      store->SetString(o.args[0], o.args[1]);
  } else if (o.action == "delete") {
    if (!find(o.args[0])) {
      std::cerr << "prefs: no key '" << o.args[0] << "'\n";
      return 1;
    }
    store->DeleteKey(o.args[0]);
  }
  if (!store->Save()) {
    std::cerr << "prefs: the change could not be saved\n";
    return 1;
  }
  return 0;
}

}  // namespace tb
