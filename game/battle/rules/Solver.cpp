#include "game/battle/rules/Solver.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

namespace tb {

namespace {

// What a tap can change: the walls standing, the cells open, the occupants left, the hero. Everything
// else (geometry, occupant numbers, blocked cells) stays as in the level's first model.
class StatePacker {
 public:
  explicit StatePacker(const GridModel& base) : base_(base) {}

  std::string Pack(const GridModel& m) const {
    const size_t W = m.walls.size(), N = m.cells.size();
    std::string key(8 + (W + N + N + 7) / 8, '\0');
    const int32_t head[2] = {m.heroCell, m.heroStrength};
    std::memcpy(key.data(), head, sizeof head);
    size_t bit = 0;
    auto put = [&](bool v) {
      if (v) key[8 + bit / 8] = static_cast<char>(key[8 + bit / 8] | (1 << (bit % 8)));
      ++bit;
    };
    for (const GridWall& w : m.walls) put(w.present);
    for (const GridCell& c : m.cells) put(c.isOpen);
    for (const GridCell& c : m.cells) put(c.occupant.has_value());
    return key;
  }

  void Unpack(const std::string& key, GridModel& m) const {
    m = base_;
    int32_t head[2];
    std::memcpy(head, key.data(), sizeof head);
    m.heroCell = head[0];
    m.heroStrength = head[1];
    size_t bit = 0;
    auto get = [&]() {
      const bool v = (key[8 + bit / 8] >> (bit % 8)) & 1;
      ++bit;
      return v;
    };
    for (GridWall& w : m.walls) w.present = get();
    for (GridCell& c : m.cells) c.isOpen = get();
    for (GridCell& c : m.cells)
      if (!get()) c.occupant.reset();
    for (GridCell& c : m.cells)
      for (int* side : {&c.downWall, &c.leftWall, &c.upWall, &c.rightWall})
        if (*side >= 0 && !m.walls[static_cast<size_t>(*side)].present) *side = -1;
    // A standing wall is choosable once a cell beside it was opened, unless it touches a blocked cell.
    for (GridWall& w : m.walls) {
      bool open = false, blocked = false;
      for (int f : {w.belowCell, w.aboveCell}) {
        if (f < 0) continue;
        open = open || m.cells[static_cast<size_t>(f)].isOpen;
        blocked = blocked || m.cells[static_cast<size_t>(f)].isBlocked;
      }
      w.canBeChosen = w.present && open && !blocked;
    }
  }

 private:
  const GridModel& base_;
};

bool IsIdle(const StepResult& r) {
  return r.breakResult.openedCells.empty() && r.breakResult.metCell < 0 &&
         r.breakResult.hero.kind == HeroMoveKind::None;
}

// Calls f(child, wall, choice, result) for every tap worth trying from m.
template <class F>
void ForEachChild(const GridModel& m, const SolverOptions& opt, F&& f) {
  for (int w : ChoosableWalls(m)) {
    GridModel child = m;
    const StepResult r = ApplyStep(child, w, OfferChoice::Decline);
    if (!opt.allowIdleTaps && IsIdle(r)) continue;
    const bool adWeapon = r.breakResult.met && r.breakResult.met->kind == OppositeType::WEAPON_AD;
    f(child, w, OfferChoice::Decline, r);
    if (adWeapon) {
      GridModel accepted = m;
      const StepResult ra = ApplyStep(accepted, w, OfferChoice::Accept);
      f(accepted, w, OfferChoice::Accept, ra);
    }
  }
}

struct Node {
  std::string key;
  int parent = -1;
  int wall = -1;
  OfferChoice choice = OfferChoice::Decline;
  int ads = 0;
  int depth = 0;
};

struct Win {
  int parent = -1;
  int wall = -1;
  OfferChoice choice = OfferChoice::Decline;
  int ads = 0;
};

class WallSearch {
 public:
  WallSearch(const GridModel& base, const SolverOptions& opt) : base_(base), opt_(opt), packer_(base) {
    // Each state is kept as its key in the node list and in the index or memo, with their overheads.
    const std::size_t perState = 3 * (packer_.Pack(base_).size() + 64);
    opt_.maxStates = std::max<std::size_t>(1, std::min(opt_.maxStates, opt_.maxMemory / perState));
  }

