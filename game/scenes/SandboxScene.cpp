/*
 * Builds a demo scene of a hero and an opponent in front of a drawn tower, then runs it without
 * input. The build function creates the art, rigs, particles and UI and hands them to the
 * director, which keeps all the changing state. Each frame the director advances the hero through
 * a timed list of moves. A "hit" event from his skeleton knocks the opponent into a ragdoll, and a
 * small state machine then blends him back and walks him home. Late in the frame the floating
 * numbers and the opponent's shadow catch up with the final pose. The two buttons call into the
 * same director methods that the timers lead to.
 */
#include "game/scenes/SandboxScene.h"
#include "game/ui/Palette.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "game/content/Assets.h"

namespace tb {

namespace {

// Sorting layers of the world, back to front.
constexpr int kLayerSky = -10, kLayerFar = -8, kLayerTower = -6, kLayerGround = -4, kLayerProps = 0, kLayerRigs = 1,
              kLayerFx = 2, kLayerNumbers = 3;

// Applied to the whole rig node, so child art shrinks with it: the shadow's 0.75 half-width shows
// as 0.525 world units.
constexpr float kRigScale = 0.7f;
constexpr float kHeroX = -1.3f;

// The hero's weapons and the idle and attack that go with each.
struct HeroSkin {
  const char* skin;
  const char* idle;
  const char* attack;
};
// The row order is the skin order: SkinCycle copies it, and skinIndex_ indexes both this table and
// that list. Rows can be added freely, but both must keep the same length and order. The "base"
// row is the unarmed one, with a punch.
constexpr HeroSkin kHeroSkins[] = {{"sword", "idle_sword", "attack_sword_slash"},
                                   {"axe", "idle_sword", "attack_axe_chop"},
                                   {"hammer", "idle_sword", "attack_hammer_smash"},
                                   {"gun", "idle_gun", "attack_gun_shoot"},
                                   {"base", "idle", "attack_punch"}};

// One pass over the hero's repertoire; a new skin at every wrap.
enum class HeroMove { Idle, Attack, Run, Hit };
struct HeroStep {
  HeroMove move;
  float seconds;
};
// One pass takes 1.2 + 1.5 + 1.2 + 0.8 = 4.7 s. The seconds decide when a move ends, not the
// length of its clip, so a short clip loops until its time is up.
constexpr HeroStep kHeroSteps[] = {
    {HeroMove::Idle, 1.2f}, {HeroMove::Attack, 1.5f}, {HeroMove::Run, 1.2f}, {HeroMove::Hit, 0.8f}};

constexpr float kRagdollSeconds = 2.4f;  // knocked down until the blend back starts
constexpr float kBlendSeconds = 0.5f;
// World units per second: an opponent who lies 1.1 units from home needs half a second to run
// back.
constexpr float kReturnSpeed = 2.2f;
// Time between automatic page turns; a drag puts the next turn off by twice this.
constexpr float kPageSeconds = 2.5f;
constexpr float kAutoBurstSeconds = 6.0f;

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char can hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// --- world art ---------------------------------------------------------------

ShapeRenderer* AddShape(const char* name, Vec3 pos, int layer, Node* parent = nullptr) {
  Node* n = CreateNode(name, parent);
  n->SetLocalPosition(pos);
  auto* r = n->AddComponent<ShapeRenderer>();
  r->sortingLayer = layer;
  return r;
}

// Draws the same outline twice, the white copy 0.04 to 0.06 higher than the shaded one, so a
// bluish rim is left along the underside. The factor w stretches positions sideways but not the
// circle radii, so a smaller w pushes the puffs together instead of shrinking them.
void DrawCloud(VectorSprite& s, float w) {
  const Color shade = Color::Hex(0xD6ECFF), white = Color::White();
  s.RoundedRect({-0.8f * w, -0.32f}, {0.8f * w, 0.06f}, 0.19f, shade)
      .Circle({-0.42f * w, -0.02f}, 0.3f, shade)
      .Circle({0.05f * w, 0.13f}, 0.4f, shade)
      .Circle({0.48f * w, -0.04f}, 0.28f, shade)
      .RoundedRect({-0.8f * w, -0.26f}, {0.8f * w, 0.1f}, 0.18f, white)
      .Circle({-0.42f * w, 0.03f}, 0.3f, white)
      .Circle({0.05f * w, 0.19f}, 0.4f, white)
      .Circle({0.48f * w, 0.01f}, 0.28f, white);
}

// Shapes placed at floorY use local heights measured from the floor, so y = 0 is the ground line
// for the hills, tower, floor and chest. The function also makes the colliders that the ragdoll
// needs.
void BuildBackdrop(float floorY) {
  const Vec2 skyMin{-3.2f, -5.2f}, skyMax{3.2f, 5.2f};
  AddShape("Sky", {0, 0, 0}, kLayerSky)
      ->shape.Rect(skyMin, skyMax,
                   LinearGradient::Vertical(skyMin, skyMax, Color::Hex(0xC8F0FF), Color::Hex(0x2F7FD8)));

  ShapeRenderer* sun = AddShape("Sun", {1.85f, 2.3f, 0}, kLayerSky);
  sun->orderInLayer = 1;
  sun->shape.Circle({0, 0}, 0.85f, Color(1, 1, 0.85f, 0.22f))
      .Circle({0, 0}, 0.66f, Color(1, 1, 0.8f, 0.35f))
      .Circle({0, 0}, 0.5f, Color::Hex(0xFFE45C))
      .Circle({-0.12f, 0.12f}, 0.3f, Color::Hex(0xFFF1A6));

  // The ellipses are centred close to the ground line; their lower halves are covered by the
  // floor, which is on a nearer layer.
  ShapeRenderer* hills = AddShape("Hills", {0, floorY, 0}, kLayerFar);
  hills->shape.Ellipse({-2.0f, 0.1f}, {2.3f, 1.35f}, Color::Hex(0x9BDC74))
      .Ellipse({2.1f, 0.0f}, {2.2f, 1.7f}, Color::Hex(0x86CF60))
      .Ellipse({-0.2f, -0.3f}, {2.8f, 0.9f}, Color::Hex(0x74C257));

  // A tower in the distance: the game is about breaking into one.
  ShapeRenderer* tower = AddShape("Tower", {0, floorY, 0}, kLayerTower);
  const Color stone = Color::Hex(0xD5DBF3), stoneDark = Color::Hex(0xA9B3DC), edge = Color::Hex(0x7F8AC0);
  tower->shape
      .RoundedRect({-0.55f, 0}, {0.55f, 2.35f}, 0.06f,
                   LinearGradient::Horizontal({-0.55f, 0}, {0.55f, 2.35f}, stoneDark, stone))
      .RoundedRectOutline({-0.55f, 0}, {0.55f, 2.35f}, 0.06f, edge, 0.04f)
      .RoundedRect({-0.66f, 2.2f}, {0.66f, 2.42f}, 0.04f, stoneDark)
      .RoundedRect({-0.66f, 2.38f}, {-0.36f, 2.62f}, 0.03f, stone)
      .RoundedRect({-0.15f, 2.38f}, {0.15f, 2.62f}, 0.03f, stone)
      .RoundedRect({0.36f, 2.38f}, {0.66f, 2.62f}, 0.03f, stone)
      .RoundedRect({-0.15f, 1.35f}, {0.15f, 1.85f}, 0.15f, Color::Hex(0x5A648C))
      .RoundedRect({-0.15f, 0.55f}, {0.15f, 1.05f}, 0.15f, Color::Hex(0x5A648C))
      .Line({0, 2.62f}, {0, 3.2f}, kInk, 0.04f)
      .ConvexPolygon({{0.02f, 3.2f}, {0.5f, 3.04f}, {0.02f, 2.88f}}, Color::Hex(0xFF5A6E));

  for (int i = 0; i < 2; ++i) {
    // The name matters: BuildSandboxScene later gathers the root nodes called "Cloud" for the
    // director to move. Renaming them or giving them a parent would leave them standing still.
    ShapeRenderer* cloud = AddShape("Cloud", {i == 0 ? -1.55f : 0.95f, i == 0 ? 2.55f : 1.75f, 0}, kLayerSky);
    // Same layer as the sky and the sun, so the order decides: sky, sun at 1, clouds at 2, which
    // lets a cloud pass in front of the sun.
    cloud->orderInLayer = 2;
    DrawCloud(cloud->shape, i == 0 ? 1.0f : 0.8f);
  }

  // Floor: grass over dirt, with the static collider the ragdoll lands on.
  ShapeRenderer* floor = AddShape("Floor", {0, floorY, 0}, kLayerGround);
  const Vec2 dirtMin{-3.2f, -4.4f}, dirtMax{3.2f, 0};
  floor->shape
      .Rect(dirtMin, dirtMax, LinearGradient::Vertical(dirtMin, dirtMax, Color::Hex(0x7A4522), Color::Hex(0xD9A066)))
      .Ellipse({-2.1f, -0.45f}, {0.22f, 0.1f}, Color::Hex(0xC58A55))
      .Ellipse({-0.6f, -0.62f}, {0.16f, 0.08f}, Color::Hex(0xC58A55))
      .Ellipse({0.9f, -0.4f}, {0.2f, 0.09f}, Color::Hex(0xC58A55))
      .Ellipse({2.3f, -0.6f}, {0.18f, 0.08f}, Color::Hex(0xC58A55))
      .RoundedRect({-3.3f, -0.16f}, {3.3f, 0.08f}, 0.1f, Color::Hex(0x4E9A35))
      .RoundedRect({-3.3f, -0.1f}, {3.3f, 0.1f}, 0.1f, Color::Hex(0x6CC24A))
      .Line({-3.2f, 0.06f}, {3.2f, 0.06f}, Color::Hex(0x93DE69), 0.04f);
  Node* ground = CreateNode("FloorCollider");
  // The box is 1 unit high and centred half a unit below the floor line, so its top edge is
  // exactly at floorY: with the floor at -1, it spans -2 to -1.
  ground->SetLocalPosition({0, floorY - 0.5f, 0});
  auto* box = ground->AddComponent<BoxCollider2D>();
  box->size = {8, 1};
  box->friction = 0.8f;
  box->Rebuild();
  // Side walls keep a knocked-away opponent on screen.
  for (float x : {-2.75f, 2.75f}) {
    Node* wall = CreateNode("Wall");
    wall->SetLocalPosition({x, 2, 0});
    auto* w = wall->AddComponent<BoxCollider2D>();
    // The walls are 0.4 wide and centred at 2.75 on either side, so their inner faces are at 2.55.
    // UpdateEnemy clamps the opponent to 2.4, just inside them.
    w->size = {0.4f, 12};
    w->Rebuild();
  }

  // Treasure between the two: a chest and a few coins.
  ShapeRenderer* chest = AddShape("Chest", {0.05f, floorY, 0}, kLayerProps);
  const Color wood = Color::Hex(0xC0712F), woodDark = Color::Hex(0x8A4A1C), gold = Color::Hex(0xFFC83D);
  chest->shape.Ellipse({0, 0}, {0.55f, 0.08f}, Color(0, 0, 0, 0.18f))
      .RoundedRect({-0.42f, 0}, {0.42f, 0.42f}, 0.06f, LinearGradient::Vertical({0, 0}, {0, 0.42f}, woodDark, wood))
      .RoundedRectOutline({-0.42f, 0}, {0.42f, 0.42f}, 0.06f, kInk, 0.045f)
      .RoundedRect({-0.46f, 0.38f}, {0.46f, 0.64f}, 0.12f,
                   LinearGradient::Vertical({0, 0.38f}, {0, 0.64f}, wood, Color::Hex(0xDE8F47)))
      .RoundedRectOutline({-0.46f, 0.38f}, {0.46f, 0.64f}, 0.12f, kInk, 0.045f)
      .Rect({-0.33f, 0.02f}, {-0.25f, 0.62f}, gold)
      .Rect({0.25f, 0.02f}, {0.33f, 0.62f}, gold)
      .RoundedRect({-0.09f, 0.3f}, {0.09f, 0.52f}, 0.04f, gold)
      .RoundedRectOutline({-0.09f, 0.3f}, {0.09f, 0.52f}, 0.04f, kInk, 0.035f);
  // The coins are drawn into the chest's own shape and use its local coordinates. The dark disc of
  // 0.135 under the gold one of 0.11 leaves a 0.025 outline.
  for (Vec2 c : {Vec2{0.6f, 0.12f}, Vec2{0.78f, 0.1f}, Vec2{0.69f, 0.3f}, Vec2{-0.62f, 0.11f}}) {
    chest->shape.Circle(c, 0.135f, kInk)
        .Circle(c, 0.11f, gold)
        .Ring(c, 0.06f, 0.08f, Color::Hex(0xE09A1A))
        .Circle(c + Vec2{-0.03f, 0.03f}, 0.025f, Color::Hex(0xFFF3B0));
  }
}

// Outline and shadow are fractions of the text size, so large and small labels keep the same look:
// size 0.5 gets an outline of 0.06.
TextRenderer* AddWorldText(const char* name, Vec3 pos, const std::string& text, float size, Color fill) {
  Node* n = CreateNode(name);
  n->SetLocalPosition(pos);
  auto* t = n->AddComponent<TextRenderer>();
  t->sortingLayer = kLayerNumbers;
  t->text = text;
  t->face = FontFace::Black;
  t->style.size = size;
  t->style.color = fill;
  t->style.outlineWidth = size * 0.12f;
  t->style.outlineColor = kInk;
  t->style.shadowOffset = {0, -size * 0.11f};
  t->style.shadowColor = kInk.WithAlpha(0.45f);
  return t;
}

// Particles live on an inactive node until their seed is set, so Awake takes ours.
ParticleSystem* AddParticles(const char* name, Vec3 pos, uint64_t seed, const EmitterSettings& s, bool play) {
  Node* n = CreateNode(name);
  n->SetActive(false);
  n->SetLocalPosition(pos);
  auto* p = n->AddComponent<ParticleSystem>();
  p->seed = seed;
  p->settings = s;
  p->playOnAwake = play;
  p->sortingLayer = kLayerFx;
  // Activation comes last because the seed, settings and playOnAwake above must be in place when
  // the component wakes.
  n->SetActive(true);
  return p;
}

// One burst per Play: 22 sparks at once, with drag to slow them quickly and a lifetime of about
// half a second at most.
EmitterSettings SparkSettings() {
  EmitterSettings s;
  s.burstCount = 22;
  s.duration = 0;
  s.lifetimeMin = 0.25f, s.lifetimeMax = 0.55f;
  s.speedMin = 2.5f, s.speedMax = 6.0f;
  s.gravity = {0, -5};
  s.drag = 2.5f;
  s.startColor = Color::Hex(0xFFF6B8);
  s.endColor = Color::Hex(0xFF6A1A);
  s.sizeMin = 0.05f, s.sizeMax = 0.11f;
  s.sizeOverLife = Curve::Linear(1, 0.3f);
  s.shape = ParticleShape::Spark;
  return s;
}

// A steady emitter, not a burst. At 9 stars a second living 0.6 to 1.2 s, about 8 are alive at a
// time. The upward gravity makes them float off the treasure.
EmitterSettings SparkleSettings() {
  EmitterSettings s;
  s.rate = 9;
  s.duration = 1;
  s.loop = true;
  s.lifetimeMin = 0.6f, s.lifetimeMax = 1.2f;
  s.speedMin = 0.15f, s.speedMax = 0.5f;
  s.angle = 90, s.spread = 100;
  s.gravity = {0, 0.25f};
  s.emitRadius = 0.5f;
  s.startColor = Color::White();
  s.endColor = Color::Hex(0xFFD23F);
  s.sizeMin = 0.06f, s.sizeMax = 0.12f;
  // Stars grow from a tenth to full size in the first 30% of their life, then shrink to nothing.
  // Since size makes them vanish, alpha can stay at 1.
  s.sizeOverLife = {{{0, 0.1f}, {0.3f, 1}, {1, 0}}};
  s.alphaOverLife = Curve::Constant(1);
  s.spinMin = 60, s.spinMax = 200;
  s.shape = ParticleShape::Star;
  return s;
}

EmitterSettings ConfettiSettings() {
  EmitterSettings s;
  s.burstCount = 70;
  s.duration = 0;
  s.lifetimeMin = 1.4f, s.lifetimeMax = 2.2f;
  s.speedMin = 3.5f, s.speedMax = 7.5f;
  s.angle = 90, s.spread = 150;
  s.gravity = {0, -6};
  s.drag = 1.4f;
  s.startColor = Color::Hex(0xFF4F9A);
  s.endColor = Color::Hex(0x35C7FF);
  s.randomizeColor = true;
  s.sizeMin = 0.05f, s.sizeMax = 0.09f;
  // Pieces stay opaque for three quarters of their life and then fade: one that lives 2 s starts
  // to fade at 1.5 s.
  s.alphaOverLife = {{{0, 1}, {0.75f, 1}, {1, 0}}};
  s.spinMin = -360, s.spinMax = 360;
  s.shape = ParticleShape::Square;
  return s;
}

// Starts from the confetti values, so lifetime, direction, gravity, drag, fade and random colours
// are shared. A change to those in ConfettiSettings changes this burst as well.
EmitterSettings CoinBurstSettings() {
  EmitterSettings s = ConfettiSettings();
  s.burstCount = 26;
  s.speedMin = 2.5f, s.speedMax = 6;
  s.startColor = Color::Hex(0xFFD23F);
  s.endColor = Color::Hex(0xFFF3B0);
  s.sizeMin = 0.09f, s.sizeMax = 0.14f;
  s.spinMin = 90, s.spinMax = 300;
  s.shape = ParticleShape::Star;
  return s;
}

// The rigs face right when unrotated; half a turn about y makes one face left, and UpdateEnemy
// relies on the same convention. The result is not null even without data, so users of the
// component test its skeleton before reading the pose.
SkeletonAnimation* AddRig(const char* name, Vec3 pos, bool facingLeft, const std::shared_ptr<const SkeletonData>& data,
                          const char* skin) {
  Node* n = CreateNode(name);
  n->SetLocalPosition(pos);
  n->SetLocalScale({kRigScale, kRigScale, 1});
  if (facingLeft) n->SetLocalEulerAngles({0, 180, 0});
  // A soft shadow on the floor under the feet.
  ShapeRenderer* shadow = AddShape("Shadow", {0, 0, 0}, kLayerProps, n);
  // One step behind the other props in that layer, so the chest and coins draw over the shadow
  // where they overlap.
  shadow->orderInLayer = -1;
  shadow->shape.Ellipse({0, 0}, {0.75f, 0.14f}, Color(0, 0, 0, 0.2f));
  auto* anim = n->AddComponent<SkeletonAnimation>();
  auto* r = n->AddComponent<SkeletonRenderer>();
  r->sortingLayer = kLayerRigs;
  // Data is null when the rig file failed to load. The node and its components are still made, so
  // the rest of the scene can be wired up as usual. Skin and animation are looked up in the data,
  // so it has to be set first.
  if (data) {
    anim->SetSkeletonData(data);
    anim->SetSkin(skin);
    anim->SetAnimation("idle", true);
  }
  return anim;
}

// --- UI ------------------------------------------------------------------

Image* AddImage(const char* name, Node* parent, Vec2 pos, Vec2 size, Color c, float radius,
                Color outline = Color::Clear(), float outlineWidth = 0) {
  Node* n = CreateUiNode(name, parent);
  RectTransform* rt = GetRect(n);
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  auto* img = n->AddComponent<Image>();
  img->color = c;
  img->cornerRadius = radius;
  img->outlineColor = outline;
  img->outlineWidth = outlineWidth;
  return img;
}

// The outline and shadow are worked out once from the size passed in; setting fontSize on the
// result later does not change them.
Text* AddText(const char* name, Node* parent, Vec2 pos, Vec2 size, const std::string& s, float fontSize,
              Color c = Color::White()) {
  Node* n = CreateUiNode(name, parent);
  RectTransform* rt = GetRect(n);
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  auto* t = n->AddComponent<Text>();
  t->text = s;
  t->fontSize = fontSize;
  t->color = c;
  t->outlineWidth = fontSize * 0.1f;
  t->outlineColor = kInk;
  t->shadowOffset = {0, -fontSize * 0.09f};
  t->shadowColor = kInk.WithAlpha(0.4f);
  return t;
}

// Three stacked images make the raised look: the lip sits 12 units lower than the face and shows
// as its lower edge, and the shine lies on top. Lip and shine ignore raycasts so that they don't
// take taps meant for the face, which carries the Button.
Button* AddButton(const char* name, Node* parent, Vec2 pos, Color face, Color lip, const char* label) {
  const Vec2 size{430, 132};
  AddImage("Lip", parent, pos + Vec2{0, -12}, size, lip, 44, kInk, 8)->raycastTarget = false;
  Image* img = AddImage(name, parent, pos, size, face, 44, kInk, 8);
  AddImage("Shine", img->node(), {0, 30}, {380, 34}, Color(1, 1, 1, 0.28f), 17)->raycastTarget = false;
  AddText("Label", img->node(), {0, -4}, size, label, 60);
  return img->node()->AddComponent<Button>();
}

// Returns the background and hands back the value label through the text argument, which must
// point to a valid pointer. The label is shifted 36 to the right to leave room for the icon that
// the caller puts at the left end.
Image* AddPill(const char* name, Node* parent, Vec2 pos, Text** text, const std::string& value) {
  Image* pill = AddImage(name, parent, pos, {360, 104}, kInk.WithAlpha(0.55f), 52);
  *text = AddText("Value", pill->node(), {36, 0}, {260, 100}, value, 62);
  return pill;
}

}  // namespace

// The list is built from kHeroSkins on the first call and kept for the whole run, so the returned
// reference stays valid and its indices match the table.
const std::vector<std::string>& SandboxDirector::SkinCycle() {
  static const std::vector<std::string> skins = [] {
    std::vector<std::string> v;
    for (const HeroSkin& h : kHeroSkins) v.push_back(h.skin);
    return v;
  }();
  return skins;
}

void BuildSandboxScene(Scene& scene) {
  RenderWorld& world = scene.Service<RenderWorld>();
  world.camera.orthographicSize = 5;
  world.camera.position = {0, 0};
  world.camera.backgroundColor = Color::Hex(0x2F7FD8);

  std::string error;
  // A rig that fails to load is logged and the build goes on with null data: backdrop, UI and
  // particles still come up.
  auto heroRig = LoadSkeletonData(AssetsDir() + "/rigs/hero.json", &error);
  if (!heroRig) spdlog::error("sandbox: {}", error);
  auto rig = LoadSkeletonData(AssetsDir() + "/rigs/stickman.json", &error);
  if (!rig) spdlog::error("sandbox: {}", error);

  Node* directorNode = CreateNode("Sandbox");
  const float floorY = -1.0f;
  BuildBackdrop(floorY);

  SkeletonAnimation* hero = AddRig("Hero", {kHeroX, floorY, 0}, false, heroRig, "sword");
  SkeletonAnimation* enemy = AddRig("Enemy", {1.3f, floorY, 0}, true, rig, "axe");
  auto* ragdoll = enemy->node()->AddComponent<SkeletonRagdoll2D>();
  // The same bone that LateUpdate uses as the hip to place the shadow.
  ragdoll->settings.rootBone = "body";
  ragdoll->settings.angularDamping = 2;
  ragdoll->settings.friction = 0.9f;

  AddWorldText("Title", {0, 3.55f, 0}, "TOWER BREAKER", 0.62f, Color::White());
  AddWorldText("Subtitle", {0, 3.0f, 0}, "DEV SANDBOX", 0.3f, Color::Hex(0xFFE45C));
  // The starting value matches UpdateTexts, which shows 125 plus 80 per knockdown; the 80 is the
  // opponent's number on the next line.
  TextRenderer* heroNumber = AddWorldText("HeroNumber", {kHeroX, 1.7f, 0}, "125", 0.56f, Color::White());
  TextRenderer* enemyNumber = AddWorldText("EnemyNumber", {1.3f, 1.7f, 0}, "80", 0.56f, Color::Hex(0x7FD4FF));

  // Fixed, distinct seeds keep the four systems from sharing one random sequence. This one plays
  // by itself; the other three wait for Knock or Burst.
  ParticleSystem* sparkles = AddParticles("CoinSparkles", {0.05f, floorY + 0.45f, 0}, 11, SparkleSettings(), true);
  ParticleSystem* sparks = AddParticles("HitSparks", {1.3f, 0, 0}, 12, SparkSettings(), false);
  ParticleSystem* confetti = AddParticles("Confetti", {0, 0.6f, 0}, 13, ConfettiSettings(), false);
  ParticleSystem* coinBurst = AddParticles("CoinBurst", {0, 0.6f, 0}, 14, CoinBurstSettings(), false);

  // --- UI: counters on top, the panel below ---
  Canvas* canvas = CreateCanvas("SandboxUI", UiLayers::kScreens);
  Node* ui = canvas->node();
  Text* coinText = nullptr;
  Text* gemText = nullptr;
  Image* coinPill = AddPill("CoinPill", ui, {-270, 870}, &coinText, "1250");
  AddImage("CoinIcon", coinPill->node(), {-150, 0}, {116, 116}, Color::Hex(0xFFC83D), 58, kInk, 7);
  AddImage("CoinInner", coinPill->node(), {-150, 0}, {62, 62}, Color::Hex(0xFFE07A), 31, Color::Hex(0xE09A1A), 6);
  Image* gemPill = AddPill("GemPill", ui, {270, 870}, &gemText, "45");
  Image* gem = AddImage("GemIcon", gemPill->node(), {-150, 0}, {84, 84}, Color::Hex(0x3EC1FF), 14, kInk, 7);
  gem->node()->SetLocalEulerAngles({0, 0, 45});

  Image* panelShadow = AddImage("PanelShadow", ui, {0, -664}, {1020, 560}, kInk.WithAlpha(0.35f), 50);
  panelShadow->raycastTarget = false;
  Image* panel = AddImage("Panel", ui, {0, -650}, {1020, 560}, Color::Hex(0xFFF4DD), 50, kInk, 8);
  Node* p = panel->node();

  ScrollView* view = CreateScrollView("Pages", {940, 290}, p);
  GetRect(view->node())->anchoredPosition = {0, 100};
  struct PageArt {
    const char* title;
    Color color;
  };
  const PageArt art[] = {
      {"RIG", Color::Hex(0x7B61FF)}, {"KNOCKDOWNS", Color::Hex(0xFF8A3D)}, {"PARTICLES", Color::Hex(0x25BFB0)}};
  Text* values[3] = {};
  Text* animText = nullptr;
  for (int i = 0; i < 3; ++i) {
    Node* page = CreateUiNode("Page", view->content->node());
    // Each page is as large as the scroll view, so one page fills the view at a time.
    GetRect(page)->sizeDelta = {940, 290};
    Image* card = AddImage("Card", page, {0, 0}, {900, 270}, art[i].color, 40, kInk, 7);
    card->raycastTarget = false;
    AddImage("Shine", card->node(), {0, 100}, {840, 40}, Color(1, 1, 1, 0.2f), 20)->raycastTarget = false;
    AddText("Heading", card->node(), {0, 78}, {860, 70}, art[i].title, 46, Color::Hex(0xFFF4DD));
    values[i] = AddText("Value", card->node(), {0, -30}, {860, 130}, "", 110);
    if (i == 0) {
      // The first page holds two lines, so the skin name moves up and gets smaller to make room
      // for the animation name below.
      values[i]->node()->GetComponent<RectTransform>()->anchoredPosition = {0, -10};
      values[i]->fontSize = 92;
      animText = AddText("Animation", card->node(), {0, -95}, {860, 60}, "", 44, Color::Hex(0xFFE45C));
    }
  }
  for (int i = 0; i < 3; ++i) {
    Image* dot = AddImage("Dot", p, {-56.0f + 56 * i, -78}, {30, 30}, kInk.WithAlpha(0.22f), 15);
    Image* lit = AddImage("Lit", dot->node(), {0, 0}, {30, 30}, kInk, 15);
    lit->raycastTarget = false;
    auto* toggle = dot->node()->AddComponent<Toggle>();
    toggle->graphic = Ref<Graphic>(lit);
    // Set before the listener is added, so the starting state cannot trigger a page change.
    toggle->isOn = i == 0;
    view->pageDots.push_back(Ref<Toggle>(toggle));
    ScrollView* v = view;
    toggle->onValueChanged.AddListener([v, i](bool on) {
      // Without the page check, a dot turned on for the page already in view would ask the view to
      // move again.
      if (on && v->currentPage() != i) v->GoToPage(i);
    });
  }

  Button* skin = AddButton("SkinButton", p, {-236, -178}, Color::Hex(0x5BC236), Color::Hex(0x3B8A1F), "SKIN");
  Button* burst = AddButton("BurstButton", p, {236, -178}, Color::Hex(0xFF9F1C), Color::Hex(0xC8700A), "BURST");

  // The director comes last so its LateUpdate sees this frame's ragdoll pose.
  auto* d = directorNode->AddComponent<SandboxDirector>();
  // All links are set here, after the component exists, and must be in place before Start, which
  // hooks the hero's skeleton.
  d->hero = hero;
  d->enemy = enemy;
  d->enemyRenderer = enemy->node()->GetComponent<SkeletonRenderer>();
  d->enemyRagdoll = ragdoll;
  d->heroNumber = heroNumber->node();
  d->enemyNumber = enemyNumber->node();
  d->hitSparks = sparks;
  d->coinBurst = coinBurst;
  d->confetti = confetti;
  d->sparkles = sparkles;
  d->pages = view;
  d->coinText = coinText;
  d->rigText = values[0];
  d->animText = animText;
  d->knockText = values[1];
  d->fxText = values[2];
  d->floorY = floorY;
  // The order found here sets the speed, as Update drifts later clouds faster.
  for (size_t i = 0; i < scene.rootCount(); ++i)
    if (scene.root(i)->name == "Cloud") d->clouds.push_back(scene.root(i));
  // The listener holds a Ref, not the raw pointer, so a click after the director is gone does
  // nothing.
  skin->onClick.AddListener([d = Ref<SandboxDirector>(d)] {
    if (d) d->NextSkin();
  });
  burst->onClick.AddListener([d = Ref<SandboxDirector>(d)] {
    if (d) d->Burst();
  });
}

// --- director ----------------------------------------------------------------

void SandboxDirector::Start() {
  if (Skeleton* s = hero ? hero->skeleton() : nullptr) {
    // The rig may outlive this component by a frame; a Ref reads empty then.
    s->onEvent = [self = Ref<SandboxDirector>(this)](const std::string&, const std::string& event) {
      // The attack loops and can send further hits while the opponent is down or on his way back;
      // those are ignored until he stands again.
      if (event == "hit" && self && self->enemyState_ == EnemyState::Standing) self->Knock();
    };
  }
  PlayHeroStep(0);
  UpdateTexts();
}

// Wraps the step, so callers can pass heroStep_ + 1 past the end: step 4 becomes 0. The state and
// timer are set before the hero check, so the schedule runs on even without a hero.
void SandboxDirector::PlayHeroStep(size_t step) {
  heroStep_ = step % std::size(kHeroSteps);
  heroStepTime_ = 0;
  if (!hero) return;
  const HeroSkin& h = kHeroSkins[skinIndex_];
  switch (kHeroSteps[heroStep_].move) {
    case HeroMove::Idle:
      hero->SetAnimation(h.idle, true);
      break;
    case HeroMove::Attack:
      hero->SetAnimation(h.attack, true);
      break;
    case HeroMove::Run:
      hero->SetAnimation("run", true);
      break;
    case HeroMove::Hit:
      hero->SetAnimation("hit", true);
      break;
  }
}

void SandboxDirector::NextSkin() {
  skinIndex_ = (skinIndex_ + 1) % static_cast<int>(SkinCycle().size());
  // Holds back the automatic change for 4 s. A tap 2 s into a pass of 4.7 s keeps its skin at the
  // next wrap, 2.7 s later, and loses it at the one after, 7.4 s later.
  lastManualSkin_ = time_;
  ShowSkin();
  UpdateTexts();
}

void SandboxDirector::ShowSkin() {
  if (!hero) return;
  hero->SetSkin(SkinCycle()[skinIndex_]);
  // The idle and attack follow the weapon.
  if (kHeroSteps[heroStep_].move == HeroMove::Idle || kHeroSteps[heroStep_].move == HeroMove::Attack) {
    // PlayHeroStep resets the step timer, so the elapsed time is kept and put back. Otherwise
    // repeated taps on the skin button would hold the hero in his current step.
    const float t = heroStepTime_;
    PlayHeroStep(heroStep_);
    heroStepTime_ = t;
  }
  spdlog::info("sandbox: hero skin \"{}\"", SkinCycle()[skinIndex_]);
}

// Shared by the button and the timer in Update, so automatic bursts add 25 coins as well.
void SandboxDirector::Burst() {
  if (confetti) confetti->Play();
  if (coinBurst) coinBurst->Play();
  coins_ += 25;
  UpdateTexts();
}

void SandboxDirector::Knock() {
  SkeletonRagdoll2D* r = enemyRagdoll.get();
  // Enable comes last in the test, so the ragdoll is switched on only for a standing opponent; if
  // it refuses, nothing is counted or changed.
  if (!r || enemyState_ != EnemyState::Standing || !r->Enable()) return;
  // The blow lands high: the upper body flies faster, so he tips over backwards.
  SkeletonRagdoll* rd = r->ragdoll();
  // This sets all bodies to one speed, so it must come before the two lines below; run after them,
  // it would wipe out the faster root and head.
  rd->SetVelocityAll({1.0f, 3.8f});
  rd->rootBody().SetVelocity({2.6f, 4.6f});
  rd->BodyOf("head").SetVelocity({3.6f, 5.0f});
  enemyState_ = EnemyState::Ragdoll;
  enemyTime_ = 0;
  flash_ = 1;
  ++knockdowns_;
  coins_ += 10;
  if (hitSparks && enemy) {
    // The emitter is moved to where the opponent stands now, 1.3 above his feet and slightly
    // towards the hero.
    hitSparks->node()->SetPosition(enemy->node()->position() + Vec3{-0.2f, 1.3f, 0});
    hitSparks->Play();
  }
  UpdateTexts();
}

// Runs the cycle Standing, Ragdoll, Blending, Returning, Standing. Knock starts it, time ends the
// ragdoll, the blend's callback starts the walk, and arrival closes it.
void SandboxDirector::UpdateEnemy(float dt) {
  SkeletonRagdoll2D* r = enemyRagdoll.get();
  Node* e = enemy ? enemy->node() : nullptr;
  if (!r || !e) return;
  enemyTime_ += dt;
  switch (enemyState_) {
    case EnemyState::Standing:
      break;
    case EnemyState::Ragdoll:
      if (enemyTime_ >= kRagdollSeconds) {
        // The bodies stop being simulated before the node moves to where they lie, so the blend
        // starts from a pose that holds still.
        r->ragdoll()->SetKinematic(true);
        const float x = std::clamp(r->EstimatedSkeletonPosition().x, -2.4f, 2.4f);
        e->SetPosition({x, floorY, 0});
        // Set before BlendBack is called, so that a callback run at once could not have its
        // Returning state overwritten.
        enemyState_ = EnemyState::Blending;
        r->BlendBack(kBlendSeconds, [self = Ref<SandboxDirector>(this)] {
          if (!self) return;
          self->enemyState_ = EnemyState::Returning;
          if (self->enemy) self->enemy->SetAnimation("run", true);
        });
      }
      break;
    // No timer here: the callback given to BlendBack moves the state on.
    case EnemyState::Blending:
      break;
    case EnemyState::Returning: {
      const float x = e->position().x;
      const float step = kReturnSpeed * dt;
      // When the rest of the way is no longer than one step, he is put exactly on the spot.
      // Stepping on would carry him past it and back again. At 60 frames a second a step is about
      // 0.037.
      if (std::fabs(enemyHome - x) <= step) {
        e->SetPosition({enemyHome, floorY, 0});
        e->SetLocalEulerAngles({0, 180, 0});
        enemy->SetAnimation("idle", true);
        enemyState_ = EnemyState::Standing;
      } else {
        const float dir = enemyHome > x ? 1.0f : -1.0f;
        e->SetLocalEulerAngles({0, dir > 0 ? 0.0f : 180.0f, 0});
        e->SetPosition({x + dir * step, floorY, 0});
      }
      break;
    }
  }
}

void SandboxDirector::Update() {
  const float dt = Time::deltaTime();
  time_ += dt;

  heroStepTime_ += dt;
  if (heroStepTime_ >= kHeroSteps[heroStep_].seconds) {
    // Must be read before PlayHeroStep, which moves heroStep_ on. It is true at the end of the
    // last step, index 3 of 4.
    const bool wrap = heroStep_ + 1 == std::size(kHeroSteps);
    PlayHeroStep(heroStep_ + 1);
    // A fresh skin each pass, unless someone just picked one.
    if (wrap && time_ - lastManualSkin_ > 4) {
      skinIndex_ = (skinIndex_ + 1) % static_cast<int>(SkinCycle().size());
      ShowSkin();
    }
  }

  UpdateEnemy(dt);
  // Knock sets the flash to 1 and it fades at 4 per second, so it is gone after a quarter of a
  // second. After 0.1 s it is 0.6, which gives a white overlay of 0.51.
  flash_ = std::max(0.0f, flash_ - dt * 4);
  if (enemyRenderer) enemyRenderer->options.overlay = Color(1, 1, 1, 0.85f * flash_);

  if (ScrollView* v = pages.get()) {
    // Repeated on each frame of a drag, so the pages stay put until 5 s after the finger lifts.
    if (v->isDragging()) nextPageFlip_ = time_ + kPageSeconds * 2;
    if (time_ >= nextPageFlip_) {
      // Taking at least 1 avoids a division by zero while the view has no pages. With three pages,
      // page 2 is followed by page 0.
      v->GoToPage((v->currentPage() + 1) % std::max(1, v->pageCount()));
      nextPageFlip_ = time_ + kPageSeconds;
    }
  }
  if (time_ >= nextAutoBurst_) {
    Burst();
    nextAutoBurst_ = time_ + kAutoBurstSeconds;
  }

  for (size_t i = 0; i < clouds.size(); ++i) {
    Node* c = clouds[i].get();
    if (!c) continue;
    Vec3 pos = c->localPosition();
    pos.x += dt * (0.12f + 0.08f * static_cast<float>(i));
    // The jump is out of sight: the wider cloud reaches 0.8 from its centre, so at x = 4 it has
    // just cleared the sky's edge at 3.2.
    if (pos.x > 4) pos.x = -4;
    c->SetLocalPosition(pos);
  }
  UpdateTexts();
}

void SandboxDirector::LateUpdate() {
  // Numbers ride above the heads, whatever the rig or the ragdoll does.
  const float dt = Time::deltaTime();
  auto follow = [dt](Node* number, SkeletonAnimation* anim) {
    if (!number || !anim || !anim->skeleton()) return;
    const Skeleton& s = *anim->skeleton();
    const int head = s.FindBone("head");
    if (head < 0) return;
    const Vec2 target = s.bone(head).world.Translation() + Vec2{0, 0.95f};
    const Vec3 cur = number->position();
    // An exponential step makes the easing independent of the frame rate: at 60 frames a second it
    // covers about 21% of the gap, and two such steps cover the same 37% as one at 30.
    const float k = 1 - std::exp(-14 * dt);
    // The limit keeps a number from following a head too far to the side.
    const float x = std::clamp(Lerp(cur.x, target.x, k), -2.25f, 2.25f);
    number->SetPosition({x, Lerp(cur.y, target.y, k), 0});
  };
  follow(heroNumber.get(), hero.get());
  follow(enemyNumber.get(), enemy.get());
  if (enemy && enemy->skeleton()) {
    // The shadow stays on the floor under the pelvis.
    if (Node* shadow = enemy->node()->Find("Shadow")) {
      const Vec2 hip = enemy->skeleton()->bone(enemy->skeleton()->FindBone("body")).world.Translation();
      // Placed in world space because the shadow is a child of the rig node, while the ragdoll's
      // bones travel away from that node during a fall.
      shadow->SetPosition({hip.x, floorY, 0});
    }
  }
}

// Called after changes and at the end of each Update, since the animation name and particle count
// change by themselves. Labels that are missing are skipped, and without a skeleton the rig page
// keeps its last text.
void SandboxDirector::UpdateTexts() {
  if (coinText) coinText->text = std::to_string(coins_);
  if (hero && hero->skeleton()) {
    if (rigText) rigText->text = Upper(SkinCycle()[skinIndex_]);
    if (animText) animText->text = hero->skeleton()->currentAnimation();
  }
  if (knockText) knockText->text = std::to_string(knockdowns_);
  if (fxText) {
    size_t n = 0;
    for (ParticleSystem* s : {hitSparks.get(), coinBurst.get(), confetti.get(), sparkles.get()})
      if (s) n += s->particleCount();
    fxText->text = std::to_string(n);
  }
  if (heroNumber) {
    // The hero gains the opponent's 80 with each knockdown: after three he shows 125 + 240 = 365.
    if (auto* t = heroNumber->GetComponent<TextRenderer>()) t->text = std::to_string(125 + 80 * knockdowns_);
  }
}

}  // namespace tb
