// The decisions of the main-game screens as plain functions, so the screens,
// the scripted runs and the tests read the same rules: which progress marker
// shows what, what the end screen's needle pays, which screen follows a
// reward, which opening element a level starts with and what a skip does.
#pragma once

#include <vector>

#include "engine/core/Random.h"
#include "game/foundation/Data.h"
#include "game/ui/UiScreen.h"

namespace tb {

/// Until the remote configuration sets it: whether leaving for a level or the castle needs a network.
inline bool requireInternet = false;
/// True when the no-internet notice stands in for the castle or a new level.
bool NoInternetBlocks(int level);

/// Look of home progress marker i (0..5): 0 the current level, 1 a coming one, 2 a passed one.
int ProgressMarkerState(int level, int index);

/// The end screen's multiplier under the needle at angle z (degrees, any turn); `previous` when
/// the needle is outside every band.
int NeedleMultiplier(float angleDegrees, int previous);

/// The screen after a level reward: the castle for a rescued girl from level 4 on, else the next level.
ui::Scene NextScreenAfterReward(int level, TargetType target);

/// What stands before play in a main-game level.
enum class OpeningElement { None, TouchTutorial, ChallengeOffer, SkinOffer };
const char* OpeningElementName(OpeningElement e);
/// Decides the opening element for `level` and notes a shown challenge offer in `offersShown`.
OpeningElement ChooseOpeningElement(int level, std::vector<int>& offersShown);

/// A skipped level: level + 1, the analytics check point and level-complete events, startedLevel;
/// with redrawRealLevel a new realLevel in [2, levelCount) once past the authored list.
/// Returns whether a check point was logged.
bool SkipLevel(Data& d, int levelCount, bool redrawRealLevel, Random& random);

/// The multiplier of the win popup's needle at x degrees (taken in (-345, 15]).
int PopupWinMultiplier(float angleDegrees);

}  // namespace tb
