/*
 * Turns events into JSON lines stamped with the current frame and game time, and sends them to a
 * file, to a list in memory, or to both. One static state holds the two targets, and a mutex keeps
 * lines from different threads from mixing.
 */
#include "engine/core/Trace.h"

#include <mutex>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/Time.h"

namespace tb {

namespace {
struct TraceState {
  std::FILE* file = nullptr;
  bool keep = false;
  std::vector<nlohmann::ordered_json> kept;
  std::mutex mutex;  // log lines may arrive from worker threads
};
TraceState& S() {
  static TraceState s;
  return s;
}
}  // namespace

bool Trace::Open(const std::string& path) {
  // Must come before the lock below: Close takes the same mutex, which is not recursive.
  Close();
  std::lock_guard<std::mutex> lock(S().mutex);
  S().file = std::fopen(path.c_str(), "w");
  if (!S().file) {
    spdlog::error("cannot open trace file {}", path);
    return false;
  }
  return true;
}

void Trace::Close() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().file) std::fclose(S().file);
  S().file = nullptr;
}

bool Trace::IsOpen() { return S().file != nullptr || S().keep; }

void Trace::Event(const std::string& name, const nlohmann::ordered_json& fields) {
  auto& s = S();
  if (!s.file && !s.keep) return;
  nlohmann::ordered_json line;
  line["frame"] = Time::frameCount();
  line["t"] = Time::time();
  line["event"] = name;
  // A field named "frame", "t" or "event" overwrites the stamped value; anything but an object
  // adds no fields.
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) {
    // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
    // would throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs(text.c_str(), s.file);
    std::fputc('\n', s.file);
    std::fflush(s.file);
  }
  if (s.keep) s.kept.push_back(std::move(line));
}

void Trace::KeepInMemory(bool on) { S().keep = on; }
const std::vector<nlohmann::ordered_json>& Trace::Kept() { return S().kept; }
void Trace::ClearKept() { S().kept.clear(); }

}  // namespace tb
