/*
 * Reads the clock as whole seconds and days, and holds two generators, each made on first use.
 */
#include "game/foundation/GameHelper.h"

#include <cmath>

#include "engine/core/Clock.h"

namespace tb {

int64_t GameHelper::CurrentTimeInSecond() { return static_cast<int64_t>(std::trunc(Clock::NowSeconds())); }

// Second 86399 still gives day 0; 86400 gives day 1.
int GameHelper::GetDayNow() { return static_cast<int>(CurrentTimeInSecond() / 86400); }

Random& GameHelper::rng() {
  static Random random = Random::Make();
  return random;
}

Random& Common::systemRandom() {
  static Random random = Random::Make();
  return random;
}

}  // namespace tb
