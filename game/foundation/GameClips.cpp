#include "game/foundation/GameClips.h"

#include <future>

namespace tb {
namespace {

const std::shared_future<ClipBank>& Build() {
  static const std::shared_future<ClipBank> bank =
      std::async(std::launch::async, [] { return ClipBank::BuildDefault(); }).share();
  return bank;
}

}  // namespace

void StartBuildingGameClips() { (void)Build(); }

const ClipBank& GameClips() { return Build().get(); }

}  // namespace tb
