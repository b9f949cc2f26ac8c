// The one way work from other threads (HTTP answers, service callbacks)
// reaches game state: queued here, run at the start of the next frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace tb {

class MainThreadQueue {
 public:
  static MainThreadQueue& Get();
  /// Thread-safe; the action runs on the main thread at the next drain.
  void Post(std::function<void()> action);
  /// Runs everything queued so far; actions posted meanwhile wait for the next drain.
  void Drain();
  size_t Pending();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace tb
