/*
 * Plays one tap on a GridModel: ApplyStep breaks a wall, lets the hero meet whoever that exposes,
 * and runs the final stage once no counted occupant is left. Each stage hands on through its
 * result and the model: the break names the cell met, the encounter changes strength and outcome,
 * and an outcome other than Playing stops what follows. The Apply functions change the model they
 * are given; BreakWall, ResolveEncounter, FinalStage and Step run them on a copy and return it, so
 * a caller can try a tap and keep its own state.
 */
#include "game/battle/rules/Rules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace tb {

namespace {

// Strength sums are done in 64 bits and held at the int limits here, so a huge total stays at
// 2147483647 instead of wrapping to a negative number.
int Clamp(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

GridCell& CellAt(GridModel& m, int i) { return m.cells[static_cast<size_t>(i)]; }
const GridCell& CellAt(const GridModel& m, int i) { return m.cells[static_cast<size_t>(i)]; }

// The entry stays in the list so that all other wall indices keep their meaning. Both cells drop
// their link; a downWall of -1 is what lets FallTarget pass through a cell.
void RemoveWall(GridModel& m, int wi) {
  GridWall& w = m.walls[static_cast<size_t>(wi)];
  w.present = false;
  w.canBeChosen = false;
  for (int f : {w.belowCell, w.aboveCell}) {
    if (f < 0) continue;
    GridCell& c = CellAt(m, f);
    for (int* side : {&c.downWall, &c.leftWall, &c.upWall, &c.rightWall})
      if (*side == wi) *side = -1;
  }
}

HeroMove Jump(int from, int to, float height, float jumpDownAt, float fightDelay, bool turnLeft = false) {
  HeroMove h;
  h.kind = HeroMoveKind::Jump;
  h.fromCell = from;
  h.toCell = to;
  h.height = height;
  h.jumpDownAt = jumpDownAt;
  h.fightDelay = fightDelay;
  h.turnLeft = turnLeft;
  return h;
}

HeroMove Walk(int from, int to) {
  HeroMove h;
  h.kind = HeroMoveKind::Walk;
  h.fromCell = from;
  h.toCell = to;
  return h;
}

// Horizontal wall: A loses its floor, B is the cell under it.
void BreakX(GridModel& m, const GridWall& w, BreakResult& r) {
  const int A = w.aboveCell, B = w.belowCell, P = m.heroCell;
  const GridCell& p = CellAt(m, P);
  if (m.HasOccupant(A)) {
    // The occupant drops down the column and the hero goes to meet it where it lands. Landing two
    // rows lower gives a fall height of 2.5.
    const std::optional<FallLanding> land = FallTarget(m, A);
    if (!land) return;  // a bottom floor is an edge; never accepted
    const int F = land->cell;
    r.fall = OccupantFall{A, F, land->rows, static_cast<float>(land->rows) + 0.5f};
    // The model does not move the occupant to F, so the encounter must look for it in A, the cell
    // it fell from, although the hero ends up in F.
    r.metCell = A;
    r.met = CellAt(m, A).occupant;
    // It lands on the hero, who makes no move; only the delay before the fight is set.
    if (F == P) {
      r.fightAfterFallStart = 0.7f;
      return;
    }
    const GridCell& f = CellAt(m, F);
    // Used when the hero changes rows, or jumps within his own column: from row 3 to row 1 it is
    // 2.5. A target in the same row to the right is walked to, and one to the left gets a fixed
    // height of 1 instead.
    const float rise = static_cast<float>(std::abs(p.row - f.row)) + 0.5f;
    if (p.column < f.column && p.row == f.row)
      r.hero = Walk(P, F);
    else if (p.column < f.column)
      r.hero = Jump(P, F, rise, 0.2f, 0.1f);
    else if (p.column > f.column)
      r.hero = Jump(P, F, 1.0f, 0.2f, 0.1f, true);
    else
      r.hero = Jump(P, F, rise, 0.2f, 0.1f);
    m.heroCell = F;
    return;
  }
  // Nobody stands in A except the hero, so he loses his own floor and falls. He may meet an
  // occupant where he lands; if there is none, the fight delay is cleared.
  if (P == A) {
    const std::optional<FallLanding> land = FallTarget(m, A);
    if (!land) return;
    r.hero = Jump(P, land->cell, static_cast<float>(land->rows) + 0.5f, 0.4f, 0.1f);
    r.hero.kind = HeroMoveKind::Fall;
    m.heroCell = land->cell;
    if (m.HasOccupant(land->cell)) {
      r.metCell = land->cell;
      r.met = CellAt(m, land->cell).occupant;
    } else {
      r.hero.fightDelay = 0;
    }
    return;
  }
  // With A empty and the hero elsewhere, an occupant under the wall draws him to B. If B is empty
  // too, he stays where he is and no cell is met.
  if (m.HasOccupant(B)) {
    const GridCell& f = CellAt(m, B);
    if (p.column < f.column)
      r.hero = Jump(P, B, static_cast<float>(f.column - p.column) + 0.5f, 0.4f, 0.1f);
    else if (p.column == f.column)
      r.hero = Jump(P, B, static_cast<float>(std::abs(f.row - p.row)) + 0.5f, 0.4f, 0.1f);
    else
      r.hero = Jump(P, B, static_cast<float>(p.column - f.column) + 0.5f, 0.4f, 0.0f, true);
    m.heroCell = B;
    r.metCell = B;
    r.met = f.occupant;
  }
}

// Vertical wall: L is the left cell, R the right one; a right occupant is preferred.
void BreakY(GridModel& m, const GridWall& w, BreakResult& r) {
  const int L = w.belowCell, R = w.aboveCell, P = m.heroCell;
  const GridCell& p = CellAt(m, P);
  // One break leads to one meeting at most: with both sides occupied, the left occupant stays in
  // its cell. Going down adds one to the row distance and climbing does not, so row 3 to row 1
  // jumps 3 high and row 1 to row 3 jumps 2.
  if (m.HasOccupant(R)) {
    const GridCell& f = CellAt(m, R);
    if (p.row == f.row && p.column <= f.column)
      r.hero = Walk(P, R);
    else if (p.row == f.row)
      r.hero = Jump(P, R, 1.0f, 0.4f, 0.1f);
    else if (p.row > f.row)
      r.hero = Jump(P, R, static_cast<float>(p.row - f.row) + 1.0f, 0.2f, 0.1f);
    else
      r.hero = Jump(P, R, static_cast<float>(f.row - p.row), 0.4f, 0.1f);
    m.heroCell = R;
    r.metCell = R;
    r.met = f.occupant;
    return;
  }
  if (m.HasOccupant(L)) {
    const GridCell& f = CellAt(m, L);
    if (p.row == f.row) {
      r.hero = Jump(P, L, 1.0f, 0.2f, 0.0f, true);
      r.hero.sineEase = false;
    } else {
      // Seen from another row the left cell may still lie to the hero's right, so the turn is
      // worked out from the columns. In the same row he turns left in any case.
      const bool turn = f.column < p.column;
      if (p.row > f.row)
        r.hero = Jump(P, L, static_cast<float>(p.row - f.row) + 1.0f, 0.2f, 0.0f, turn);
      else
        r.hero = Jump(P, L, static_cast<float>(f.row - p.row), 0.4f, 0.0f, turn);
    }
    m.heroCell = L;
    r.metCell = L;
    r.met = f.occupant;
  }
}

void Remove(GridModel& m, int cell, EncounterResult& r) {
  CellAt(m, cell).occupant.reset();
  r.occupantRemoved = true;
}

}  // namespace

// ---- Strength arithmetic --------------------------------------------------------------------------

int AddStrength(int strength, long long n) { return Clamp(static_cast<long long>(strength) + n); }

// A zero or negative n takes nothing away, so this can never raise the strength.
int AfterCountDown(int strength, int n) { return n <= 0 ? strength : Clamp(static_cast<long long>(strength) - n); }

// Lists the values shown while the strength runs down, one per frame. Each step starts from the
// last value, not the first, while t grows by twice the frame time. From 10 down by 8 with a frame
// time of 0.125, t is 0.25, 0.5 and 0.75 and the steps are 8, 5 and 2.
std::vector<int> CountDownSteps(int strength, int n, float frameTime) {
  std::vector<int> steps;
  if (n <= 0) return steps;
  const int target = AfterCountDown(strength, n);
  // Written as a negation so that NaN also takes this way out. With zero or NaN, t would never
  // reach 1 and the loop might not end.
  if (!(frameTime > 0)) {
    steps.push_back(target);
    return steps;
  }
  // Doubles keep every int exact, so the walk ends on the target once t reaches 1.
  double t = 0;
  long long s = strength;
  while (target < s) {
    t = std::min(1.0, t + 2.0 * static_cast<double>(frameTime));
    long long value = static_cast<long long>(std::trunc(static_cast<double>(s) + (target - s) * t));
    // One point above the target counts as arrived, which spares extra frames for the last point.
    if (value - target < 2) value = target;
    s = value;
    steps.push_back(static_cast<int>(s));
  }
  return steps;
}

// Gives the amount to take away, not what is left. The division comes first and drops the
// remainder, so the hero keeps it: 10 divided by 3 takes 2 * 3 = 6 and leaves 4. A divisor of 1
// takes nothing.
int DivideDecrease(int strength, int d) {
  if (d == 0) return 0;
  return Clamp((static_cast<long long>(d) - 1) * (static_cast<long long>(strength) / d));
}

// The product of two ints fits in 64 bits, so it is exact before it is clamped: 2000000000 times 2
// ends at 2147483647.
int MultiplyStrength(int strength, int k) { return Clamp(static_cast<long long>(strength) * k); }

// ---- Walls and falls ------------------------------------------------------------------------------

bool IsChoosable(const GridModel& model, int wall) {
  if (model.outcome != BattleOutcome::Playing) return false;
  if (wall < 0 || wall >= static_cast<int>(model.walls.size())) return false;
  const GridWall& w = model.walls[static_cast<size_t>(wall)];
  // All three flags are needed: OpenCell sets canBeChosen on edges too, and walls beside blocked
  // cells are not marked as edges.
  return w.present && !w.isEdge && w.canBeChosen;
}

std::vector<int> ChoosableWalls(const GridModel& model) {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(model.walls.size()); ++i)
    if (IsChoosable(model, i)) out.push_back(i);
  return out;
}

