/*
 * Checks that authored levels can be won by solving them, and collects readable reasons when they
 * cannot. The directory check turns the weapon and body-skin catalogues into id limits, then takes
 * each listed level as far as it gets through parsing, grid building, the solver and an optional
 * random-play estimate. Problems with one level go into its own report and problems with shared
 * files into the overall one, so a bad level does not stop the rest. An empty error list is what
 * marks a level as good.
 */
#include "tools/levels/LevelCheck.h"

#include <fmt/format.h>

#include <filesystem>
#include <random>
#include <set>

#include "game/content/Assets.h"

namespace tb {

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).lexically_normal().generic_string();
}

const char* Why(SolveStatus s) {
  switch (s) {
    case SolveStatus::NoWin:
      return "unwinnable: every tap sequence loses or gets stuck";
    case SolveStatus::TooLarge:
      return "too large: more cells or states than the solver searches";
    case SolveStatus::Ended:
      return "the battle is over before the first tap";
    default:
      return "solved";
  }
}

}  // namespace

std::string LevelReport::Line() const {
  std::string head = fmt::format("{} {:03} {}: ", list, index, file);
  if (!ok()) {
    std::string out = head + "FAIL";
    const char* sep = ": ";
    // The loop works on copies, so the stored messages keep their file name. The prefix is cut
    // only when no space comes before ".json: ", which leaves alone a message that mentions a file
    // mid-sentence. The 7 is the length of ".json: ".
    for (std::string e : errors) {
      // The loader names the file in front of every message; the line already does.
      if (const size_t at = e.find(".json: "); at != std::string::npos && e.find(' ') > at) e.erase(0, at + 7);
      // The first reason follows a colon and later ones a semicolon, giving "FAIL: a; b".
      out += sep + e;
      sep = "; ";
    }
    return out;
  }
  std::string out = head + fmt::format("ok, shortest win {} taps, winning first taps {} of {}", shortest,
                                       winningFirstTaps, firstTaps);
  // A negative share means it was not measured, so a true 0 is still printed. A share of 0.125
  // reads 12.5%.
  if (randomWinShare >= 0) out += fmt::format(", random taps win {:.1f}%", randomWinShare * 100);
  return out;
}

int LevelCheckReport::Failing() const {
  int n = 0;
  for (const LevelReport& r : levels) n += r.ok() ? 0 : 1;
  return n;
}

LevelLimits LevelLimitsFor(const std::string& assetsDir, std::vector<std::string>& errors) {
  // Starts from the game's built-in limits. A catalogue that cannot be read or parsed adds its
  // errors and leaves the built-in count in place, so levels can still be checked.
  LevelLimits limits = kGameLevelLimits;
  const std::string weaponsFile = Join(assetsDir, "weapons/weapons.json");
  if (auto text = ContentLoader::ReadText(weaponsFile, errors))
    if (auto w = ContentLoader::ParseWeapons(*text, weaponsFile, errors))
      limits.weaponCount = static_cast<int>(w->allWeapons.size());
  const std::string bodyFile = Join(assetsDir, "skins/body.json");
  if (auto text = ContentLoader::ReadText(bodyFile, errors))
    if (auto b = ContentLoader::ParseSkinList(*text, bodyFile, SkinType::Body, errors))
      limits.bodySkinCount = static_cast<int>(b->skinDatas.size());
  return limits;
}

void CheckLevel(LevelReport& r, const LevelCheckOptions& options) {
  if (!r.level) return;
  const ChallengeLevelScriptable& l = *r.level;
  // The game leaves a cell with an unknown kind empty; in authored data it is a slip.
  for (size_t k = 0; k < l.allEnemies.size(); ++k)
    if (static_cast<int>(l.allEnemies[k].oppositeType) > static_cast<int>(OppositeType::STICK_SKIN))
      r.errors.push_back(
          fmt::format("/allEnemies/{}/oppositeType: unknown kind {} (0 to 12; KEY 8 or DOOR 9 leave a "
                      "cell empty)",
                      k, static_cast<int>(l.allEnemies[k].oppositeType)));
  // Errors already in the report, from the caller or the kind check above, end the work before a
  // model is built.
  if (!r.errors.empty()) return;
  std::string error;
  auto model = BuildGridModel(l, {}, &error);
  if (!model) {
    r.errors.push_back("cannot be built: " + error);
    return;
  }
  const SolveResult solved = Solve(*model, options.solver);
  r.status = solved.status;
  r.firstTaps = solved.firstTaps;
  r.winningFirstTaps = solved.winningFirstTaps;
  // The tap counts are stored before this test, so a failed level still carries them. The shortest
  // line and random share keep their defaults.
  if (solved.status != SolveStatus::Solved) {
    r.errors.push_back(Why(solved.status));
    return;
  }
  r.shortest = static_cast<int>(solved.line.size());

  // A main-game level is played again after its diamond was taken: that cell is then blocked.
  bool hasDiamond = false;
  // Bounded by both the grid area and the list length, because the two may differ. Entries beyond
  // the grid are not looked at.
  for (int k = 0; k < l.xNumFloor * l.yNumFloor && k < static_cast<int>(l.allEnemies.size()); ++k)
    hasDiamond = hasDiamond || l.allEnemies[static_cast<size_t>(k)].oppositeType == OppositeType::DIAMOND;
  // A failed replay adds an error but leaves status and shortest as the first solve set them.
  if (hasDiamond && r.list == "main") {
    GridModelInputs claimed;
    claimed.diamondAlreadyClaimed = true;
    auto replay = BuildGridModel(l, claimed, &error);
    const SolveResult again = replay ? Solve(*replay, options.solver) : SolveResult{};
    if (!replay || again.status != SolveStatus::Solved)
      r.errors.push_back(std::string("once its diamond is claimed the level is ") + Why(again.status));
  }
  if (options.randomSamples > 0) r.randomWinShare = RandomWinShare(*model, options.randomSamples, options.seed);
}

