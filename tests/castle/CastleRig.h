// A castle screen without a scene: a data manager on a map store, castle
// templates, a fake advertising service and a finger that drags at 60 frames a second.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/castle/CastleModel.h"
#include "game/foundation/DataManager.h"
#include "tests/foundation/TestSupport.h"

namespace tb::testing {

/// One tower of floors stacked on the ground line, 3.2 x 1.3 each, five places apiece.
inline CastleTowerTemplate MakeTower(float x, const std::vector<int>& prices, const std::vector<bool>& unlocked) {
  CastleTowerTemplate t;
  for (size_t j = 0; j < prices.size(); ++j) {
    CastleFloorTemplate f;
    f.position = {x, -2.35f + 1.3f * static_cast<float>(j)};
    f.price = prices[j];
    f.isUnlocked = unlocked[j];
    for (float dx : {-1.2f, -0.6f, 0.0f, 0.6f, 1.2f}) f.castlePlaces.push_back({dx, -0.57f});
    t.castleFloors.push_back(f);
  }
  const float top = -3.0f + 1.3f * static_cast<float>(prices.size());
  t.castleRoof.position = {x, top};
  t.castleRoof.spawnCoinPosition = {x, top + 0.8f};
  return t;
}

inline CastleTemplate MakeCastle(std::vector<CastleTowerTemplate> towers, CastleFloorRef tutorial = {0, 1}) {
  CastleTemplate c;
  c.name = "test";
  c.floorSize = {3.2f, 1.3f};
  c.gridStep = {0.05f, 0.05f};
  c.firstFloor = {0, 0};
  c.floorTutorial = tutorial;
  c.castleTowers = std::move(towers);
  for (float x : {-3.5f, -2.3f, 0.5f, 1.9f, 3.4f}) c.spawnBlackPositions.push_back({x, -4.3f});
  for (float x : {-3.4f, -1.8f, -0.2f, 1.4f, 3.0f}) c.spawnGirlPositions.push_back({x, -5.7f});
  c.currentCastleTitleTransform = {0, 6.9f};
  return c;
}

class CastleRig {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  explicit CastleRig(std::vector<CastleTemplate> castles) : templates(std::move(castles)) {
    for (ListSkinData* list : {&dm.headData, &dm.bodyData, &dm.setData, &dm.weaponData})
      list->skinDatas.push_back(SkinData{0, "s", 0, PaymentMethod::Coin, {}, "n"});
    dm.LoadData();
    dm.closeCastleTimestamp = now;
  }

  Data& data() { return *dm.dataSaved; }

  /// Opens the screen (a new manager, as every visit loads the scene anew).
  CastleManager& Open() {
    CastleHost h;
    h.data = &dm;
    h.rewardedAd = [this](const std::string& name, std::function<void()> ok, std::function<void()> fail) {
      rewarded.push_back(name + "/" + data().rewardAdsButtonName);
      if (watchAds) {
        if (ok) ok();
      } else if (fail) {
        fail();
      }
    };
    h.interstitial = [this](const std::string& placement, std::function<void()> done) {
      interstitials.push_back(placement);
      if (done) done();
    };
    h.feedback = [this](const std::string& what) { feedback.push_back(what); };
    h.now = [this] { return now; };
    manager = std::make_unique<CastleManager>(templates, h, 7);
    manager->Start();
    return *manager;
  }

  CastleFloor* Floor(int tower, int floor) {
    return manager->currentCastle->castleTowers[static_cast<size_t>(tower)]
        ->castleFloors[static_cast<size_t>(floor)]
        .get();
  }
  /// Where a finger picks a character up.
  static CastlePoint Grip(const CharacterBase& c) { return {c.position.x, c.position.y + 0.5f}; }

  void Frames(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) Step();
  }
  void Step() {
    manager->Update(kFrame);
    now += kFrame;
  }
  /// Touch down at `from`, slide to `to` over `slide` seconds, hold there `hold` seconds, lift.
  void Drag(CastlePoint from, CastlePoint to, double hold, double slide = 0.2) {
    manager->PointerDown(from);
    Step();
    const int n = static_cast<int>(slide / kFrame);
    for (int i = 1; i <= n; ++i) {
      const float k = static_cast<float>(i) / static_cast<float>(n);
      manager->PointerHeld({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
      Step();
    }
    for (double t = 0; t < hold - 1e-9; t += kFrame) {
      manager->PointerHeld(to);
      Step();
    }
    manager->PointerUp(to);
    Step();
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& f : feedback) n += f == what;
    return n;
  }

  MapStore store;
  DataManager dm{store};
  std::vector<CastleTemplate> templates;
  std::unique_ptr<CastleManager> manager;
  std::vector<std::string> rewarded, interstitials, feedback;
  bool watchAds = true;
  double now = 1.8e9;
};

}  // namespace tb::testing