  // Layered breadth-first search: the first layer holding a win gives the shortest line; within it the
  // fewest advertisements win.
  SolveStatus Shortest(std::vector<std::pair<int, OfferChoice>>& taps) {
    std::vector<Node> nodes;
    std::unordered_map<std::string, int> index;
    nodes.push_back({packer_.Pack(base_), -1, -1, OfferChoice::Decline, 0, 0});
    index.emplace(nodes[0].key, 0);
    std::vector<int> layer{0};
    GridModel m;
    bool capped = false;
    for (int depth = 0; !layer.empty(); ++depth) {
      std::optional<Win> win;
      std::vector<int> next;
      for (int idx : layer) {
        packer_.Unpack(nodes[static_cast<size_t>(idx)].key, m);
        const int baseAds = nodes[static_cast<size_t>(idx)].ads;
        ForEachChild(m, opt_, [&](const GridModel& child, int wall, OfferChoice choice, const StepResult& r) {
          const int ads = baseAds + (choice == OfferChoice::Accept ? 1 : 0);
          if (r.outcome == BattleOutcome::Won) {
            if (!win || ads < win->ads) win = Win{idx, wall, choice, ads};
            return;
          }
          if (r.outcome == BattleOutcome::Lost || capped) return;
          std::string key = packer_.Pack(child);
          auto it = index.find(key);
          if (it != index.end()) {
            Node& n = nodes[static_cast<size_t>(it->second)];
            if (n.depth == depth + 1 && ads < n.ads) {
              n.parent = idx;
              n.wall = wall;
              n.choice = choice;
              n.ads = ads;
            }
            return;
          }
          if (nodes.size() >= opt_.maxStates) {
            capped = true;
            return;
          }
          index.emplace(key, static_cast<int>(nodes.size()));
          next.push_back(static_cast<int>(nodes.size()));
          nodes.push_back({std::move(key), idx, wall, choice, ads, depth + 1});
        });
        if (capped && !win) break;
      }
      states += nodes.size() - statesCounted_;
      statesCounted_ = nodes.size();
      if (win) {
        taps.clear();
        taps.emplace_back(win->wall, win->choice);
        for (int n = win->parent; n > 0; n = nodes[static_cast<size_t>(n)].parent)
          taps.emplace_back(nodes[static_cast<size_t>(n)].wall, nodes[static_cast<size_t>(n)].choice);
        std::reverse(taps.begin(), taps.end());
        return SolveStatus::Solved;
      }
      if (capped) return SolveStatus::TooLarge;
      layer = std::move(next);
    }
    return SolveStatus::NoWin;
  }

  // 1: a win can be reached; 0: it cannot; -1: the cap cut the search short. Each tap takes a wall
  // away, so the states form no cycle and a memo of answers is exact.
  int Winnable(const std::string& key) {
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second ? 1 : 0;
    if (memo_.size() >= opt_.maxStates) return -1;
    GridModel m;
    packer_.Unpack(key, m);
    bool won = false;
    std::vector<std::string> children;
    ForEachChild(m, opt_, [&](const GridModel& child, int, OfferChoice, const StepResult& r) {
      if (r.outcome == BattleOutcome::Won) won = true;
      if (won || r.outcome != BattleOutcome::Playing) return;
      children.push_back(packer_.Pack(child));
    });
    if (!won) {
      for (const std::string& c : children) {
        const int sub = Winnable(c);
        if (sub < 0) return -1;
        if (sub == 1) {
          won = true;
          break;
        }
      }
    }
    memo_.emplace(key, won);
    ++states;
    return won ? 1 : 0;
  }

