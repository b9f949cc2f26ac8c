#include "game/foundation/GameClips.h"

#include <atomic>
#include <future>

#include "engine/platform/Memory.h"

namespace tb {
namespace {

std::atomic<bool>& Started() {
  static std::atomic<bool> started{false};
  return started;
}

ClipBank BuildStored() {
  ClipBank bank = ClipBank::BuildDefault(kAudioSampleRate, true);
  // The float renderings were made on worker threads, whose heaps keep freed pages until told.
  ReturnFreeMemory();
  return bank;
}

const std::shared_future<ClipBank>& Build() {
  static const std::shared_future<ClipBank> bank = [] {
    Started() = true;
    return std::async(std::launch::async, BuildStored).share();
  }();
  return bank;
}

}  // namespace

void StartBuildingGameClips() { (void)Build(); }

const ClipBank& GameClips() { return Build().get(); }

void FinishBuildingGameClips() {
  if (Started()) (void)Build().get();
}

}  // namespace tb
