#include "game/actors/PlayerParts.h"
#include "game/ui/Palette.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "game/actors/ChallengePlayer.h"

namespace tb {

namespace {

ParticleSystem* AddParticles(Node* n, const EmitterSettings& s) {
  auto* ps = n->AddComponent<ParticleSystem>();
  ps->settings = s;
  ps->sortingLayer = PlayerLayout::kFxSortingLayer;
  return ps;
}

}  // namespace

void BuildPlayerParts(ChallengePlayer& hero) {
  Node* n = hero.node();
  if (!hero.playerSkeleton) hero.playerSkeleton = n->GetComponentInChildren<SkeletonAnimation>(true);
  if (!hero.playerSkeleton) {
    // No authored layout: effect offsets are in tenths of a world unit.
    n->SetLocalScale({PlayerLayout::kNodeScale, PlayerLayout::kNodeScale, 1});
    Node* rig = CreateNode(PlayerLayout::kRigName, n);
    rig->SetLocalScale({PlayerLayout::kRigScale, PlayerLayout::kRigScale, 1});
    hero.playerSkeleton = rig->AddComponent<SkeletonAnimation>();
    rig->AddComponent<SkeletonRenderer>()->sortingLayer = PlayerLayout::kRigSortingLayer;
  }
  Node* rig = hero.playerSkeleton->node();
  if (!hero.ragdoll) hero.ragdoll = rig->GetComponent<SkeletonRagdoll2D>();
  if (!hero.ragdoll) {
    hero.ragdoll = rig->AddComponent<SkeletonRagdoll2D>();
    hero.ragdoll->settings.rootBone = PlayerLayout::kRagdollBone;
    // Light limbs: a throw given to the root body carries the whole hero.
    hero.ragdoll->settings.massFalloff = 0.2f;
  }
  if (!hero.strengthText) hero.strengthText = n->GetComponentInChildren<TextRenderer>(true);
  if (!hero.strengthText) {
    Node* t = CreateNode(PlayerLayout::kTextName, n);
    const float inv = 1.0f / n->localScale().x;
    t->SetLocalPosition({0, PlayerLayout::kTextHeight, 0});
    t->SetLocalScale({inv, inv, 1});
    auto* text = t->AddComponent<TextRenderer>();
    text->sortingLayer = PlayerLayout::kTextSortingLayer;
    text->face = FontFace::Black;
    text->keepUpright = true;
    const float size = PlayerLayout::kTextSize;
    text->style.size = size;
    text->style.outlineWidth = size * 0.14f;
    text->style.outlineColor = kInk;
    text->style.shadowOffset = {0, -size * 0.1f};
    text->style.shadowColor = kInk.WithAlpha(0.45f);
    hero.strengthText = text;
  }
  if (!hero.challengePlayerAudio) hero.challengePlayerAudio = n->GetComponent<AudioSource>();
  if (!hero.challengePlayerAudio) hero.challengePlayerAudio = n->AddComponent<AudioSource>();
}

Node* MakeHitEffect(Node* parent) {
  Node* root = CreateNode("HitVfx", parent);
  // The bursts sit at the chest; the root stays where the caller puts it.
  Node* sparks = CreateNode("Sparks", root);
  sparks->SetLocalPosition({0, 3, 0});
  EmitterSettings s;
  s.burstCount = 14;
  s.lifetimeMin = 0.25f, s.lifetimeMax = 0.45f;
  s.speedMin = 2, s.speedMax = 4.5f;
  s.gravity = {0, -4};
  s.drag = 2;
  s.startColor = Color::Hex(0xFFF3B0);
  s.endColor = Color::Hex(0xFF8A1F);
  s.sizeMin = 0.035f, s.sizeMax = 0.07f;
  s.shape = ParticleShape::Spark;
  AddParticles(sparks, s);

  Node* dust = CreateNode("Dust", root);
  dust->SetLocalPosition({0, 3, 0});
  EmitterSettings d;
  d.burstCount = 8;
  d.lifetimeMin = 0.3f, d.lifetimeMax = 0.5f;
  d.speedMin = 0.6f, d.speedMax = 1.5f;
  d.gravity = {0, 0.5f};
  d.drag = 3;
  d.emitRadius = 0.08f;
  d.startColor = Color::White();
  d.endColor = Color::Hex(0xBFC6CE);
  d.sizeMin = 0.07f, d.sizeMax = 0.13f;
  d.sizeOverLife = Curve::Linear(0.6f, 1.4f);
  AddParticles(dust, d);
  return root;
}

Node* MakeFlameEffect(Node* parent) {
  Node* root = CreateNode("Flame", parent);
  // Particles fly in world space: aim the jet the way the hero faces now.
  const bool facingLeft = parent && parent->TransformPoint({1, 0, 0}).x < parent->position().x;
  Node* jet = CreateNode("Jet", root);
  EmitterSettings s;
  s.burstCount = 10;
  s.rate = 140;
  s.duration = 0.4f;
  s.lifetimeMin = 0.18f, s.lifetimeMax = 0.32f;
  s.speedMin = 3, s.speedMax = 5;
  s.angle = facingLeft ? 180.0f : 0.0f;
  s.spread = 24;
  s.gravity = {0, 1.5f};
  s.drag = 1.5f;
  s.startColor = Color::Hex(0xFFE14D);
  s.endColor = Color::Hex(0xFF4A1F);
  s.sizeMin = 0.07f, s.sizeMax = 0.14f;
  s.sizeOverLife = Curve::Linear(1, 2.2f);
  AddParticles(jet, s);
  return root;
}

void PlayEffect(Node* effect) {
  if (!effect) return;
  for (ParticleSystem* ps : effect->GetComponentsInChildren<ParticleSystem>(true)) {
    // Particles are sized in world units; a scaled child means bigger bursts.
    if (ps->node() != effect) {
      const float k = std::fabs(ps->node()->localScale().x);
      ps->settings.sizeMin *= k;
      ps->settings.sizeMax *= k;
    }
    ps->Stop(true);  // an authored template may have burst already, before it was placed
    ps->Play();
  }
}

void SetEffectStartColor(Node* effect, Color c) {
  if (!effect) return;
  // Our emitters fade start to end colour: both take it so the particles keep it.
  for (ParticleSystem* ps : effect->GetComponentsInChildren<ParticleSystem>(true)) {
    ps->settings.startColor = c;
    ps->settings.endColor = c;
  }
}

}  // namespace tb
