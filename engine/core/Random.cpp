#include "engine/core/Random.h"

#include <chrono>

namespace tb {

Random Random::Make() {
  if (hasRunSeed_) {
    // Distinct but reproducible streams for each generator made in a run.
    uint64_t z = runSeed_ + 0x9E3779B97F4A7C15ull * (++counter_);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return Random(z ^ (z >> 31));
  }
  return Random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

Random& Random::Shared() {
  static Random shared = Make();
  return shared;
}

}  // namespace tb
