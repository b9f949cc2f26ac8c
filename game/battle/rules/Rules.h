// The battle's decision rules over a GridModel: which walls may be tapped,
// what a broken wall reaches, where a fall ends, who wins an encounter and
// what the strength becomes, when the level is cleared and how the final
// stage ends. No timing is decided here beyond the values the components
// need to play a move (arc heights, landing-pose delays, fight delays).
//
// Each rule exists in two forms: ApplyX mutates the model in place and
// leaves the result's `model` empty (the solver's form), X copies the model
// and returns the grid after it in the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/battle/rules/GridModel.h"

namespace tb {

/// The player's answer to an offer popup: the ad weapon (watch the advertisement or not) and the skin
/// offer (equip against an advertisement, or try/close). Only the ad weapon's answer changes strength.
enum class OfferChoice { Decline, Accept };

// ---- Strength arithmetic --------------------------------------------------------------------------

/// Duels, bosses and obstacles: the hero must be strictly stronger; a tie loses.
inline bool HeroIsStronger(int hero, int other) { return hero > other; }
/// IncreaseStrength: adds at once (clamped to the int range).
int AddStrength(int strength, long long n);
/// DecreaseStrength's end value: a count-down of n <= 0 never starts.
int AfterCountDown(int strength, int n);
/// The real strength frame by frame while DecreaseStrength(n) counts it down, the last entry being
/// the end value. Empty when nothing changes. frameTime is the frame's duration in seconds.
std::vector<int> CountDownSteps(int strength, int n, float frameTime = 1.0f / 60.0f);
/// What a dividing obstacle of d takes away: (d - 1) * (s div d), truncating; nothing for d = 0.
int DivideDecrease(int strength, int d);
/// A multiplier item of k: the hero ends with s * k (clamped to the int range).
int MultiplyStrength(int strength, int k);

// ---- Walls and falls ------------------------------------------------------------------------------

/// Walls the player may tap now, in allWalls order: standing, not an edge, choosable. None once the
/// battle has ended.
std::vector<int> ChoosableWalls(const GridModel& model);
bool IsChoosable(const GridModel& model, int wall);

struct FallLanding {
  int cell = -1;
  int rows = 0;  // the fall height in rows
};
/// Where something falling out of `cell` lands: the first cell below in its column whose floor still
/// stands. None for the bottom row (its floor is an edge and never breaks).
std::optional<FallLanding> FallTarget(const GridModel& model, int cell);

enum class HeroMoveKind { None, Walk, Jump, Fall };

/// How the hero travels after a break. Jumps and walks take 0.6 s.
struct HeroMove {
  HeroMoveKind kind = HeroMoveKind::None;
  int fromCell = -1;
  int toCell = -1;
  float height = 0;       // arc height of a jump or fall, world units
  bool turnLeft = false;  // RotateLeft before leaving, RotateRight on landing
  bool sineEase = true;   // jumps ease in-out sine, but for the hop into a left cell of the same row
  float jumpDownAt = -1;  // the landing pose, seconds after the jump starts; -1 for a walk
  float fightDelay = 0;   // seconds from arrival to the encounter

  bool operator==(const HeroMove&) const = default;
};

/// An occupant dropping out of its cell when its floor breaks. It stays linked to its own cell until
/// the encounter removes it.
struct OccupantFall {
  int fromCell = -1;
  int toCell = -1;
  int rows = 0;
  float height = 0;  // arc height: rows + 0.5
  float jumpDownAt = 0.2f;