std::optional<FallLanding> FallTarget(const GridModel& model, int cell) {
  if (!model.InGrid(cell)) return std::nullopt;
  const GridCell& c = CellAt(model, cell);
  // Looks from the row below, so the cell's own floor need not be gone yet. If row 2 has lost its
  // floor and row 1 has not, a fall from row 3 ends in row 1, two rows down. The bottom row has
  // nothing under it and gives no landing.
  for (int row = c.row - 1; row >= 0; --row) {
    const int below = model.CellIndex(c.column, row);
    if (CellAt(model, below).downWall >= 0) return FallLanding{below, c.row - row};
  }
  return std::nullopt;
}

BreakResult ApplyBreak(GridModel& model, int wallIndex) {
  BreakResult r;
  r.wallIndex = wallIndex;
  // A refused wall returns before anything in the model changes, with accepted left unset.
  if (!IsChoosable(model, wallIndex)) return r;
  r.accepted = true;
  const GridWall w = model.walls[static_cast<size_t>(wallIndex)];
  for (int f : {w.belowCell, w.aboveCell}) {
    if (f < 0) continue;
    // Has to be noted before OpenCell sets isOpen, or no cell would ever be reported as newly
    // opened.
    if (!CellAt(model, f).isOpen) r.openedCells.push_back(f);
    OpenCell(model, f);
  }
  if (w.wallType == WALLTYPE::X)
    BreakX(model, w, r);
  else
    BreakY(model, w, r);
  // Comes last because OpenCell has just marked this same wall choosable again; removing it clears
  // that mark along with the links.
  RemoveWall(model, wallIndex);
  return r;
}

