// Logging for the whole program. The engine and the game log through spdlog's
// default logger (spdlog::info(...), spdlog::error(...)); tb::Log() is the same
// logger for code that wants a reference. InitLogging() swaps it for one that
// writes to stderr and to "towerbreaker.log" in the data folder.
//
// Hooks see every line at or above their level (warning by default) on the
// thread that logged it; the app uses one to copy warnings and errors into its
// trace. A hook must not log itself (such lines are dropped, not recursed).
#pragma once

#include <spdlog/spdlog.h>

#include <functional>
#include <string>
#include <string_view>

namespace tb {

/// Default logger: stderr + dataDir/towerbreaker.log (stderr only, with a warning, when the
/// folder or file cannot be written). Creates the folder if missing. Returns the log file path,
/// empty when only stderr is used. Safe to call again (e.g. after the data folder is known).
std::string InitLogging(const std::string& dataDir, spdlog::level::level_enum level = spdlog::level::info);

/// The default logger (never null).
spdlog::logger& Log();

/// Parses "trace", "debug", "info", "warn"/"warning", "error", "critical", "off"; info otherwise.
spdlog::level::level_enum ParseLogLevel(std::string_view name);

using LogHook = std::function<void(spdlog::level::level_enum level, std::string_view message)>;

/// Registers a hook on the default logger (kept across InitLogging calls); returns its id.
int AddLogHook(LogHook hook, spdlog::level::level_enum minLevel = spdlog::level::warn);
void RemoveLogHook(int id);

/// A hook that lives for a scope (tests, tools).
class ScopedLogHook {
 public:
  explicit ScopedLogHook(LogHook hook, spdlog::level::level_enum minLevel = spdlog::level::warn)
      : id_(AddLogHook(std::move(hook), minLevel)) {}
  ~ScopedLogHook() { RemoveLogHook(id_); }
  ScopedLogHook(const ScopedLogHook&) = delete;
  ScopedLogHook& operator=(const ScopedLogHook&) = delete;

 private:
  int id_;
};

}  // namespace tb
