#include "game/foundation/GameClips.h"

#include <future>

namespace tb {
namespace {

const std::shared_future<ClipBank>& Build() {
  static const std::shared_future<ClipBank> bank = std::async(std::launch::async, [] {
                                                     ClipBank bank = ClipBank::BuildDefault();
                                                     bank.StoreAs16Bit();
                                                     return bank;
                                                   }).share();
  return bank;
}

}  // namespace

void StartBuildingGameClips() { (void)Build(); }

const ClipBank& GameClips() { return Build().get(); }

}  // namespace tb