BreakResult BreakWall(const GridModel& model, int wallIndex) {
  GridModel m = model;
  BreakResult r = ApplyBreak(m, wallIndex);
  r.model = std::move(m);
  return r;
}

// ---- Encounters -----------------------------------------------------------------------------------

MeetResult Meet(const GridOccupant& o, int s, OfferChoice choice) {
  MeetResult r;
  r.strengthAfter = s;
  switch (o.kind) {
    case OppositeType::STICK:
    case OppositeType::MONSTER:
      // Beating an opponent adds its strength, while the obstacle below costs its own: a hero of
      // 10 leaves a beaten opponent of 4 with 14, and a beaten obstacle of 4 with 6. On a loss the
      // strength stays as it was.
      if (HeroIsStronger(s, o.strength))
        r.strengthAfter = AddStrength(s, o.strength);
      else
        r.outcome = BattleOutcome::Lost;
      break;
    case OppositeType::OBSTACLE:
      if (HeroIsStronger(s, o.strength)) {
        r.countDown = o.strength;
        r.strengthAfter = AfterCountDown(s, o.strength);
      } else {
        r.outcome = BattleOutcome::Lost;
      }
      break;
    case OppositeType::DIV_OBS:
      r.countDown = DivideDecrease(s, o.strength);
      r.strengthAfter = AfterCountDown(s, r.countDown);
      break;
    case OppositeType::WEAPON:
      r.strengthAfter = AddStrength(s, o.strength);
      break;
    case OppositeType::WEAPON_AD:
      if (choice == OfferChoice::Accept) r.strengthAfter = AddStrength(s, o.strength);
      break;
    case OppositeType::ITEM:
      r.strengthAfter = MultiplyStrength(s, o.strength);
      break;
    case OppositeType::STICK_SKIN:  // trying or owning the skin changes the look, never the strength
    case OppositeType::DIAMOND:
      break;
    case OppositeType::GIRL:
      // Ends the battle at once, even with counted opponents still standing; the treasure does the
      // same.
      r.outcome = BattleOutcome::Won;
      r.winKind = WinKind::WinLevelGirl;
      break;
    case OppositeType::TREASURE:
      r.outcome = BattleOutcome::Won;
      r.winKind = WinKind::WinLevel;
      break;
    default:
      r.met = false;  // never placed
      break;
  }
  return r;
}

