/*
 * Adds the levels subcommand with its check, solve and render actions, and runs the chosen one.
 * Parsing reduces the command line to an action name and a list of strings, whose positions each
 * action reads back. Checking walks a whole content folder, while the other two actions take a
 * single level file, parse it against limits derived from the assets folder and then solve or draw
 * it. Results go mostly to standard output, and the exit status tells a script how it went.
 */
#include "app/LevelsTool.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "game/castle/CastleLayout.h"
#include "game/content/Assets.h"
#include "tools/levels/LevelCheck.h"
#include "tools/levels/LevelPicture.h"

namespace tb {

LevelsCommand AddLevelsCommand(CLI::App& app) {
  LevelsCommand c;
  // The three actions share this block, and solve and render even bind the same file field; that
  // works because one run uses one action. The shared pointer keeps the bound fields in place when
  // the command is returned.
  auto v = c.values;
  c.levels = app.add_subcommand("levels", "Level designer's tools: check, solve and draw level files");
  // With exactly one nested action demanded, a bare "levels" is refused while parsing, so the
  // action is set by the time RunLevels dispatches on it.
  c.levels->require_subcommand(1);
  c.check = c.levels->add_subcommand("check", "Validate and solve every level of the main-game and challenge lists");
  c.check->add_option("DIR", v->dir, "Content folder (default: the shipped assets)")->check(CLI::ExistingDirectory);
  c.check->add_option("--samples", v->samples, "Random tap sequences played per level (0: none)")
      ->check(CLI::Range(0, 1000000));
  c.solve = c.levels->add_subcommand("solve", "Print a winning tap sequence of a level file");
  c.solve->add_option("FILE", v->file)->required()->check(CLI::ExistingFile);
  c.render = c.levels->add_subcommand("render", "Draw a level file as a PNG picture");
  c.render->add_option("FILE", v->file)->required()->check(CLI::ExistingFile);
  c.render->add_option("OUT", v->out, "PNG file to write")->required();
  return c;
}

void ReadLevelsCommand(const LevelsCommand& c, Options& o) {
  if (!c.levels->parsed()) return;
  o.command = "levels";
  if (c.check->parsed()) o.action = "check", o.args = {c.values->dir, std::to_string(c.values->samples)};
  if (c.solve->parsed()) o.action = "solve", o.args = {c.values->file};
  if (c.render->parsed()) o.action = "render", o.args = {c.values->file, c.values->out};
}

namespace {

std::string AssetsFor(const Options& o) { return o.assets.empty() ? AssetsDir() : o.assets; }

int Check(const Options& o) {
  // A folder named on the command line comes first, then the assets option, then the default
  // assets folder.
  const std::string dir = o.args[0].empty() ? AssetsFor(o) : o.args[0];
  LevelCheckOptions options;
  options.randomSamples = std::stoi(o.args[1]);
  const LevelCheckReport report = CheckLevelDir(dir, options);
  for (const LevelReport& r : report.levels) std::cout << r.Line() << "\n";
  for (const std::string& e : report.errors) std::cout << "FAIL " << e << "\n";
  // The failing total adds errors tied to no single level to the failing levels: 2 failing levels
  // and 1 such error print as 3. Castle faults are found later and affect only the exit status.
  std::cout << fmt::format("{} main levels, {} challenge levels, {} failing\n", report.mainCount, report.challengeCount,
                           report.Failing() + static_cast<int>(report.errors.size()));
  // The castles are authored content too (a folder of levels alone has none).
  int castleFaults = 0;
  const bool hasCastles = std::filesystem::is_directory(std::filesystem::path(dir) / "castles");
  for (const CastleCheckLine& c : hasCastles ? CheckCastleDir(dir) : std::vector<CastleCheckLine>{}) {
    if (c.errors.empty()) std::cout << fmt::format("ok   {}: {}\n", c.file, c.summary);
    for (const std::string& e : c.errors) std::cout << "FAIL " << e << "\n";
    castleFaults += static_cast<int>(c.errors.size());
  }
  return report.ok() && castleFaults == 0 ? 0 : 1;
}

// The level as a report: parse errors are the reasons it cannot be used.
std::optional<LevelReport> Read(const Options& o, const std::string& file, bool solve) {
  std::vector<std::string> errors;
  const LevelLimits limits = LevelLimitsFor(AssetsFor(o), errors);
  for (const std::string& e : errors) std::cerr << e << "\n";
  LevelCheckOptions options;
  options.randomSamples = 0;
  LevelReport r;
  r.file = file;
  if (auto text = ContentLoader::ReadText(file, r.errors))
    r.level = ContentLoader::ParseLevel(*text, file, limits, r.errors);
  if (r.level && solve) CheckLevel(r, options);
  // The optional is always filled. A file that could not be read or parsed shows as an empty level
  // inside the report, with the reasons in its errors, so callers test the level and not the
  // optional.
  return r;
}

// Status 2 means the level could not be parsed or built, 1 that the solver found no win or gave
// up, and 0 that a winning line was printed.
int Solve(const Options& o) {
  std::vector<std::string> errors;
  const LevelLimits limits = LevelLimitsFor(AssetsFor(o), errors);
  for (const std::string& e : errors) std::cerr << e << "\n";
  const std::string& file = o.args[0];
  auto text = ContentLoader::ReadText(file, errors);
  auto level = text ? ContentLoader::ParseLevel(*text, file, limits, errors) : std::nullopt;
  if (!level) {
    for (const std::string& e : errors) std::cout << e << "\n";
    std::cout << file << ": malformed level, not solved\n";
    return 2;
  }
  std::string why;
  auto model = BuildGridModel(*level, {}, &why);
  if (!model) {
    std::cout << file << ": the level cannot be built: " << why << "\n";
    return 2;
  }
  // The qualifier is needed: inside this unnamed namespace the plain name finds the function being
  // defined here first.
  const SolveResult result = tb::Solve(*model);
  std::cout << result.Describe();
  if (result.status != SolveStatus::Solved) {
    std::cout << (result.status == SolveStatus::NoWin ? "no winning tap sequence exists\n"
                                                      : "too large: the level is bigger than the solver searches\n");
    return 1;
  }
  std::string taps = "taps:";
  // A plus marks a tap whose offer is accepted. Walls 3 and 5, with the offer taken on the second,
  // print as "taps: 3 5+".
  for (const SolutionTap& t : result.line)
    taps += fmt::format(" {}{}", t.wallIndex, t.choice == OfferChoice::Accept ? "+" : "");
  std::cout << taps << "\n";
  // Played again as a main-game level after its diamond was taken, that cell is blocked.
  bool hasDiamond = false;
  for (const ChallengeEnemyData& e : level->allEnemies)
    hasDiamond = hasDiamond || e.oppositeType == OppositeType::DIAMOND;
  // This second solve only adds a warning; the level has already been solved as new, so the status
  // stays 0.
  if (hasDiamond) {
    GridModelInputs claimed;
    claimed.diamondAlreadyClaimed = true;
    auto again = BuildGridModel(*level, claimed, &why);
    // When the replay grid cannot be built, the default result is just a placeholder: the test
    // below looks at the grid first, and the message then gives the build error instead of a
    // solver status.
    const SolveResult replay = again ? tb::Solve(*again) : SolveResult{};
    if (!again || replay.status != SolveStatus::Solved)
      std::cout << "warning: once its diamond is claimed, a replay of this level walls the hero in"
                << (again ? (replay.status == SolveStatus::NoWin ? " (no winning tap sequence)" : " (no answer)")
                          : ": " + why)
                << "\n";
  }
  return 0;
}

int Render(const Options& o) {
  auto r = Read(o, o.args[0], true);
  if (!r->level) {
    for (const std::string& e : r->errors) std::cout << e << "\n";
    std::cout << o.args[0] << ": malformed level, not drawn\n";
    return 2;
  }
  LevelPictureInfo info;
  std::string error;
  // An unwinnable level is still drawn, with its first error as the caption, so a report that is
  // not ok must carry at least one error here.
  std::string caption = r->ok() ? fmt::format("shortest win {} taps, {} of {} first taps win", r->shortest,
                                              r->winningFirstTaps, r->firstTaps)
                                : "cannot be won: " + r->errors.front();
  if (!RenderLevelPicture(*r->level, AssetsFor(o), std::filesystem::path(o.args[0]).filename().string(), caption,
                          o.args[1], &info, &error)) {
    std::cout << "cannot draw the level: " << error << "\n";
    return 1;
  }
  std::cout << fmt::format("wrote {} ({} x {}), start cell at x {} y {} size {} x {}\n", o.args[1], info.width,
                           info.height, info.startCell.x, info.startCell.y, info.startCell.w, info.startCell.h);
  return 0;
}

}  // namespace

int RunLevels(const Options& o) {
  if (o.action == "check") return Check(o);
  if (o.action == "solve") return Solve(o);
  if (o.action == "render") return Render(o);
  std::cerr << "levels: unknown action '" << o.action << "'\n";
  return 2;
}

}  // namespace tb
