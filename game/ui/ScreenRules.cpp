/*
 * Answers level-dependent questions for the screens: what to open, which marker to show, which
 * multiplier applies. ChooseOpeningElement and SkipLevel also change what the caller passes in, so
 * repeating a call can give a different result.
 */
#include "game/ui/ScreenRules.h"

#include <cmath>
#include <string>

#include "game/foundation/InternetManager.h"
#include "game/services/AnalyticsManager.h"

namespace tb {

bool NoInternetBlocks(int level) { return requireInternet && level > 2 && !InternetManager::CheckInternetConnection(); }

// Level 8 gives m = 2: indexes 0 and 1 return 2, index 2 returns 0, later ones 1. The second
// modulo keeps m from 0 to 5 for negative levels.
int ProgressMarkerState(int level, int index) {
  const int m = ((level % 6) + 6) % 6;
  if (index < m) return 2;
  return index == m ? 0 : 1;
}

// An angle of -30 wraps to 330 and gives 3. Angles between 103 and 257 match no band and return
// previous.
int NeedleMultiplier(float angleDegrees, int previous) {
  float z = std::fmod(angleDegrees, 360.0f);
  if (z < 0) z += 360.0f;
  if (z < 23 || z > 337) return 5;
  if ((z >= 23 && z <= 66) || (z >= 294 && z <= 337)) return 3;
  if ((z > 66 && z <= 103) || (z >= 257 && z < 294)) return 2;
  return previous;
}

ui::Scene NextScreenAfterReward(int level, TargetType target) {
  if (level >= 4 && (target == TargetType::SAVE_THE_GIRL || target == TargetType::SEDUCE_GIRLS))
    return ui::Scene::BuildCastle;
  return ui::Scene::GameUI;
}

const char* OpeningElementName(OpeningElement e) {
  switch (e) {
    case OpeningElement::None:
      return "none";
    case OpeningElement::TouchTutorial:
      return "touch_tutorial";
    case OpeningElement::ChallengeOffer:
      return "challenge_offer";
    case OpeningElement::SkinOffer:
      return "skin_offer";
  }
  return "none";
}

OpeningElement ChooseOpeningElement(int level, std::vector<int>& offersShown) {
  if (level < 2) return OpeningElement::None;
  if (level == 2) return OpeningElement::TouchTutorial;
  bool shown = false;
  for (int l : offersShown) shown = shown || l == level;
  // Level 7 gets the challenge offer once; with 7 recorded, the next call returns the skin offer.
  if (level >= 7 && level % 3 == 1 && !shown) {
    offersShown.push_back(level);
    return OpeningElement::ChallengeOffer;
  }
  return OpeningElement::SkinOffer;
}

bool SkipLevel(Data& d, int levelCount, bool redrawRealLevel, Random& random) {
  // Raised first, so all that follows uses the new level: 14 becomes 15, a checkpoint.
  d.level += 1;
  const bool checkPoint = d.level <= 10 || d.level % 5 == 0;
  if (checkPoint) AnalyticsManager::check_point_end(d.level);
  AnalyticsManager::level_complete(std::to_string(d.level));
  AnalyticsManager::OnSetUserProperty();
  d.startedLevel = d.level;
  if (redrawRealLevel && d.level >= levelCount && levelCount > 2) d.realLevel = random.Range(2, levelCount);
  return checkPoint;
}

int PopupWinMultiplier(float x) {
  // Brings wrapped angles back below zero: 350 becomes -10 and gives 2.
  if (x > 15) x -= 360;
  if (x >= -15 && x < -8.5f) return 2;
  if (x >= -8.5f && x < -2.5f) return 3;
  if (x >= -2.5f && x < 2.5f) return 5;
  if (x >= 2.5f && x < 8.5f) return 3;
  return 2;
}

}  // namespace tb
