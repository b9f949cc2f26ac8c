/*
 * Draws a hand that repeatedly glides to a hinted wall and taps it. Each LateUpdate picks the wall
 * afresh through Target, advances a looping clock and lets Pose turn the clock into a fingertip
 * place and a scale. The drawing puts the fingertip at the node's origin, so placing and scaling
 * the node keeps the tip on the wall.
 */
#include "game/actors/TutorialHand.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer2D.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"

namespace tb {

namespace {

constexpr int kHandLayer = 45;  // over the tower, the actors and the tap ripples
constexpr Color kHandInk = Color::Hex(0x1B2230);

// Eases from 0 to 1 with no speed at either end: 0.25 gives about 0.16 and 0.5 gives 0.5. The
// clamp lets Pose pass times past the glide, where the result stays 1.
float Smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

}  // namespace

// Here t runs from 0 to 1 over the cycle; LateUpdate divides by kCycle first. At t = 0.275 the
// glide is half done, so the tip is half of approach away from the wall.
void TutorialHand::Pose(float t, Vec2 wall, Vec2 approach, Vec2* tip, float* scale) {
  // 0 .. 0.55 glide in, 0.55 .. 0.75 press, 0.75 .. 0.95 lift, then rest a moment and fade back.
  const float glide = Smooth(t / 0.55f);
  *tip = wall + approach * (1 - glide);
  *scale = 1;
  // Shrinks to 0.82 by t = 0.75, exactly where the lift takes over, so the scale does not jump. At
  // 0.65 it is 0.91.
  if (t >= 0.55f && t < 0.75f) *scale = 1 - 0.18f * Smooth((t - 0.55f) / 0.2f);
  if (t >= 0.75f && t < 0.95f) *scale = 0.82f + 0.18f * Smooth((t - 0.75f) / 0.2f);
}

ChallengeWall* TutorialHand::Target() {
  if (!ChallengeLevelManager::Exists()) return nullptr;
  const ChallengeLevelManager* b = ChallengeLevelManager::instance;
  const ChallengePlayer* hero = ChallengePlayer::Exists() ? ChallengePlayer::instance : nullptr;
  ChallengeWall* best = nullptr;
  float bestDistance = 1e9f;
  bool bestOwn = false;
  for (const Ref<ChallengeWall>& w : b->allWalls) {
    if (!w || !w->isRecommend) continue;
    bool own = false;
    if (hero)
      for (const Ref<ChallengeFloor>& f : w->floors) own = own || f.get() == hero->currentFloor.get();
    const float d = hero ? Distance(w->node()->position().xy(), hero->node()->position().xy()) : 0;
    // A wall of the hero's own cell beats any other, whatever the distance; distance decides only
    // between equals, and a tie keeps the earlier wall. Without a hero all distances are 0, so the
    // first hinted wall stays.
    if (!best || (own && !bestOwn) || (own == bestOwn && d < bestDistance)) {
      best = w.get();
      bestDistance = d;
      bestOwn = own;
    }
  }
  return best;
}

void TutorialHand::OnEnable() { t_ = 0; }

void TutorialHand::LateUpdate() {
  ChallengeWall* wall = Target();
  auto* r = node()->GetComponent<ShapeRenderer>();
  // Only the renderer is switched off: the node must stay active for LateUpdate to run and notice
  // the next hinted wall.
  if (r) r->SetEnabled(wall != nullptr);
  if (!wall) return;
  t_ = std::fmod(t_ + Time::unscaledDeltaTime(), kCycle);
  Vec2 tip;
  float scale = 1;
  Pose(t_ / kCycle, wall->node()->position().xy(), approach, &tip, &scale);
  // True from just past the middle of the press to just before the middle of the lift.
  pressing_ = scale < 0.9f;
  node()->SetPosition({tip.x, tip.y, 0});
  node()->SetLocalScale({scale, scale, 1});
  // Fades in at the start of the glide and out at the end of the rest.
  const float u = t_ / kCycle;
  // The smallest term wins: u = 0.06 gives half opacity on the way in, u = 0.96 half on the way
  // out.
  const float alpha = std::min({1.0f, u / 0.12f, (1 - u) / 0.08f});
  if (r) r->color = Color::White().WithAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

Node* MakeTutorialHand(const char* name, Node* parent) {
  Node* n = CreateNode(name, parent);
  auto* r = n->AddComponent<ShapeRenderer>();
  r->sortingLayer = kHandLayer;
  // A pointing hand whose fingertip is the node's origin, the hand below and to the right.
  const Color skin = Color::Hex(0xFFF4E8), shade = Color::Hex(0xF2D9C2), ink = kHandInk;
  const Vec2 tip{0, 0}, knuckle{0.2f, -0.42f};
  // Order matters: the ink shapes go first and the skin shapes, 0.03 smaller all round, cover
  // them, leaving an even outline.
  r->shape
      .Capsule({0.08f, -0.6f}, {0.5f, -0.95f}, 0.27f, Color(0, 0, 0, 0.18f))  // soft shadow
      .Capsule(tip, knuckle, 0.105f, ink)
      .RoundedRect({0.05f, -0.98f}, {0.62f, -0.4f}, 0.18f, ink)
      .Capsule(tip, knuckle, 0.075f, skin)
      .RoundedRect({0.08f, -0.95f}, {0.59f, -0.43f}, 0.15f, skin)
      .Capsule({0.28f, -0.5f}, {0.36f, -0.42f}, 0.07f, shade)
      .Capsule({0.42f, -0.55f}, {0.5f, -0.47f}, 0.07f, shade)
      .Circle({0.03f, -0.06f}, 0.035f, shade);
  n->AddComponent<TutorialHand>();
  n->SetActive(false);
  return n;
}

}  // namespace tb