  // Whether breaking `wall` first can still lead to a win: 1, 0, or -1 when the cap cut it short.
  int FirstTapWins(int wall) {
    int result = 0;
    for (OfferChoice choice : {OfferChoice::Decline, OfferChoice::Accept}) {
      GridModel child = base_;
      const StepResult r = ApplyStep(child, wall, choice);
      if (r.outcome == BattleOutcome::Won) return 1;
      if (r.outcome == BattleOutcome::Playing) {
        const int sub = Winnable(packer_.Pack(child));
        if (sub == 1) return 1;
        if (sub < 0) result = -1;
      }
      const bool adWeapon = r.breakResult.met && r.breakResult.met->kind == OppositeType::WEAPON_AD;
      if (!adWeapon) break;
    }
    return result;
  }

  std::size_t states = 0;

 private:
  const GridModel& base_;
  SolverOptions opt_;
  StatePacker packer_;
  std::unordered_map<std::string, bool> memo_;
  std::size_t statesCounted_ = 0;
};

// Every open cell is empty while the battle runs (the start cell is emptied, and a tap opens only the
// cell whose occupant it meets, or an empty one), so a tap from the open region into a closed cell
// always meets that cell's occupant, whichever wall it breaks and wherever the hero stands; a tap
// between two open cells meets nothing. The state that matters is therefore the open region and the
// hero's strength, which makes this search far smaller than one over walls.
class RegionSearch {
 public:
  static bool Fits(const GridModel& m) {
    if (m.cells.size() > 64) return false;
    for (const GridCell& c : m.cells)
      if (c.isOpen && c.occupant) return false;
    return true;
  }

  RegionSearch(const GridModel& base, const SolverOptions& opt) : base_(base), opt_(opt) {
    const int X = base.columns;
    for (size_t i = 0; i < base.cells.size(); ++i) {
      const GridCell& c = base.cells[i];
      if (c.isOpen) start_.region |= Bit(i);
      if (c.occupant && c.occupant->counted) counted_ |= Bit(i);
      uint64_t nb = 0;
      auto add = [&](int column, int row) {
        if (column < 0 || column >= X || row < 0 || row >= base.rows) return;
        const size_t j = static_cast<size_t>(base.CellIndex(column, row));
        if (!base.cells[j].isBlocked) nb |= Bit(j);
      };
      add(c.column - 1, c.row);
      add(c.column + 1, c.row);
      add(c.column, c.row - 1);
      add(c.column, c.row + 1);
      neighbours_.push_back(c.isBlocked ? 0 : nb);
      if (!c.isBlocked) reachable_ |= Bit(i);
    }
    start_.strength = base.heroStrength;
    for (size_t i = 0; i < base.cells.size(); ++i) {
      const std::optional<GridOccupant>& o = base.cells[i].occupant;
      if (!o) continue;
      occupied_ |= Bit(i);
      switch (o->kind) {
        case OppositeType::STICK:
        case OppositeType::MONSTER:
          if (o->strength >= 0) duel_ |= Bit(i);
          break;
        case OppositeType::ITEM:
          if (o->strength < 1) unsteady_ |= Bit(i);
          break;
        case OppositeType::DIV_OBS:
          if (o->strength != 0 && o->strength != 1) unsteady_ |= Bit(i);
          break;
        case OppositeType::GIRL:
        case OppositeType::TREASURE:
          unsteady_ |= Bit(i);
          targets_ |= Bit(i);
          break;
        default:
          break;
      }
    }
    bossGoal_ = base.roof == RoofTarget::Boss || base.roof == RoofTarget::Rainbow;
  }

