/*
 * Hands callables from other threads to the thread that calls Drain, through one mutex-guarded
 * vector.
 */
#include "engine/core/MainThreadQueue.h"

namespace tb {

MainThreadQueue& MainThreadQueue::Get() {
  static MainThreadQueue q;
  return q;
}

void MainThreadQueue::Post(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(action));
}

void MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping the batch out releases the lock before the actions run, so an action may itself
    // call Post without deadlocking.
    batch.swap(queue_);
  }
  for (auto& a : batch) a();
}

size_t MainThreadQueue::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

}  // namespace tb
