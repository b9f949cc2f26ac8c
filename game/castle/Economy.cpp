/*
 * Plays a run of won levels against the castles' floor prices, reports how the building goes and
 * can plot the result as an image. SimulateEconomy queues the locked floors of each castle, takes
 * LevelReward for every level and spends the coins on one castle at a time, carrying unspent coins
 * and part-paid floors to the next level. Every level adds a timeline entry, while totals per
 * castle gather in report.castles; Lines prints those totals and PlotEconomy draws from both. No
 * random numbers or clock are involved, so equal input gives an equal report.
 */
#include "game/castle/Economy.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"

namespace tb {

// With a multiplier of 3, levels 1 and 2 pay 300 for free; level 3 pays 300 and sets watchedAd if
// ads is on, otherwise 100. watchedAd may be null, and when given it is always written.
int LevelReward(int level, const EconomyOptions& o, bool* watchedAd) {
  if (watchedAd) *watchedAd = false;
  // The first two levels' multiplier is free; later ones cost an advertisement.
  if (level <= 2) return o.multiplier * 100;
  if (o.ads) {
    if (watchedAd) *watchedAd = true;
    return o.multiplier * 100;
  }
  return 100;
}

std::vector<std::string> EconomyReport::Lines() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < castles.size(); ++i) {
    const EconomyCastle& c = castles[i];
    const std::string head =
        c.completeAt ? fmt::format("castle {}: complete at level {}", i + 1, *c.completeAt)
                     : fmt::format("castle {}: not complete ({} of {} floors)", i + 1, c.floorsBuilt, c.floors);
    out.push_back(fmt::format("{}, {} coins spent, {} advertisements watched", head, c.coinsSpent, c.adsWatched));
  }
  return out;
}