  // Iterative deepening on the tap count, then on the advertisements at that count: the first bound
  // that holds a line gives the shortest one. Every counted occupant left needs a tap of its own (and a
  // grid target needs as many as it is cells away), which keeps each round small.
  SolveStatus Shortest(std::vector<std::pair<int, OfferChoice>>& taps) {
    const int winnable = Winnable(start_);
    if (winnable == 0) return SolveStatus::NoWin;
    const int most = std::popcount(~start_.region & reachable_);
    constexpr int kAnyAds = 1 << 20;
    std::vector<std::pair<int, OfferChoice>> cells;
    for (int bound = LowerBound(start_); bound <= most && !capped_; ++bound) {
      cells.clear();
      if (!Deepen(start_, bound, kAnyAds, cells)) continue;
      int ads = 0;
      for (auto& c : cells) ads += c.second == OfferChoice::Accept;
      // Fewer advertisements at the same length, if any.
      std::vector<std::pair<int, OfferChoice>> fewer;
      for (int budget = 0; budget < ads && !capped_; ++budget) {
        fewer.clear();
        if (Deepen(start_, bound, budget, fewer)) {
          cells = fewer;
          break;
        }
      }
      std::reverse(cells.begin(), cells.end());
      if (ToWalls(cells, taps)) return SolveStatus::Solved;
      spdlog::error("Solver: the region line does not replay as a win; searching grid states instead");
      mismatch = true;
      return SolveStatus::NoWin;
    }
    return winnable < 0 || capped_ ? SolveStatus::TooLarge : SolveStatus::NoWin;
  }

  int FirstTapWins(int wall) {
    int cell = -1;
    for (int f : WallFloors(base_, wall))
      if (!base_.cells[static_cast<size_t>(f)].isOpen) cell = f;
    if (cell < 0) return Winnable(start_);  // between two open cells: changes nothing that matters
    int result = 0;
    ForEachChild(
        start_,
        [&](int c, OfferChoice, BattleOutcome outcome, const State& child) {
          if (c != cell || result == 1) return;
          if (outcome == BattleOutcome::Won) {
            result = 1;
          } else if (outcome == BattleOutcome::Playing) {
            const int sub = Winnable(child);
            if (sub == 1 || (sub < 0 && result == 0)) result = sub;
          }
        },
        false);
    return result;
  }

  std::size_t states = 0;
  bool mismatch = false;

 private:
  struct State {
    uint64_t region = 0;
    int strength = 0;
    bool operator==(const State&) const = default;
  };
  struct StateHash {
    size_t operator()(const State& s) const {
      uint64_t h = s.region * 0x9E3779B97F4A7C15ull ^
                   (static_cast<uint64_t>(static_cast<uint32_t>(s.strength)) + 0x632BE59BD9B4E019ull);
      h ^= h >> 31;
      return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
  };
  struct Node {
    State state;
    int parent = -1;
    int cell = -1;
    OfferChoice choice = OfferChoice::Decline;
    int ads = 0;
    int depth = 0;
  };
  struct Win {
    int parent = -1;
    int cell = -1;
    OfferChoice choice = OfferChoice::Decline;
    int ads = 0;
  };

  static uint64_t Bit(size_t i) { return uint64_t{1} << i; }

  // f(cell, choice, outcome, child) for each closed cell next to the region and each answer worth
  // trying there (an ad weapon both ways).
  template <class F>
  void ForEachChild(const State& s, F&& f, bool force = true) const {
    uint64_t frontier = 0;
    for (uint64_t r = s.region; r; r &= r - 1) frontier |= neighbours_[static_cast<size_t>(__builtin_ctzll(r))];
    frontier &= ~s.region;
    if (force) frontier = ForcedDuels(s, frontier);
    for (; frontier; frontier &= frontier - 1) {
      const int cell = __builtin_ctzll(frontier);
      const State opened{s.region | Bit(static_cast<size_t>(cell)), s.strength};
      const std::optional<GridOccupant>& o = base_.cells[static_cast<size_t>(cell)].occupant;
      if (!o) {
        f(cell, OfferChoice::Decline, BattleOutcome::Playing, opened);
        continue;
      }
      for (OfferChoice choice : {OfferChoice::Decline, OfferChoice::Accept}) {
        const MeetResult meet = Meet(*o, s.strength, choice);
        State child{opened.region, meet.strengthAfter};
        BattleOutcome outcome = meet.outcome;
        if (outcome == BattleOutcome::Playing && (counted_ & ~child.region) == 0)
          outcome = FinalStageOutcome(base_.roof, child.strength, base_.bossStrength).outcome;
        f(cell, choice, outcome, child);
        if (o->kind != OppositeType::WEAPON_AD) break;
      }
    }
  }

