#include "game/battle/rules/Solver.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include <spdlog/fmt/fmt.h>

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

class Search {
 public:
  Search(const GridModel& base, const SolverOptions& opt) : base_(base), opt_(opt), packer_(base) {}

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

  // Whether breaking `wall` first can still lead to a win (same answers as Winnable).
  int FirstTapWins(int wall) {
    int result = 0;
    GridModel m = base_;
    bool stop = false;
    ForEachChild(m, opt_, [&](const GridModel& child, int w, OfferChoice, const StepResult& r) {
      if (w != wall || stop) return;
      if (r.outcome == BattleOutcome::Won) {
        result = 1;
      } else if (r.outcome == BattleOutcome::Playing) {
        const int sub = Winnable(packer_.Pack(child));
        if (sub == 1) result = 1;
        if (sub < 0 && result == 0) result = -1;
      }
      if (result == 1) stop = true;
    });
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
  Search search(model, options);
  std::vector<std::pair<int, OfferChoice>> taps;
  result.status = search.Shortest(taps);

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
      const int wins = search.FirstTapWins(wall);
      if (wins == 1) ++result.winningFirstTaps;
      if (wins < 0) result.firstTapsExact = false;
    }
  } else {
    result.firstTapsExact = false;
  }
  result.states = search.states;
  return result;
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