EconomyReport SimulateEconomy(const std::vector<CastleTemplate>& castles, const EconomyOptions& options) {
  EconomyReport report;
  report.options = options;
  struct Floor {
    int price = 0, coinAdded = 0;
    bool built = false;
  };
  std::vector<std::vector<Floor>> floors(castles.size());
  for (size_t i = 0; i < castles.size(); ++i) {
    EconomyCastle c;
    const CastleTemplate& t = castles[i];
    // The tutorial floor is built first; the rest in the authored order.
    std::vector<const CastleFloorTemplate*> order;
    const CastleFloorTemplate* tutorial = nullptr;
    // Both indexes are checked before use; one that is out of range leaves tutorial null and the
    // floors in authored order.
    if (t.floorTutorial.tower >= 0 && t.floorTutorial.tower < static_cast<int>(t.castleTowers.size())) {
      const auto& fs = t.castleTowers[static_cast<size_t>(t.floorTutorial.tower)].castleFloors;
      if (t.floorTutorial.floor >= 0 && t.floorTutorial.floor < static_cast<int>(fs.size()))
        tutorial = &fs[static_cast<size_t>(t.floorTutorial.floor)];
    }
    // Only the first castle moves its tutorial floor to the front, and only if that floor still
    // has to be unlocked.
    if (i == 0 && tutorial && !tutorial->isUnlocked) order.push_back(tutorial);
    // Remembered by address, so the loop below doesn't queue the same floor a second time.
    const CastleFloorTemplate* first = order.empty() ? nullptr : order.front();
    for (const CastleTowerTemplate& tower : t.castleTowers)
      for (const CastleFloorTemplate& f : tower.castleFloors)
        if (!f.isUnlocked && &f != first) order.push_back(&f);
    // Floors that start unlocked are not queued, so c.floors counts just those still to be built
    // and can be compared with floorsBuilt.
    for (const CastleFloorTemplate* f : order) floors[i].push_back({f->price, 0, false});
    c.floors = static_cast<int>(floors[i].size());
    report.castles.push_back(c);
  }

  const int count = static_cast<int>(castles.size());
  int coins = 0, building = 0, built = 0, earned = 0;
  for (int level = 1; level <= options.levels; ++level) {
    bool ad = false;
    const int reward = LevelReward(level, options, &ad);
    coins += reward;
    earned += reward;
    // After the last castle is complete, advertisements still count in the report's total but
    // belong to no castle.
    if (ad) {
      ++report.adsWatched;
      if (building < count) ++report.castles[static_cast<size_t>(building)].adsWatched;
    }
    // From the castle's opening on he visits it after every win and builds what he can.
    while (level >= kCastleOpensAtLevel && building < count) {
      EconomyCastle& c = report.castles[static_cast<size_t>(building)];
      for (Floor& f : floors[static_cast<size_t>(building)]) {
        if (f.built) continue;
        // Without ads this floor is passed over and later ones can still be bought, but the castle
        // never completes and the castles after it never start.
        if (f.price <= 0) {
          if (!options.ads) continue;  // an advertisement floor stays locked for him
          ++report.adsWatched;
          ++c.adsWatched;
        } else {
          const int missing = f.price - f.coinAdded;
          // With a price of 500 and 310 coins, 300 are poured in and 10 stay; 100 more at the next
          // level make 110, of which 100 go in. The break ends the visit, so a cheaper floor
          // further on waits for this one.
          if (coins < missing) {
            // Poured in whole 20-coin steps; the rest waits for a later visit.
            const int poured = coins / 20 * 20;
            f.coinAdded += poured;
            coins -= poured;
            c.coinsSpent += poured;
            break;
          }
          // The closing payment is exactly what is missing and needn't be a multiple of 20.
          coins -= missing;
          c.coinsSpent += missing;
          f.coinAdded = f.price;
        }
        f.built = true;
        ++c.floorsBuilt;
        ++built;
      }
      // A complete castle lets the loop go on, so leftover coins reach the next castle at the same
      // level. A castle with nothing to build completes as soon as its turn comes.
      if (c.floorsBuilt < c.floors) break;
      c.completeAt = level;
      ++building;  // the next castle opens; the last one opens nothing
    }
    // Spent is derived as earned minus the coins in hand. The castle index stops at the last
    // castle when all are done and is 0 for an empty list.
    report.timeline.push_back(
        {level, coins, earned, earned - coins, built, std::max(0, std::min(building, count - 1))});
  }
  return report;
}

