// The developer sandbox: one screen that shows what the presentation layer
// can do, for eyeballing changes to it. A sky with a tower, hills and drifting
// clouds; a hero rig cycling its animations and skins; an opponent knocked
// into a ragdoll that lands on the floor and blends back into its idle; hit
// sparks, coin sparkles and a confetti burst; outlined numbers; a UI panel
// with a paged card strip and two buttons (skin, burst). Headless runs are
// reproducible: fixed seeds and no wall-clock reads.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace tb {

class Scene;
class Node;
class SkeletonAnimation;
class SkeletonRenderer;
class SkeletonRagdoll2D;
class ParticleSystem;
class TextRenderer;
class ShapeRenderer;
class ScrollView;
class Text;

/// Builds the sandbox into an empty scene.
void BuildSandboxScene(Scene& scene);

/// Runs the sandbox's little show; everything is driven from Update so the
/// timeline depends on frame time only.
class SandboxDirector : public Component {
  TB_COMPONENT(SandboxDirector)

 public:
  enum class EnemyState { Standing, Ragdoll, Blending, Returning };

  static const std::vector<std::string>& SkinCycle();

  Ref<SkeletonAnimation> hero, enemy;
  Ref<SkeletonRenderer> enemyRenderer;
  Ref<SkeletonRagdoll2D> enemyRagdoll;
  Ref<Node> heroNumber, enemyNumber;
  Ref<ParticleSystem> hitSparks, coinBurst, confetti, sparkles;
  Ref<ScrollView> pages;
  Ref<Text> coinText, rigText, animText, knockText, fxText;
  std::vector<Ref<Node>> clouds;

  float enemyHome = 1.3f;
  float floorY = -1.0f;

  /// Next skin of the hero (the skin button).
  void NextSkin();
  /// Confetti and coins (the burst button).
  void Burst();
  /// Throws the opponent into a ragdoll.
  void Knock();

  int coins() const { return coins_; }
  int knockdowns() const { return knockdowns_; }
  int skinIndex() const { return skinIndex_; }
  EnemyState enemyState() const { return enemyState_; }

  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void PlayHeroStep(size_t step);
  void ShowSkin();
  void UpdateEnemy(float dt);
  void UpdateTexts();

  float time_ = 0;
  size_t heroStep_ = 0;
  float heroStepTime_ = 0;
  int skinIndex_ = 0;
  float lastManualSkin_ = -100;
  EnemyState enemyState_ = EnemyState::Standing;
  float enemyTime_ = 0;
  float flash_ = 0;
  float nextPageFlip_ = 2.5f;
  float nextAutoBurst_ = 2.6f;
  int coins_ = 1250;
  int knockdowns_ = 0;
};

}  // namespace tb
