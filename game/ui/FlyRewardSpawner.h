// Flying reward icons: coins, diamonds and hearts that pop up at a pay-out's
// source and fly to the currency counters. Icons are pooled per currency; a
// burst spreads its icons around the source and flies them one after another.
// Callers credit the money in the arrival callbacks. A screen change cuts the
// flights short: their callbacks run at once then, so what the player saw won
// is still credited.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "game/foundation/Data.h"

namespace tb {

class AudioSource;
class UIManager;

/// One pooled icon.
class FlyReward : public Component {
  TB_COMPONENT(FlyReward)
 public:
  Ref<AudioSource> rewardSoundSrc;
  /// Shows the icon and plays its sound (when sound effects are on).
  void Appear();
  void RemapRefs(const CloneMap& m) override { m.Remap(rewardSoundSrc); }
};

class FlyRewardSpawner : public Component {
  TB_COMPONENT(FlyRewardSpawner)
 public:
  using Callback = std::function<void()>;
  static constexpr int kCurrencies = 3;

  /// Parent of the icons (a full-screen node of the screen canvas); positions are canvas units.
  Ref<Node> myTransform;
  /// Icon template per currency (Coin, Diamond, Heart), inactive.
  std::vector<Ref<Node>> flyRewardTemplates;
  std::vector<std::deque<Ref<tb::FlyReward>>> listQueueFlyReward;
  Vec2 quadrant[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  Random random = Random::Make();

  void Awake() override;
  void OnDestroy() override;

  void FlyRewardSingle(Currency currency, Vec3 origin, Vec3 des, float spawnTime = 0.25f, float flyTime = 0.25f,
                       Callback action = nullptr);
  void FlyRewardSingle(Currency currency, Vec3 origin, Vec3 des, tween::Ease ease, float spawnTime = 0.25f,
                       float flyTime = 0.25f, Callback action = nullptr);
  void FlyRewardSingleScale(Currency currency, Vec3 origin, Vec3 des, Vec3 coinSize, float spawnTime = 0.25f,
                            float flyTime = 0.25f, Callback action = nullptr);
  void FlyReward(Currency currency, int count, Vec3 origin, Vec3 des, float spawnTime = 0.25f, float flyTime = 0.25f,
                 Callback preAction = nullptr, Callback postAction = nullptr);
  void AddToQueueIfNeeded(Currency currency, int count);
  Vec2 RandomPositionInsideAnnulus(float inRadius, float outRadius, int quadrantIndex);

  /// Ends every flight now: icons back in their pools, their callbacks run (a screen change).
  void CompleteFlights();
  /// Icons of a currency in the pool now.
  size_t PoolSize(Currency currency) const;

 private:
  struct Flight {
    Ref<tb::FlyReward> icon;
    Callback onArrive;
    std::vector<tween::Tween> tweens;
    bool done = false;
  };
  Ref<tb::FlyReward> Take(Currency currency);
  void Arrive(size_t flight);
  size_t Launch(Currency currency, Ref<tb::FlyReward> icon, Vec3 origin, Vec3 des, tween::Ease ease, float wait,
                float flyTime, Callback onArrive);
  std::vector<Flight> flights_;
  std::vector<Currency> iconCurrency_;
};

/// Puts a spawner on the screen's canvas, makes it the manager's and points the battle actors'
/// pay-outs and the counters' hooks at it.
FlyRewardSpawner* AttachRewardSpawner(UIManager* manager);

}  // namespace tb
