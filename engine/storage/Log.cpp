/*
 * Builds the logger behind spdlog's free functions, with up to three outputs: stderr, a file in
 * the data folder, and a sink that passes lines on to registered callbacks. That last sink is a
 * single object for the whole process, and InitLogging puts the same one into the logger it makes.
 * Callbacks registered earlier therefore stay in force when the default logger is replaced.
 */
#include "engine/storage/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace tb {
namespace {

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// Hands each line to the registered hooks. Hooks run under the sink's mutex so
// RemoveLogHook never returns while its hook is still running on another thread.
class HookSink final : public spdlog::sinks::sink {
 public:
  void log(const spdlog::details::log_msg& msg) override {
    // The flag is per thread and tested before the mutex is taken, so a line logged by a hook is
    // dropped while other threads just wait their turn. Hooks must not call AddLogHook or
    // RemoveLogHook either, since both lock the mutex this thread already holds.
    thread_local bool inHook = false;
    if (inHook) return;  // a hook that logs would otherwise re-enter (and deadlock)
    std::lock_guard<std::mutex> lock(mutex_);
    if (hooks_.empty()) return;
    inHook = true;
    std::string_view text(msg.payload.data(), msg.payload.size());
    for (auto& h : hooks_) {
      if (msg.level >= h.minLevel) h.hook(msg.level, text);
    }
    inHook = false;
  }
  void flush() override {}
  // Hooks get the bare message, so the pattern set on the logger has no effect here.
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

  int Add(LogHook hook, spdlog::level::level_enum minLevel) {
    std::lock_guard<std::mutex> lock(mutex_);
    hooks_.push_back({++lastId_, std::move(hook), minLevel});
    return lastId_;
  }
  void Remove(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(hooks_, [id](const Entry& e) { return e.id == id; });
  }

 private:
  struct Entry {
    int id;
    LogHook hook;
    spdlog::level::level_enum minLevel;
  };
  std::mutex mutex_;
  std::vector<Entry> hooks_;
  int lastId_ = 0;
};

std::shared_ptr<HookSink>& Hooks() {
  static auto sink = std::make_shared<HookSink>();
  return sink;
}

void AttachHooks(spdlog::logger& logger) {
  auto& sinks = logger.sinks();
  if (std::find(sinks.begin(), sinks.end(), Hooks()) == sinks.end()) sinks.push_back(Hooks());
}

}  // namespace

std::string InitLogging(const std::string& dataDir, spdlog::level::level_enum level) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  std::string filePath;
  std::string fileError;
  try {
    std::filesystem::create_directories(dataDir);
    auto path = (std::filesystem::path(dataDir) / "towerbreaker.log").string();
    sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false));
    // Reached only once the file is open, so a throw above leaves the path empty and the file sink
    // out.
    filePath = path;
  } catch (const std::exception& e) {
    fileError = e.what();
  }
  sinks.push_back(Hooks());
  auto logger = std::make_shared<spdlog::logger>("tb", sinks.begin(), sinks.end());
  logger->set_pattern(kPattern);
  logger->set_level(level);
  // Games log little; flushing each line keeps the file whole after a crash.
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(logger);
  if (!fileError.empty()) logger->warn("log file unavailable in '{}' ({}); logging to stderr only", dataDir, fileError);
  return filePath;
}

// The reference is good only until InitLogging replaces the default logger, so fetch it anew
// rather than keep it.
spdlog::logger& Log() { return *spdlog::default_logger_raw(); }

spdlog::level::level_enum ParseLogLevel(std::string_view name) {
  if (name == "warning") return spdlog::level::warn;
  auto level = spdlog::level::from_str(std::string(name));
  // from_str answers "off" for unknown names; only take it when asked for.
  if (level == spdlog::level::off && name != "off") return spdlog::level::info;
  return level;
}

int AddLogHook(LogHook hook, spdlog::level::level_enum minLevel) {
  AttachHooks(Log());
  return Hooks()->Add(std::move(hook), minLevel);
}

void RemoveLogHook(int id) { Hooks()->Remove(id); }

}  // namespace tb