LevelReport CheckLevelFile(const std::string& path, const LevelLimits& limits, const LevelCheckOptions& options,
                           const std::string& list) {
  LevelReport r;
  r.file = path;
  r.list = list;  // the claimed-diamond replay is checked for the main list only
  auto text = ContentLoader::ReadText(path, r.errors);
  if (!text) return r;
  // The level stays in the report after checking, so a caller can use it without parsing again.
  r.level = ContentLoader::ParseLevel(*text, path, limits, r.errors);
  if (r.level) CheckLevel(r, options);
  return r;
}

LevelCheckReport CheckLevelDir(const std::string& assetsDir, const LevelCheckOptions& options) {
  LevelCheckReport report;
  const LevelLimits limits = LevelLimitsFor(assetsDir, report.errors);
  for (const char* mode : {"main", "challenge"}) {
    const std::string dir = Join(assetsDir, std::string("levels/") + mode);
    const std::string listFile = Join(dir, "list.json");
    auto text = ContentLoader::ReadText(listFile, report.errors);
    if (!text) continue;
    auto names = ContentLoader::ParseLevelList(*text, listFile, report.errors);
    if (!names) continue;
    // Counts from 0 in each list and moves on for failing levels too, so an index is the position
    // in the list file.
    int index = 0;
    for (const std::string& name : *names) {
      LevelReport r = CheckLevelFile(Join(dir, name), limits, options, mode);
      r.index = index++;
      // Loading needed the full path; the report shows the shorter name from the list.
      r.file = name;
      report.levels.push_back(std::move(r));
    }
    (std::string(mode) == "main" ? report.mainCount : report.challengeCount) = index;
  }

  const std::string rewardsFile = Join(assetsDir, "levels/challenge/rewards.json");
  if (auto text = ContentLoader::ReadText(rewardsFile, report.errors)) {
    if (auto table = ContentLoader::ParseRewards(*text, rewardsFile, report.errors)) {
      // Repeated rows collapse in the set, and rows past the last level are ignored. With 3
      // challenge levels, rows 0, 1 and 2 must exist. An unread challenge list leaves the count at
      // 0, so no row is asked for.
      std::set<int> rows;
      for (const ChallengeRewardData& d : table->allCHallengeRewards) rows.insert(d.challengeLevel);
      for (int i = 0; i < report.challengeCount; ++i)
        if (!rows.count(i))
          report.errors.push_back(rewardsFile + ": /allCHallengeRewards: no row for challenge level " +
                                  std::to_string(i));
    }
  }
  return report;
}

double RandomWinShare(const GridModel& start, int samples, uint64_t seed) {
  if (samples <= 0) return 0;
  // One generator runs through all samples, so the same seed repeats the whole estimate with the
  // same standard library.
  std::mt19937_64 rng(seed);
  int wins = 0;
  for (int s = 0; s < samples; ++s) {
    GridModel m = start;
    while (m.outcome == BattleOutcome::Playing) {
      const std::vector<int> walls = ChoosableWalls(m);
      if (walls.empty()) break;
      const int wall = walls[std::uniform_int_distribution<size_t>(0, walls.size() - 1)(rng)];
      const OfferChoice choice = (rng() & 1) ? OfferChoice::Accept : OfferChoice::Decline;
      // A refused step ends the game, since the loop could otherwise go on without progress. A
      // game left unfinished counts as not won.
      if (!ApplyStep(m, wall, choice).accepted) break;
    }
    wins += m.outcome == BattleOutcome::Won ? 1 : 0;
  }
  return static_cast<double>(wins) / samples;
}

}  // namespace tb
