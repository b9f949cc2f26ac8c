// The one interface between a battle and the screen around it. The screen
// (the main-game level screen, the challenge screen) registers itself as the
// host; the battle controller and the level builder ask it about the HUD and
// hand the outcome and the offers over to it. Without a registered host (tests,
// the bare battle scene) the default host shows a result banner and, in a
// window, plays the battle again.
#pragma once

#include "engine/core/Object.h"

namespace tb {

class StickSkinChallenge;

class BattleHost {
 public:
  virtual ~BattleHost() = default;
  /// The screen holds the main-game HUD / the challenge HUD.
  virtual bool HasMainGameHud() const { return false; }
  virtual bool HasChallengeHud() const { return false; }
  /// The screen starts play itself (after a tutorial or an offer): the level is only built.
  virtual bool HoldsPlayStart() const { return false; }
  /// Share (0..0.5) of the world camera's view that the screen's bottom bar covers, above the
  /// banner's room; camera framings keep the tower above it.
  virtual float BottomHudShare() const { return 0; }
  /// Share (0..0.5) of the same view that the screen's top HUD covers, from its top edge down to
  /// the lowest HUD button at rest; the resting framing keeps the tower's top below it.
  virtual float TopHudShare() const { return 0; }
  /// The HUD's win and lose buttons of a main-game level.
  virtual void ButtonWin() = 0;
  virtual void ButtonLose() = 0;
  /// A challenge ended (the record's isWin says how).
  virtual void ChangeToEndLevelChallenge() = 0;
  /// Opens the skin offer for a skin pickup and, when it closes, calls the controller's
  /// MiniFightStickSkin. False: there is no offer and the pickup is declined at once.
  virtual bool ShowStickSkinOffer(StickSkinChallenge*) { return false; }
};

/// The registered host, or null while none is alive.
BattleHost* RegisteredBattleHost();
/// Registers `host` for as long as `owner` lives (null host: none).
void SetBattleHost(BattleHost* host, const Object* owner);
/// The registered host, else the default one.
BattleHost& BattleHostOrDefault();

}  // namespace tb