  bool operator==(const OccupantFall&) const = default;
};

struct BreakResult {
  bool accepted = false;  // false: not a choosable wall (or the battle is over), nothing changed
  int wallIndex = -1;
  std::vector<int> openedCells;  // cells of the wall that were not open before
  std::optional<OccupantFall> fall;
  HeroMove hero;
  int metCell = -1;  // the cell whose occupant is met, -1 when nothing is met (play resumes)
  std::optional<GridOccupant> met;
  float fightAfterFallStart = -1;  // the occupant drops into the hero's own cell: encounter this long after
  GridModel model;
};

/// Breaks a wall: opens its cells, drops what stood on it, moves the hero to what he meets.
BreakResult ApplyBreak(GridModel& model, int wallIndex);
BreakResult BreakWall(const GridModel& model, int wallIndex);

// ---- Encounters -----------------------------------------------------------------------------------

/// One meeting as the battle shows it: a grid occupant, a giant boss ("BOSS", "RAINBOW") or a roof
/// target ("TREASURE", "GIRL", "DIAMOND" with onRoof).
struct RuleEvent {
  std::string kind;
  int cell = -1;  // the occupant's own cell; -1 on the roof
  bool onRoof = false;
  int strengthBefore = 0;
  int occupantStrength = 0;
  int strengthAfter = 0;
  std::vector<int> countDown;  // the real strength frame by frame while an obstacle counts it down
  bool heroDies = false;

  bool operator==(const RuleEvent&) const = default;
};

struct EncounterResult {
  bool happened = false;  // false: no occupant in that cell
  RuleEvent event;
  BattleOutcome outcome = BattleOutcome::Playing;
  WinKind winKind = WinKind::None;
  bool occupantRemoved = false;
  bool finalStageNext = false;  // play continues and nothing counted is left
  bool offerMade = false;       // an ad weapon or a skin offer popup
  bool offerAccepted = false;
  bool needsAd = false;         // the accepted offer is paid with a rewarded advertisement
  int weaponEquipped = -1;      // weapon id the hero holds from now on
  int skinOffered = -1;         // body skin id of a skin offer
  bool diamondClaimed = false;  // a grid diamond: the level joins diamonLevelClaimed
  GridModel model;
};

/// The strength rule of one meeting, without side effects: what the hero ends with and whether he
/// dies or wins there. met is false for kinds that are never placed.
struct MeetResult {
  bool met = true;
  BattleOutcome outcome = BattleOutcome::Playing;
  WinKind winKind = WinKind::None;
  int strengthAfter = 0;
  int countDown = 0;  // the amount DecreaseStrength counts down (obstacles)
};
MeetResult Meet(const GridOccupant& occupant, int heroStrength, OfferChoice choice = OfferChoice::Decline);

/// The hero meets the occupant of `cell` (its own cell, also after a fall).
EncounterResult ApplyEncounter(GridModel& model, int cell, OfferChoice choice = OfferChoice::Decline);
EncounterResult ResolveEncounter(const GridModel& model, int cell, OfferChoice choice = OfferChoice::Decline);

/// Nothing counted is left: the final stage starts after the next completed encounter.
bool IsCleared(const GridModel& model);

// ---- Final stage ----------------------------------------------------------------------------------

struct FinalStageResult {
  BattleOutcome outcome = BattleOutcome::Playing;
  WinKind winKind = WinKind::None;
  RoofTarget target = RoofTarget::None;
  std::optional<RuleEvent> event;  // the boss duel or the roof target reached
  GridModel model;
};

/// How the final stage ends for this roof and strength: a giant boss must be strictly weaker.
MeetResult FinalStageOutcome(RoofTarget roof, int heroStrength, int bossStrength);

/// Runs the final stage of the level's goal and ends the battle.
FinalStageResult ApplyFinalStage(GridModel& model);
FinalStageResult FinalStage(const GridModel& model);

// ---- One tap --------------------------------------------------------------------------------------

struct StepResult {
  bool accepted = false;
  BreakResult breakResult;
  std::optional<EncounterResult> encounter;
  std::optional<FinalStageResult> finalStage;
  std::vector<RuleEvent> events;
  BattleOutcome outcome = BattleOutcome::Playing;
  GridModel model;
};

/// One tap applied fully: the break, the travel, the encounter and, once cleared, the final stage.
/// `choice` answers an offer met on the way.
StepResult ApplyStep(GridModel& model, int wallIndex, OfferChoice choice = OfferChoice::Decline);
StepResult Step(const GridModel& model, int wallIndex, OfferChoice choice = OfferChoice::Decline);

}  // namespace tb
