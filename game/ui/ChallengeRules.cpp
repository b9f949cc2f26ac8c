#include "game/ui/ChallengeRules.h"

#include <string>

#include "game/services/AnalyticsManager.h"

namespace tb {

std::vector<float> ChallengeCardPositions(int n) {
  if (n <= 1) return {0.0f};
  const float step = 1.0f / static_cast<float>(n - 1);
  std::vector<float> pos(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) pos[static_cast<size_t>(k)] = step * static_cast<float>(k);
  return pos;
}

int ChallengeSnapCard(float scrollPos, int n, int current) {
  if (n <= 1) return 0;
  const float step = 1.0f / static_cast<float>(n - 1);
  // A value within a hair of a boundary counts as on it: the float bands of neighbours would
  // otherwise claim a release exactly between them for one card or the other by rounding.
  constexpr float kOnBoundary = 1e-5f;
  const std::vector<float> pos = ChallengeCardPositions(n);
  for (int k = 0; k < n; ++k) {
    const float p = pos[static_cast<size_t>(k)];
    if (p - step / 2 + kOnBoundary < scrollPos && scrollPos < p + step / 2 - kOnBoundary) return k;
  }
  return current;
}

ChallengeArrows ChallengeArrowAlpha(int i, int rows) {
  ChallengeArrows a;
  if (i <= 0) a.left = 0.5f;
  if (i >= rows - 1) a.right = 0.5f;
  return a;
}

bool SkipChallengeLevel(Data& d, int levelCount, Random& random) {
  const int c = d.challengeLevel;
  const bool checkPoint = ChallengeCheckPoint(c);
  if (checkPoint) AnalyticsManager::check_point_end_challenge(c);
  AnalyticsManager::level_complete_challenge(std::to_string(c));
  AnalyticsManager::OnSetUserProperty();
  d.startedChallengeLevel = c;
  if (levelCount > 0 && c >= levelCount) d.challengeRealLevel = random.Range(0, levelCount);
  return checkPoint;
}

}  // namespace tb
