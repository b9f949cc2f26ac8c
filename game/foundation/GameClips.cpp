#include "game/foundation/GameClips.h"

#include <atomic>
#include <future>

namespace tb {
namespace {

std::atomic<bool>& Started() {
  static std::atomic<bool> started{false};
  return started;
}

const std::shared_future<ClipBank>& Build() {
  static const std::shared_future<ClipBank> bank = [] {
    Started() = true;
    return std::async(std::launch::async, [] { return ClipBank::BuildDefault(); }).share();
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
