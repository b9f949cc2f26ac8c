#include "game/foundation/GameClips.h"

namespace tb {

const ClipBank& GameClips() {
  static const ClipBank bank = ClipBank::BuildDefault();
  return bank;
}

}  // namespace tb
