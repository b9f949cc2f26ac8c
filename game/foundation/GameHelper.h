// Time, day and shuffle helpers shared by the whole game.
#pragma once

#include <cstdint>
#include <iterator>
#include <utility>

#include "engine/core/Random.h"

namespace tb {

struct GameHelper {
  /// Whole seconds (truncated toward zero) from 1970-01-01 00:00 to now, both local wall-clock time.
  /// 64-bit so that it does not wrap in 2038.
  static int64_t CurrentTimeInSecond();
  /// The local day number: CurrentTimeInSecond / 86400, truncated toward zero.
  static int GetDayNow();

  /// The helper's generator, made on first use so that a run seed set at start-up applies.
  static Random& rng();

  /// Fisher-Yates from the end, in place; 0 or 1 elements draw no number.
  template <class List>
  static void Shuffle(List& array) {
    ShuffleWith(array, rng());
  }

  template <class List>
  static void ShuffleWith(List& list, Random& random) {
    int n = static_cast<int>(std::size(list));
    while (n > 1) {
      const int k = random.Range(0, n);
      --n;
      using std::swap;
      swap(list[n], list[k]);
    }
  }
};

struct Common {
  /// The second generator of the game, for list shuffles.
  static Random& systemRandom();

  template <class List>
  static void Shuffle(List& list) {
    GameHelper::ShuffleWith(list, systemRandom());
  }
};

}  // namespace tb