EncounterResult ApplyEncounter(GridModel& model, int cell, OfferChoice choice) {
  EncounterResult r;
  if (model.outcome != BattleOutcome::Playing || !model.HasOccupant(cell)) return r;
  // A copy, because Remove empties the cell while the fields are still to be read.
  const GridOccupant o = *CellAt(model, cell).occupant;
  const int s = model.heroStrength;
  const MeetResult meet = Meet(o, s, choice);
  if (!meet.met) return r;
  r.happened = true;
  r.event.kind = OppositeTypeName(o.kind);
  r.event.cell = cell;
  r.event.strengthBefore = s;
  r.event.occupantStrength = o.strength;
  r.event.strengthAfter = meet.strengthAfter;
  r.event.countDown = CountDownSteps(s, meet.countDown);
  r.event.heroDies = meet.outcome == BattleOutcome::Lost;
  r.outcome = meet.outcome;
  r.winKind = meet.winKind;
  const bool offer = o.kind == OppositeType::WEAPON_AD || o.kind == OppositeType::STICK_SKIN;
  r.offerMade = offer;
  // Both flags get the same value. A declined offer changes no strength and equips nothing, but
  // its occupant is still removed below.
  r.offerAccepted = r.needsAd = offer && choice == OfferChoice::Accept;
  if (o.kind == OppositeType::WEAPON || (o.kind == OppositeType::WEAPON_AD && r.offerAccepted))
    r.weaponEquipped = o.enemyId;
  if (o.kind == OppositeType::STICK_SKIN) r.skinOffered = o.enemyId;
  if (o.kind == OppositeType::DIAMOND) r.diamondClaimed = model.diamondClaimed = true;
  // The hero who dies leaves the occupant standing.
  if (meet.outcome != BattleOutcome::Lost) Remove(model, cell, r);
  model.heroStrength = meet.strengthAfter;
  model.outcome = r.outcome;
  model.winKind = r.winKind;
  // Evaluated after the removal, so the last counted occupant no longer holds the stage back. A
  // win or loss in this encounter rules the stage out.
  r.finalStageNext = r.outcome == BattleOutcome::Playing && IsCleared(model);
  return r;
}