  // Taps still needed at least: one per counted occupant left (the last kill starts the final stage),
  // or the distance to the nearest grid target when that is shorter.
  int LowerBound(const State& s) const {
    const int counted = std::popcount(counted_ & ~s.region);
    int bound = std::max(counted, 1);
    if (const uint64_t targets = targets_ & ~s.region) {
      uint64_t reach = s.region;
      for (int d = 1; d < bound; ++d) {
        reach = Grow(reach);
        if (reach & targets) return d;
      }
    }
    return bound;
  }

  uint64_t Grow(uint64_t region) const {
    uint64_t out = region;
    for (uint64_t r = region; r; r &= r - 1) out |= neighbours_[static_cast<size_t>(__builtin_ctzll(r))];
    return out;
  }

  // A line from s within the budgets, appended last tap first.
  bool Deepen(const State& s, int tapsLeft, int adsLeft, std::vector<std::pair<int, OfferChoice>>& line) {
    if (LowerBound(s) > tapsLeft || capped_) return false;
    auto it = failed_.find(s);
    if (it != failed_.end() && tapsLeft <= it->second.taps && adsLeft <= it->second.ads) return false;
    if (++states > opt_.maxStates) {
      capped_ = true;
      return false;
    }
    bool found = false;
    ForEachChild(s, [&](int cell, OfferChoice choice, BattleOutcome outcome, const State& child) {
      if (found || capped_ || outcome == BattleOutcome::Lost) return;
      const int ads = adsLeft - (choice == OfferChoice::Accept ? 1 : 0);
      if (ads < 0) return;
      if (outcome == BattleOutcome::Won || (tapsLeft > 1 && Deepen(child, tapsLeft - 1, ads, line))) {
        line.emplace_back(cell, choice);
        found = true;
      }
    });
    if (!found && !capped_) {
      Fail& f = failed_[s];
      if (tapsLeft >= f.taps) f = {tapsLeft, std::max(adsLeft, tapsLeft == f.taps ? f.ads : adsLeft)};
    }
    return found;
  }

  // A counted duel the hero wins now must be fought some time, and fighting it first never leaves him
  // weaker later, as long as every occupant left adds, subtracts or multiplies by at least 1 (a win
  // shifts all later strengths up by at least its gain). No grid target may be left, since a line may
  // end on it before the duel. So some shortest line starts with that duel, and only it needs trying.
  // On a boss level the last counted kill starts the boss duel, and moving that kill forward could
  // start it before later pickups; any other duel can move, so two such duels cover every line.
  // Returns the cells to try, or the whole frontier when the rule does not hold.
  uint64_t ForcedDuels(const State& s, uint64_t frontier) const {
    const uint64_t left = occupied_ & ~s.region;
    if (left & unsteady_) return frontier;
    uint64_t chosen = 0;
    int wanted = bossGoal_ ? 2 : 1;
    for (uint64_t d = frontier & duel_; d && wanted > 0; d &= d - 1) {
      const int cell = __builtin_ctzll(d);
      if (!HeroIsStronger(s.strength, base_.cells[static_cast<size_t>(cell)].occupant->strength)) continue;
      chosen |= Bit(static_cast<size_t>(cell));
      --wanted;
    }
    return wanted == 0 ? chosen : frontier;
  }

