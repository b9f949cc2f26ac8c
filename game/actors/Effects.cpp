/*
 * Builds small particle trees in code and plays copies of them on the battle's actors. A template
 * is a switched-off root with an EffectPlayer and one child per particle system. A spawn picks a
 * template from the attack catalogue or from a lazily built static set, copies it switched off,
 * adjusts scale or angle, and then starts it. That order matters, because EffectPlayer::Play reads
 * the world scale once and multiplies it into the settings. The player then counts its age and
 * destroys its own node. The last two functions push a ragdoll and run the timed removal of its
 * owner.
 */
#include "game/actors/Effects.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/tween/Tween.h"
#include "game/actors/ActorServices.h"
#include "game/actors/AttackAnimations.h"
#include "game/foundation/DataManager.h"

namespace tb {

namespace {

// Every effect draws above the actors it decorates.
constexpr int kEffectOrder = 20;

// Children are appended in call order, and ScaleChildren picks them by index, so the order of
// Piece calls in a builder is part of its result.
ParticleSystem* Piece(const char* name, Node* parent, const EmitterSettings& s) {
  Node* n = CreateNode(name, parent);
  auto* ps = n->AddComponent<ParticleSystem>();
  ps->settings = s;
  ps->orderInLayer = kEffectOrder;
  return ps;
}

// The node is switched off before the player is added, so lifetime and playOnAwake are in place
// before the effect is first shown.
Node* EffectRoot(const char* name, Node* parent, float lifetime, bool playOnAwake = false) {
  Node* n = CreateNode(name, parent);
  n->SetActive(false);
  auto* p = n->AddComponent<EffectPlayer>();
  p->lifetime = lifetime;
  p->playOnAwake = playOnAwake;
  return n;
}

EmitterSettings Burst(int count, float lifeMin, float lifeMax, float speedMin, float speedMax) {
  EmitterSettings s;
  s.burstCount = count;
  s.duration = 0;
  s.lifetimeMin = lifeMin, s.lifetimeMax = lifeMax;
  s.speedMin = speedMin, s.speedMax = speedMax;
  return s;
}

// Sizes and speeds are authored in rig units; the node's world scale brings them to the screen.
void ScaleSettings(EmitterSettings& s, float k) {
  // Lengths, speeds and gravity grow by the same factor while lifetimes and drag stay, so the
  // motion keeps its timing and just covers k times the distance. At k = 0.5 a speed of 10 becomes
  // 5 and a gravity of -12 becomes -6.
  s.speedMin *= k, s.speedMax *= k;
  s.sizeMin *= k, s.sizeMax *= k;
  s.emitRadius *= k;
  s.gravity = s.gravity * k;
}

Ref<Node>& FallbackRoot() {
  static Ref<Node> root;
  return root;
}

// The built-in templates, made once per scene when no attack catalogue supplies its own.
struct Fallback {
  Ref<Node> hit, flame;
  std::vector<Ref<Node>> special;
};

// The static set outlives the nodes it points to. When the root's Ref reads empty, the templates
// are built again, and `special` is cleared first so that entries of the former root cannot be
// picked.
Fallback& Built() {
  static Fallback f;
  if (!FallbackRoot()) {
    Node* root = CreateNode("EffectTemplates");
    root->SetActive(false);
    FallbackRoot() = root;
    f.hit = Effects::BuildHitEffect(root);
    f.flame = Effects::BuildFlameEffect(root);
    f.special.clear();
    for (Node* n : Effects::BuildDieSpecialEffects(root)) f.special.push_back(n);
  }
  return f;
}

// The copy comes back switched off, leaving the caller room to scale or turn it before Start. A
// missing template or parent gives null, which ScaleChildren and Start accept.
Node* SpawnCopy(Node* templ, Node* parent, Vec3 localPos) {
  if (!templ || !parent) return nullptr;
  Node* copy = Instantiate(*templ, parent);
  copy->SetActive(false);
  copy->SetLocalPosition(localPos);
  return copy;
}

Node* Start(Node* copy) {
  if (!copy) return nullptr;
  copy->SetActive(true);
  if (auto* p = copy->GetComponent<EffectPlayer>()) {
    p->Play();
  } else {
    // A foreign template without a player: start its pieces as they are and remove it later.
    for (ParticleSystem* ps : copy->GetComponentsInChildren<ParticleSystem>()) ps->Play();
    // The Ref is tested again after the 2 seconds because the copy may have gone earlier, for
    // instance along with its parent.
    tween::DelayedCall(2, [ref = Ref<Node>(copy)] {
      if (ref) Destroy(ref.get());
    }).SetLink(copy);
  }
  return copy;
}

// Must run before Start, since the node scale reaches the particles through Play. With k = 2 under
// a parent of world scale 1, the flash of size 0.75 is drawn at 1.5, while the third child, the
// stars, keeps its size.
void ScaleChildren(Node* n, size_t count, float k) {
  if (!n || k == 1) return;
  for (size_t i = 0; i < count && i < n->childCount(); ++i) {
    Node* c = n->child(i);
    c->SetLocalScale(c->localScale() * k);
  }
}

}  // namespace

// ------------------------------------------------------------------ EffectPlayer

void EffectPlayer::Awake() {
  if (playOnAwake) Play();
}

void EffectPlayer::Play() {
  // The settings are multiplied in place, so a second pass at world scale 2 would leave the pieces
  // four times their authored size. The early return also keeps age_ from starting over.
  if (played_) return;
  played_ = true;
  age_ = 0;
  for (ParticleSystem* ps : node()->GetComponentsInChildren<ParticleSystem>(true)) {
    // The y scale alone counts, so mirroring in x changes nothing here, and the absolute value
    // keeps sizes and speeds from turning negative.
    ScaleSettings(ps->settings, std::fabs(ps->node()->lossyScale().y));
    ps->Play();
  }
}

void EffectPlayer::Update() {
  if (!played_ || lifetime <= 0) return;
  age_ += Time::deltaTime();
  if (age_ >= lifetime) Destroy(node());
}

// ------------------------------------------------------------------ templates

Node* Effects::BuildHitEffect(Node* parent) {
  // The 0.8 s lifetime outlasts the longest piece, the stars at 0.5 s. Flash and sparks have to
  // stay the first two children, as SpawnHitEffect enlarges exactly those.
  Node* root = EffectRoot("HitEffect", parent, 0.8f);
  {  // a white flash that swells and fades at once
    EmitterSettings s = Burst(1, 0.14f, 0.16f, 0, 0);
    s.gravity = {0, 0};
    s.sizeMin = s.sizeMax = 0.75f;
    s.sizeOverLife = Curve::Linear(0.5f, 1.6f);
    s.startColor = Color::White();
    s.endColor = Color::Hex(0xFFE45C);
    Piece("Flash", root, s);
  }
  {  // hot sparks flying out, slowing fast
    EmitterSettings s = Burst(16, 0.2f, 0.36f, 7, 15);
    s.gravity = {0, -12};
    s.drag = 3;
    s.sizeMin = 0.12f, s.sizeMax = 0.22f;
    s.shape = ParticleShape::Spark;
    s.startColor = Color::Hex(0xFFF6B0);
    s.endColor = Color::Hex(0xFF7A1A);
    Piece("Sparks", root, s);
  }
  {  // a few spinning stars for the cartoon punch
    EmitterSettings s = Burst(5, 0.35f, 0.5f, 2.5f, 5);
    s.gravity = {0, -4};
    s.drag = 2;
    s.sizeMin = 0.2f, s.sizeMax = 0.3f;
    s.spinMin = 180, s.spinMax = 420;
    s.shape = ParticleShape::Star;
    s.startColor = Color::White();
    s.endColor = Color::Hex(0xFFD23F);
    // Opaque for the first 60% of life, then fading out: a star living 0.5 s starts to fade at 0.3
    // s.
    s.alphaOverLife = {{{0, 1}, {0.6f, 1}, {1, 0}}};
    Piece("Stars", root, s);
  }
  return root;
}

std::vector<Node*> Effects::BuildDieSpecialEffects(Node* parent) {
  std::vector<Node*> out;
  {  // fireball: a rising ball of flame and embers
    Node* root = EffectRoot("DieSpecialFire", parent, 1.4f);
    EmitterSettings fire = Burst(30, 0.4f, 0.8f, 2, 8);
    // Positive gravity pulls upward, which makes the flames rise while the embers below fall.
    fire.gravity = {0, 4};
    fire.drag = 2.5f;
    fire.emitRadius = 0.4f;
    fire.sizeMin = 0.35f, fire.sizeMax = 0.7f;
    fire.sizeOverLife = Curve::Linear(1, 0.2f);
    fire.startColor = Color::Hex(0xFFE45C);
    fire.endColor = Color::Hex(0xFF3B1F);
    Piece("Fire", root, fire);
    EmitterSettings embers = Burst(24, 0.4f, 0.9f, 8, 18);
    embers.gravity = {0, -10};
    embers.drag = 2;
    embers.sizeMin = 0.1f, embers.sizeMax = 0.18f;
    embers.shape = ParticleShape::Spark;
    embers.startColor = Color::Hex(0xFFF6B0);
    embers.endColor = Color::Hex(0xFF8A1F);
    Piece("Embers", root, embers);
    out.push_back(root);
  }
  {  // shock: electric bolts around a cyan glow
    Node* root = EffectRoot("DieSpecialShock", parent, 1.2f);
    EmitterSettings glow = Burst(1, 0.3f, 0.3f, 0, 0);
    glow.gravity = {0, 0};
    glow.sizeMin = glow.sizeMax = 1.4f;
    glow.sizeOverLife = Curve::Linear(0.4f, 1.8f);
    glow.startColor = Color::Hex(0xE8FDFF);
    glow.endColor = Color::Hex(0x39E6FF);
    Piece("Glow", root, glow);
    EmitterSettings bolts = Burst(34, 0.25f, 0.6f, 10, 22);
    bolts.gravity = {0, 0};
    bolts.drag = 4;
    bolts.sizeMin = 0.12f, bolts.sizeMax = 0.24f;
    bolts.shape = ParticleShape::Spark;
    bolts.startColor = Color::White();
    bolts.endColor = Color::Hex(0x39E6FF);
    Piece("Bolts", root, bolts);
    out.push_back(root);
  }
  {  // party: rainbow confetti and gold stars
    Node* root = EffectRoot("DieSpecialParty", parent, 2.0f);
    EmitterSettings confetti = Burst(50, 0.9f, 1.5f, 6, 14);
    confetti.angle = 90;
    confetti.spread = 140;
    confetti.gravity = {0, -9};
    confetti.drag = 1.5f;
    confetti.sizeMin = 0.12f, confetti.sizeMax = 0.2f;
    confetti.spinMin = -360, confetti.spinMax = 360;
    confetti.shape = ParticleShape::Square;
    confetti.randomizeColor = true;
    confetti.startColor = Color::Hex(0xFF4FA3);
    confetti.endColor = Color::Hex(0x4FD1FF);
    confetti.alphaOverLife = {{{0, 1}, {0.75f, 1}, {1, 0}}};
    Piece("Confetti", root, confetti);
    EmitterSettings stars = Burst(12, 0.5f, 0.9f, 4, 9);
    stars.gravity = {0, -6};
    stars.drag = 2;
    stars.sizeMin = 0.22f, stars.sizeMax = 0.36f;
    stars.spinMin = 120, stars.spinMax = 360;
    stars.shape = ParticleShape::Star;
    stars.startColor = Color::Hex(0xFFF2A8);
    stars.endColor = Color::Hex(0xFFC83D);
    Piece("Stars", root, stars);
    out.push_back(root);
  }
  return out;
}

Node* Effects::BuildFlameEffect(Node* parent) {
  // Emission runs 0.45 s and the last particle lives up to 0.38 s more, 0.83 s in all, so the 0.9
  // s lifetime lets the jet burn out.
  Node* root = EffectRoot("Flame", parent, 0.9f);
  EmitterSettings s;
  s.rate = 160;
  s.duration = 0.45f;
  s.lifetimeMin = 0.22f, s.lifetimeMax = 0.38f;
  s.speedMin = 10, s.speedMax = 16;
  s.angle = 0;  // along the effect's +x; the caller turns it
  s.spread = 22;
  s.gravity = {0, 2};
  s.drag = 1.5f;
  s.sizeMin = 0.25f, s.sizeMax = 0.45f;
  s.sizeOverLife = Curve::Linear(0.6f, 1.6f);
  s.startColor = Color::Hex(0xFFF3A0);
  s.endColor = Color::Hex(0xFF4A1A);
  Piece("Fire", root, s);
  return root;
}

Node* Effects::BuildSparkles(Node* parent, bool diamond) {
  // Lifetime 0 makes EffectPlayer::Update return early, so the glints stay until their owner's
  // node goes.
  Node* root = EffectRoot("Sparkles", parent, 0, true);
  EmitterSettings s;
  s.rate = 5;
  s.duration = 1;
  s.loop = true;
  s.lifetimeMin = 0.6f, s.lifetimeMax = 1.0f;
  s.speedMin = 0.1f, s.speedMax = 0.4f;
  s.gravity = {0, 0};
  s.emitRadius = 0.9f;
  s.sizeMin = 0.14f, s.sizeMax = 0.26f;
  s.sizeOverLife = {{{0, 0}, {0.5f, 1}, {1, 0}}};
  // Alpha stays full because the size curve already brings each glint in from nothing and back to
  // nothing.
  s.alphaOverLife = Curve::Constant(1);
  s.spinMin = 60, s.spinMax = 140;
  s.shape = ParticleShape::Star;
  s.startColor = diamond ? Color::Hex(0xE8FDFF) : Color::Hex(0xFFF6C8);
  s.endColor = diamond ? Color::Hex(0x3EC1FF) : Color::Hex(0xFFC83D);
  Piece("Glints", root, s);
  // Switching on comes last: Play takes effect once, so a piece added after it would not be
  // started.
  root->SetActive(true);  // shown with its owner
  return root;
}

// The special list is emptied before it is filled, so a repeated call replaces the old templates.
// Each new one is made switched off, whatever the state of `root`.
void Effects::InstallTemplates(AttackAnimManager& manager, Node* root) {
  manager.getHitVfxTemplate = BuildHitEffect(root);
  manager.flameTemplate = BuildFlameEffect(root);
  manager.dieSpecialVfxTemplates.clear();
  for (Node* n : BuildDieSpecialEffects(root)) manager.dieSpecialVfxTemplates.push_back(n);
}

// ------------------------------------------------------------------ spawning

Node* Effects::SpawnHitEffect(Node* parent, Vec3 localPos, float firstTwoScale) {
  Node* templ = nullptr;
  if (AttackAnimManager::Exists()) templ = AttackAnimManager::instance->getHitVfxTemplate.get();
  // A catalogue whose hit field is empty also falls back to the built-in effect.
  if (!templ) templ = Built().hit.get();
  Node* copy = SpawnCopy(templ, parent, localPos);
  ScaleChildren(copy, 2, firstTwoScale);
  return Start(copy);
}

Node* Effects::SpawnDieSpecial(Node* parent, float scale) {
  Node* templ = nullptr;
  if (AttackAnimManager::Exists()) {
    // Unlike the hit and the flame, an existing catalogue has the last word here: if it returns
    // null, no effect is shown.
    templ = AttackAnimManager::instance->GetRandomDieSpecial();
  } else {
    auto& list = Built().special;
    // Range has to leave out its upper bound: three templates give the indices 0 to 2.
    if (!list.empty()) templ = list[ActorServices::random().Range(0, static_cast<int>(list.size()))].get();
  }
  if (!templ) return nullptr;
  Node* copy = SpawnCopy(templ, parent, {});
  // Scaling the root enlarges all pieces alike, through the world scale that Play reads.
  if (copy) copy->SetLocalScale(copy->localScale() * scale);
  return Start(copy);
}

Node* Effects::SpawnFlame(Node* parent, Vec3 localPos) {
  Node* templ = nullptr;
  if (AttackAnimManager::Exists()) templ = AttackAnimManager::instance->flameTemplate.get();
  if (!templ) templ = Built().flame.get();
  Node* copy = SpawnCopy(templ, parent, localPos);
  if (!copy) return nullptr;
  // Particles fly in world directions: turn the jet to where the parent faces (mirrored actors face left).
  const Vec3 forward = parent->localToWorld().MultiplyVector({1, 0, 0});
  // Radians to degrees, the unit of the emitter angle. A parent mirrored in x has forward (-1, 0),
  // which gives 180, so a jet authored at 0 shoots left. The length of the vector does not matter
  // to atan2.
  const float turn = std::atan2(forward.y, forward.x) * 57.29578f;
  // Changes the copy's settings and leaves the template at its authored angle, so turns do not add
  // up from one shot to the next.
  for (ParticleSystem* ps : copy->GetComponentsInChildren<ParticleSystem>(true)) ps->settings.angle += turn;
  return Start(copy);
}

// ------------------------------------------------------------------ ragdoll deaths

bool PushRagdoll(SkeletonRagdoll2D* ragdoll, Vec2 force) {
  // The order of the tests counts: Enable runs first, and the body it should provide is checked
  // before the push uses it.
  if (!ragdoll || !ragdoll->Enable() || !ragdoll->ragdoll()) {
    spdlog::warn("ragdoll death without a ragdoll; the opponent just goes");
    return false;
  }
  ragdoll->ragdoll()->AddForce(force);
  return true;
}

// `owner` is a plain pointer used after both waits, so the routine must not outlive it; hence it
// runs on the owner. `effectParent` and `how` are taken by value so that the coroutine keeps its
// own copies across the waits.
Routine RemoveAfterRagdoll(Component* owner, Ref<Node> effectParent, RagdollRemoval how) {
  co_await NextFrame{};
  DataManager* dm = ActorServices::Data();
  const bool special = dm && dm->dataSaved && dm->dataSaved->isSpecialDie;
  // The effect parent may have been destroyed during the waited frame; the owner's node then takes
  // its place.
  Node* parent = effectParent ? effectParent.get() : owner->node();
  if (special)
    Effects::SpawnDieSpecial(parent, how.specialScale);
  else
    Effects::SpawnHitEffect(parent, {0, 1.5f, 0}, 2);
  // Longer than the longest built-in effect, 2 s, so an effect under the owner finishes before the
  // node goes.
  co_await WaitSeconds{5};
  if (how.killTweens) {
    // Tweens can be registered under the node or under the component, so both targets are cleared
    // before the destruction.
    tween::Kill(owner->node());
    tween::Kill(owner);
  }
  Destroy(owner->node());
}

}  // namespace tb
