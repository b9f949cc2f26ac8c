// One cached wait object per duration, as the battle code asks for the same
// few waits over and over.
#pragma once

#include <map>

#include "engine/routine/Routine.h"

namespace tb {

class Yielders {
 public:
  /// The cached wait for `seconds`, made on first request.
  static const WaitSeconds& Get(float seconds) {
    auto it = cache().find(seconds);
    if (it == cache().end()) it = cache().emplace(seconds, WaitSeconds{seconds}).first;
    return it->second;
  }

 private:
  static std::map<float, WaitSeconds>& cache() {
    static std::map<float, WaitSeconds> c;
    return c;
  }
};

}  // namespace tb