  int Winnable(const State& s) {
    auto it = memo_.find(s);
    if (it != memo_.end()) return it->second ? 1 : 0;
    if (memo_.size() >= opt_.maxStates) return -1;
    bool won = false;
    std::vector<State> children;
    ForEachChild(s, [&](int, OfferChoice, BattleOutcome outcome, const State& child) {
      if (outcome == BattleOutcome::Won) won = true;
      if (!won && outcome == BattleOutcome::Playing) children.push_back(child);
    });
    for (size_t i = 0; !won && i < children.size(); ++i) {
      const int sub = Winnable(children[i]);
      if (sub < 0) return -1;
      won = sub == 1;
    }
    memo_.emplace(s, won);
    ++states;
    return won ? 1 : 0;
  }

  // Turns opened cells into taps: the first choosable wall from the open region into each cell.
  bool ToWalls(const std::vector<std::pair<int, OfferChoice>>& cells, std::vector<std::pair<int, OfferChoice>>& taps) {
    GridModel m = base_;
    taps.clear();
    for (auto [cell, choice] : cells) {
      int wall = -1;
      for (int w : ChoosableWalls(m)) {
        const std::vector<int> floors = WallFloors(m, w);
        if (std::find(floors.begin(), floors.end(), cell) != floors.end() &&
            !m.cells[static_cast<size_t>(cell)].isOpen) {
          wall = w;
          break;
        }
      }
      if (wall < 0) return false;
      ApplyStep(m, wall, choice);
      taps.emplace_back(wall, choice);
    }
    return m.outcome == BattleOutcome::Won;
  }