EncounterResult ResolveEncounter(const GridModel& model, int cell, OfferChoice choice) {
  GridModel m = model;
  EncounterResult r = ApplyEncounter(m, cell, choice);
  r.model = std::move(m);
  return r;
}

bool IsCleared(const GridModel& model) { return CountedLeft(model) == 0; }

// ---- Final stage ----------------------------------------------------------------------------------

MeetResult FinalStageOutcome(RoofTarget roof, int strength, int bossStrength) {
  MeetResult r;
  r.strengthAfter = strength;
  r.outcome = BattleOutcome::Won;
  r.winKind = roof == RoofTarget::Girl ? WinKind::WinLevelGirl : WinKind::WinLevel;
  // Only the two bosses can turn the preset win into a loss. Beating one adds nothing to the
  // strength, unlike a fight in the grid.
  if ((roof == RoofTarget::Boss || roof == RoofTarget::Rainbow) && !HeroIsStronger(strength, bossStrength)) {
    r.outcome = BattleOutcome::Lost;
    r.winKind = WinKind::None;
  }
  return r;
}

FinalStageResult ApplyFinalStage(GridModel& model) {
  FinalStageResult r;
  // A battle already decided just repeats its result, without target or event. Whether the grid is
  // cleared is not tested here; ApplyStep asks finalStageNext first.
  if (model.outcome != BattleOutcome::Playing) {
    r.outcome = model.outcome;
    r.winKind = model.winKind;
    return r;
  }
  r.target = model.roof;
  const int s = model.heroStrength;
  const MeetResult end = FinalStageOutcome(model.roof, s, model.bossStrength);
  r.outcome = end.outcome;
  r.winKind = end.winKind;
  // Nothing on the roof: the goal is met at once. For a treasure or girl goal that is the target
  // that stood in the start cell and was removed with it. The roof diamond is climbed to and claimed
  // like the roof treasure.
  static constexpr const char* kRoofKind[] = {nullptr, "BOSS", "RAINBOW", "TREASURE", "GIRL", "DIAMOND"};
  // The table is indexed by RoofTarget, so its entries must keep that enumeration's order. The
  // null for None means a win without an event.
  if (const char* kind = kRoofKind[static_cast<int>(model.roof)]) {
    RuleEvent e;
    e.kind = kind;
    e.onRoof = true;
    e.strengthBefore = e.strengthAfter = s;
    const bool boss = model.roof == RoofTarget::Boss || model.roof == RoofTarget::Rainbow;
    e.occupantStrength = boss ? model.bossStrength : 0;
    e.heroDies = end.outcome == BattleOutcome::Lost;
    r.event = e;
  }
  model.outcome = r.outcome;
  model.winKind = r.winKind;
  return r;
}

FinalStageResult FinalStage(const GridModel& model) {
  GridModel m = model;
  FinalStageResult r = ApplyFinalStage(m);
  r.model = std::move(m);
  return r;
}

// ---- One tap --------------------------------------------------------------------------------------

StepResult ApplyStep(GridModel& model, int wallIndex, OfferChoice choice) {
  StepResult r;
  r.breakResult = ApplyBreak(model, wallIndex);
  r.accepted = r.breakResult.accepted;
  r.outcome = model.outcome;
  // A break that meets nobody ends the step here, so the final stage can only follow an encounter.
  if (!r.accepted || r.breakResult.metCell < 0) return r;
  r.encounter = ApplyEncounter(model, r.breakResult.metCell, choice);
  if (r.encounter->happened) r.events.push_back(r.encounter->event);
  if (r.encounter->finalStageNext) {
    r.finalStage = ApplyFinalStage(model);
    if (r.finalStage->event) r.events.push_back(*r.finalStage->event);
  }
  // Read again, since the encounter and the final stage may both have changed it after the first
  // reading.
  r.outcome = model.outcome;
  return r;
}

StepResult Step(const GridModel& model, int wallIndex, OfferChoice choice) {
  GridModel m = model;
  StepResult r = ApplyStep(m, wallIndex, choice);
  r.model = std::move(m);
  return r;
}

}  // namespace tb