// Fails only if there is no renderer or the image can't be written, with the reason in error if
// given. A missing font merely leaves the chart without text.
bool PlotEconomy(const EconomyReport& report, const std::string& png, std::string* error) {
  constexpr int kW = 1200, kH = 700, kLeft = 110, kRight = 110, kTop = 90, kBottom = 90;
  auto renderer = Renderer::CreateHeadless(kW, kH);
  if (!renderer) {
    if (error) *error = "no software renderer";
    return false;
  }
  const Color ink = Color::Hex(0x1B2230), grid = Color::Hex(0xDDE6F0), coinColour = Color::Hex(0xF2A91F),
              floorColour = Color::Hex(0x3D6FD6), doneColour = Color::Hex(0x2FA84F), spentColour = Color::Hex(0xE5484D);
  DrawList list;
  list.SetView(PixelView(kH));
  Font* font = Font::Get(FontFace::Black);
  auto text = [&](const std::string& s, Vec2 at, float size, Color c, TextAlign align) {
    if (!font) return;
    TextStyle st;
    st.size = size;
    st.align = align;
    st.color = c;
    st.richText = false;
    list.AddText(*font, s, at, st);
  };
  list.AddRect({0, 0}, {kW, kH}, Color::White());

  // The minimums here and on the next line keep the axis functions from dividing by zero when the
  // timeline is empty.
  const int levels = std::max(1, static_cast<int>(report.timeline.size()));
  int maxCoins = 100, maxFloors = 1;
  for (const EconomyLevel& l : report.timeline) {
    maxCoins = std::max(maxCoins, l.earned);
    maxFloors = std::max(maxFloors, l.floorsBuilt);
  }
  int totalFloors = 0;
  for (const EconomyCastle& c : report.castles) totalFloors += c.floors;
  // The floor axis covers all floors there are, so a line that ends below the top shows an
  // unfinished run.
  maxFloors = std::max(maxFloors, totalFloors);
  const float x0 = kLeft, x1 = kW - kRight, y0 = kBottom, y1 = kH - kTop;
  // The axis functions map values to pixels between the margins: x0 is 110 and x1 is 1090, so
  // level 25 of 50 lands at 600.
  auto px = [&](double level) { return static_cast<float>(x0 + (x1 - x0) * level / levels); };
  auto pyCoins = [&](double v) { return static_cast<float>(y0 + (y1 - y0) * v / maxCoins); };
  auto pyFloors = [&](double v) { return static_cast<float>(y0 + (y1 - y0) * v / maxFloors); };

  for (int i = 0; i <= 4; ++i) {
    const float y = y0 + (y1 - y0) * static_cast<float>(i) / 4;
    list.AddLine({x0, y}, {x1, y}, grid, 2, false);
    text(fmt::format("{}", maxCoins * i / 4), {x0 - 12, y}, 20, coinColour, TextAlign::Right);
    text(fmt::format("{}", maxFloors * i / 4), {x1 + 12, y}, 20, floorColour, TextAlign::Left);
  }
  for (size_t i = 0; i < report.castles.size(); ++i) {
    // A castle that was never completed gets no marker line.
    if (!report.castles[i].completeAt) continue;
    const float x = px(*report.castles[i].completeAt);
    list.AddLine({x, y0}, {x, y1}, doneColour, 3, false);
    text(fmt::format("castle {}", i + 1), {x, y1 + 18}, 18, doneColour, TextAlign::Center);
  }
  std::vector<Vec2> coinLine, spentLine, floorLine;
  coinLine.push_back({px(0), pyCoins(0)});
  spentLine.push_back({px(0), pyCoins(0)});
  floorLine.push_back({px(0), pyFloors(0)});
  for (const EconomyLevel& l : report.timeline) {
    coinLine.push_back({px(l.level), pyCoins(l.earned)});
    // Both coin lines share one scale, so the gap between them is the coins in hand.
    spentLine.push_back({px(l.level), pyCoins(l.spent)});
    floorLine.push_back({px(l.level - 1), floorLine.back().y});
    floorLine.push_back({px(l.level), pyFloors(l.floorsBuilt)});
  }
  // Floors are drawn first so that the two coin lines stay visible where they cross.
  list.AddPolyline(floorLine, floorColour, 4);
  list.AddPolyline(coinLine, coinColour, 3);
  list.AddPolyline(spentLine, spentColour, 3);
  list.AddLine({x0, y0}, {x1, y0}, ink, 3, false);
  list.AddLine({x0, y0}, {x0, y1}, ink, 3, false);
  list.AddLine({x1, y0}, {x1, y1}, ink, 3, false);
  for (int i = 0; i <= 10; ++i) {
    const int level = levels * i / 10;
    text(fmt::format("{}", level), {px(level), y0 - 22}, 20, ink, TextAlign::Center);
  }
  text("levels won", {(x0 + x1) / 2, 24}, 22, ink, TextAlign::Center);
  text(fmt::format("Castle economy: advertisements {}, multiplier x{}", report.options.ads ? "all" : "none",
                   report.options.multiplier),
       {x0, kH - 34.0f}, 28, ink, TextAlign::Left);
  text("coins earned", {x0, 24}, 20, coinColour, TextAlign::Left);
  text("coins spent", {x0 + 170, 24}, 20, spentColour, TextAlign::Left);
  text("floors built", {x1, 24}, 20, floorColour, TextAlign::Right);

  renderer->SetClearColor(Color::White());
  renderer->Clear();
  renderer->Submit(list);
  if (!renderer->Screenshot(png)) {
    if (error) *error = "cannot write " + png;
    return false;
  }
  return true;
}

}  // namespace tb
