// The decisions of the challenge screens as plain functions, so the screens, the
// scripted runs and the tests read the same rules: where the chooser's cards
// sit on the scroll bar, which card a release snaps to, how the arrows look,
// and what skipping a challenge level does to the record.
#pragma once

#include <vector>

#include "engine/core/Random.h"
#include "game/foundation/Data.h"

namespace tb {

/// The scroll-bar value at which each of n cards is centred: k / (n - 1); {0} for one card.
std::vector<float> ChallengeCardPositions(int n);

/// The card whose band (p - step/2, p + step/2), both ends open, holds scrollPos; `current`
/// when none does (on a boundary, to within 1e-5, or outside the bands). One card always snaps to 0.
int ChallengeSnapCard(float scrollPos, int n, int current);

/// The arrows' opacity with card i centred among `rows`: dimmed on the side that has no more cards.
struct ChallengeArrows {
  float left = 1, right = 1;
};
ChallengeArrows ChallengeArrowAlpha(int i, int rows);

/// The challenge check point is reported for level indexes up to 10 and every multiple of 5.
inline bool ChallengeCheckPoint(int c) { return c <= 10 || c % 5 == 0; }

/// A skipped challenge level: the completion events for the saved challengeLevel c (the check
/// point when due), startedChallengeLevel = c, and past the authored list a new
/// challengeRealLevel in [0, levelCount). challengeLevel stays, so the same level is played
/// again. Returns whether a check point was reported.
bool SkipChallengeLevel(Data& d, int levelCount, Random& random);

}  // namespace tb