  const GridModel& base_;
  SolverOptions opt_;
  State start_;
  uint64_t counted_ = 0;
  uint64_t occupied_ = 0;
  uint64_t duel_ = 0;       // sticks and monsters that do not take strength away
  uint64_t unsteady_ = 0;   // grid targets and pickups that can shrink a lead
  uint64_t targets_ = 0;    // grid girls and treasures
  uint64_t reachable_ = 0;  // cells that are not blocked
  bool bossGoal_ = false;
  bool capped_ = false;
  struct Fail {
    int taps = -1;
    int ads = -1;
  };
  std::unordered_map<State, Fail, StateHash> failed_;
  std::vector<uint64_t> neighbours_;
  std::unordered_map<State, bool, StateHash> memo_;
};

std::string EventText(const RuleEvent& e) {
  std::string s = fmt::format("{}{} {}", e.onRoof ? "roof " : "", e.kind, e.occupantStrength);
  if (e.strengthAfter != e.strengthBefore || e.heroDies)
    s += fmt::format(" ({} -> {}{})", e.strengthBefore, e.strengthAfter, e.heroDies ? ", dies" : "");
  return s;
}

}  // namespace

const char* SolveStatusName(SolveStatus status) {
  switch (status) {
    case SolveStatus::Solved:
      return "solved";
    case SolveStatus::NoWin:
      return "no winning line";
    case SolveStatus::TooLarge:
      return "too large";
    case SolveStatus::Ended:
      return "battle already over";
  }
  return "unknown";
}

SolveResult Solve(const GridModel& model, const SolverOptions& options) {
  SolveResult result;
  if (model.outcome != BattleOutcome::Playing) {
    result.status = SolveStatus::Ended;
    return result;
  }
  if (model.cells.size() > options.maxCells) {
    result.status = SolveStatus::TooLarge;
    result.firstTaps = static_cast<int>(ChoosableWalls(model).size());
    result.firstTapsExact = false;
    return result;
  }
  std::optional<RegionSearch> region;
  std::optional<WallSearch> walls;
  std::vector<std::pair<int, OfferChoice>> taps;
  if (options.regionSearch && RegionSearch::Fits(model)) {
    region.emplace(model, options);
    result.status = region->Shortest(taps);
    if (region->mismatch) region.reset();
  }
  if (!region) {
    walls.emplace(model, options);
    result.status = walls->Shortest(taps);
  }
  auto firstTapWins = [&](int wall) { return region ? region->FirstTapWins(wall) : walls->FirstTapWins(wall); };

  if (result.status == SolveStatus::Solved) {
    GridModel m = model;
    for (auto [wall, choice] : taps) {
      const StepResult r = ApplyStep(m, wall, choice);
      SolutionTap t;
      t.wallIndex = wall;
      t.openedCells = r.breakResult.openedCells;
      t.choice = choice;
      t.events = r.events;
      t.heroCell = m.heroCell;
      t.heroStrength = m.heroStrength;
      if (choice == OfferChoice::Accept) ++result.adsInLine;
      result.line.push_back(std::move(t));
    }
  }

  const std::vector<int> first = ChoosableWalls(model);
  result.firstTaps = static_cast<int>(first.size());
  if (result.status == SolveStatus::NoWin) {
    result.winningFirstTaps = 0;
  } else if (options.countWinningFirstTaps) {
    for (int wall : first) {
      if (!result.line.empty() && result.line.front().wallIndex == wall) {
        ++result.winningFirstTaps;
        continue;
      }
      const int wins = firstTapWins(wall);
      if (wins == 1) ++result.winningFirstTaps;
      if (wins < 0) result.firstTapsExact = false;
    }
  } else {
    result.firstTapsExact = false;
  }
  result.states = region ? region->states : walls->states;
  return result;
}

GridModelInputs ClaimedDiamondReplay(const ChallengeLevelScriptable& level, GridModelInputs inputs) {
  inputs.claimedDiamondCellOpen = false;
  if (!inputs.diamondAlreadyClaimed) return inputs;
  const int cells = level.xNumFloor * level.yNumFloor;
  const int start = level.xPlayerStart * level.xNumFloor + level.yPlayerStart;
  bool diamond = false;
  for (int k = 0; k < cells && k < static_cast<int>(level.allEnemies.size()); ++k)
    diamond = diamond || (k != start && level.allEnemies[static_cast<size_t>(k)].oppositeType == OppositeType::DIAMOND);
  if (!diamond) return inputs;
  const std::optional<GridModel> blocked = BuildGridModel(level, inputs);
  if (!blocked) return inputs;  // the builder refuses the level either way
  SolverOptions options;
  options.countWinningFirstTaps = false;
  options.maxStates = 50000;  // it runs while the level is built; a level too big to tell stays as authored
  if (Solve(*blocked, options).status == SolveStatus::Solved) return inputs;
  // Open the cell only where that brings a winning line back; a level lost either way stays as authored.
  GridModelInputs open = inputs;
  open.claimedDiamondCellOpen = true;
  const std::optional<GridModel> opened = BuildGridModel(level, open);
  return opened && Solve(*opened, options).status == SolveStatus::Solved ? open : inputs;
}

std::string SolveResult::Describe() const {
  std::string out = SolveStatusName(status);
  if (status == SolveStatus::Solved) {
    out += fmt::format(": {} taps, {} advertisement(s)\n", line.size(), adsInLine);
    for (size_t i = 0; i < line.size(); ++i) {
      const SolutionTap& t = line[i];
      out += fmt::format("  {}. wall {}", i + 1, t.wallIndex);
      for (int c : t.openedCells) out += fmt::format(" opens cell {}", c);
      if (t.choice == OfferChoice::Accept) out += " (accept the offer)";
      for (const RuleEvent& e : t.events) out += ": " + EventText(e);
      out += "\n";
    }
  } else {
    out += "\n";
  }
  if (status != SolveStatus::Ended)
    out +=
        fmt::format("winning first taps: {}{} of {}\n", firstTapsExact ? "" : "at least ", winningFirstTaps, firstTaps);
  out += fmt::format("states: {}\n", states);
  return out;
}

}  // namespace tb
