/*
 * Builds each occupant as a small node tree: an actor component and its sound source on the root,
 * with the rig or sprite, number and markers on children. LoadOccupantArt turns the authored
 * catalogue into loaded rigs, which the creature builders accept, or null for the same tree
 * without skeleton data. Pickup pictures are drawn in code and shared by name through
 * SpriteLibrary. RegisterSprites therefore has to run before the treasure, diamond and obstacle
 * builders, which look their pictures up while building.
 */
#include "game/actors/OccupantTemplates.h"
#include "game/battle/BattleLayers.h"
#include "game/ui/Palette.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/Effects.h"
#include "game/foundation/SkinData.h"

namespace tb {

namespace {

constexpr float kFaceLeft = 180;  // opponents face the hero, who comes from the left

// An empty dir returns the file name alone, since a leading slash would make the path absolute.
// Both "assets" and "assets/" give "assets/rigs/hero.json".
std::string JoinAssets(const std::string& dir, const std::string& file) {
  return dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
}

// On failure the path and reason are added to errors and null is returned, so the caller can carry
// on and collect further failures.
std::shared_ptr<const SkeletonData> LoadRig(const std::string& dir, const std::string& file,
                                            std::vector<std::string>& errors) {
  std::string error;
  auto rig = LoadSkeletonData(JoinAssets(dir, file), &error);
  if (!rig) errors.push_back(JoinAssets(dir, file) + ": " + error);
  return rig;
}

// Height of the rig's setup pose above its origin, bone tips included.
float RigHeight(const std::shared_ptr<const SkeletonData>& data) {
  // The pose is set on a scratch skeleton, and bone positions can be read only once the world
  // transforms have been updated from it.
  Skeleton s(data);
  s.SetToSetupPose();
  s.UpdateWorldTransform();
  float top = 0;
  for (size_t i = 0; i < s.boneCount(); ++i) {
    const Bone& b = s.bone(static_cast<int>(i));
    const float len = data->bones[i].length;
    // The tip is the point (len, 0) in the bone's own space: a bone starting at y 2 and pointing
    // straight up with length 3 raises the top to 5.
    top = std::max({top, b.world.Translation().y, b.world.Apply({len, 0}).y});
  }
  // AddRig divides by this, so a rig with nothing above its origin counts as 1 unit tall.
  return top > 0 ? top : 1;
}

// Width of the setup pose, bone tips included; a sprawling rig is fitted by this instead of its height.
float RigWidth(const std::shared_ptr<const SkeletonData>& data) {
  Skeleton s(data);
  s.SetToSetupPose();
  s.UpdateWorldTransform();
  // Both ends start at 0, so the span takes in the origin: bones lying between x 1 and x 3 measure
  // 3 wide, not 2.
  float lo = 0, hi = 0;
  for (size_t i = 0; i < s.boneCount(); ++i) {
    const Bone& b = s.bone(static_cast<int>(i));
    const float len = data->bones[i].length;
    lo = std::min({lo, b.world.Translation().x, b.world.Apply({len, 0}).x});
    hi = std::max({hi, b.world.Translation().x, b.world.Apply({len, 0}).x});
  }
  return hi > lo ? hi - lo : 1;
}

AudioSource* AddAudio(Node* n) { return n->AddComponent<AudioSource>(); }

// A rig on its own child node, so the occupant keeps unit scale and the rig's units stay the rig's.
// `maxWidth` (when positive) keeps a wide rig inside its cell.
SkeletonAnimation* AddRig(Node* parent, const std::shared_ptr<const SkeletonData>& rig, float height,
                          const std::string& ragdollBone, float rootMass, SkeletonRagdoll2D** ragdollOut,
                          float maxWidth = 0) {
  Node* n = CreateNode("Rig", parent);
  auto* anim = n->AddComponent<SkeletonAnimation>();
  n->AddComponent<SkeletonRenderer>();
  if (rig) {
    anim->skeletonData = rig;
    // The smaller of the two scales wins and applies to both axes. A rig 3.8 tall and 6 wide,
    // asked for height 0.95 and maxWidth 1.2, gets min(0.25, 0.2) = 0.2 and ends up 0.76 tall.
    float k = height / RigHeight(rig);
    if (maxWidth > 0) k = std::min(k, maxWidth / RigWidth(rig));
    n->SetLocalScale({k, k, 1});
  } else {
    n->SetLocalScale({0.25f, 0.25f, 1});
  }
  // Turning half way round the Y axis mirrors the rig while its scale stays positive.
  n->SetLocalEulerAngles({0, kFaceLeft, 0});
  // The ragdoll is optional: with a null ragdollOut none is added, and the bone and mass arguments
  // go unused.
  if (ragdollOut) {
    auto* ragdoll = n->AddComponent<SkeletonRagdoll2D>();
    // Art that names no bone falls back to "body".
    ragdoll->settings.rootBone = ragdollBone.empty() ? "body" : ragdollBone;
    ragdoll->settings.rootMass = rootMass;
    ragdoll->settings.angularDamping = 1.5f;
    ragdoll->settings.layer = BattleLayers::DeadBody;  // a beaten body lies against the tower's walls
    *ragdollOut = ragdoll;
  }
  return anim;
}

Node* Marker(const char* name, Node* parent, Vec3 localPos) {
  Node* n = CreateNode(name, parent);
  n->SetLocalPosition(localPos);
  return n;
}

// A bouncing arrow pointing down at its owner; hidden until asked for.
Node* Pointer(Node* parent, float y) {
  Node* n = Marker("Pointer", parent, {0, y, 0});
  auto* r = n->AddComponent<ShapeRenderer>();
  r->shape.ConvexPolygon({{-0.17f, 0.08f}, {0.17f, 0.08f}, {0, -0.16f}}, kInk)
      .ConvexPolygon({{-0.12f, 0.055f}, {0.12f, 0.055f}, {0, -0.11f}}, Color::Hex(0xFFE45C))
      .RoundedRect({-0.07f, 0.05f}, {0.07f, 0.3f}, 0.05f, kInk)
      .RoundedRect({-0.04f, 0.06f}, {0.04f, 0.27f}, 0.03f, Color::Hex(0xFFE45C));
  // Above the pickup sprites at 5 and below the numbers at 30, so the arrow covers a picture but
  // not the number.
  r->orderInLayer = 15;
  // Starts hidden; GirlChallenge::TurnOnPointer is what activates the girl's.
  n->SetActive(false);
  return n;
}

// Common start of the occupants: a named node with T on it and a sound source on the same node,
// wired to T's audioSource, a field T must have. MakeBoss does these steps itself.
template <class T>
T* Occupant(const std::string& name, Node* root) {
  Node* n = CreateNode(name, root);
  auto* e = n->AddComponent<T>();
  e->audioSource = AddAudio(n);
  return e;
}

SpriteRenderer* AddSprite(Node* parent, const char* spriteName, float scale, float y) {
  Node* n = Marker("Sprite", parent, {0, y, 0});
  n->SetLocalScale({scale, scale, 1});
  auto* r = n->AddComponent<SpriteRenderer>();
  // A null name leaves the sprite empty, for pickups whose picture is chosen later;
  // ItemChallenge::Setup, for one, picks it from the id.
  if (spriteName) r->sprite = SpriteLibrary::Find(spriteName);
  r->orderInLayer = 5;
  return r;
}

// ---- pictures ----

std::shared_ptr<VectorSprite> Chest() {
  auto s = std::make_shared<VectorSprite>();
  const Color wood = Color::Hex(0xB86B2E), woodDark = Color::Hex(0x8A4A1C), gold = Color::Hex(0xF5C542);
  // Painted back to front: each kInk shape is 0.02 to 0.03 larger on each side than the coloured
  // one laid over it, and that margin is the outline.
  s->RoundedRect({-0.34f, -0.02f}, {0.34f, 0.3f}, 0.05f, kInk)
      .RoundedRect({-0.31f, 0.01f}, {0.31f, 0.27f}, 0.035f, wood)
      .Rect({-0.31f, 0.2f}, {0.31f, 0.23f}, woodDark)
      .RoundedRect({-0.36f, 0.26f}, {0.36f, 0.48f}, 0.12f, kInk)
      .RoundedRect({-0.33f, 0.29f}, {0.33f, 0.45f}, 0.1f, Color::Hex(0xD07E38))
      .Rect({-0.25f, 0.01f}, {-0.19f, 0.45f}, gold)
      .Rect({0.19f, 0.01f}, {0.25f, 0.45f}, gold)
      .RoundedRect({-0.07f, 0.17f}, {0.07f, 0.33f}, 0.03f, kInk)
      .RoundedRect({-0.05f, 0.19f}, {0.05f, 0.31f}, 0.02f, gold);
  return s;
}

std::shared_ptr<VectorSprite> CoinHeap() {
  auto s = std::make_shared<VectorSprite>();
  const Color gold = Color::Hex(0xFFC83D), light = Color::Hex(0xFFE07A);
  // The chest's lid ends at y 0.48 and is drawn in front, so coins centred at 0.5 and higher show
  // over its top. The middle coin comes last and overlaps its two neighbours.
  for (Vec2 c : {Vec2{-0.16f, 0.5f}, Vec2{0.16f, 0.5f}, Vec2{0, 0.56f}}) {
    s->Circle(c, 0.11f, kInk).Circle(c, 0.085f, gold).Circle(c, 0.05f, light);
  }
  return s;
}

std::shared_ptr<VectorSprite> Gem() {
  auto s = std::make_shared<VectorSprite>();
  s->ConvexPolygon({{-0.3f, 0.12f}, {-0.15f, 0.3f}, {0.15f, 0.3f}, {0.3f, 0.12f}, {0, -0.28f}}, kInk)
      .ConvexPolygon({{-0.25f, 0.12f}, {-0.13f, 0.26f}, {0.13f, 0.26f}, {0.25f, 0.12f}, {0, -0.22f}},
                     Color::Hex(0x3EC1FF))
      .ConvexPolygon({{-0.25f, 0.12f}, {0.25f, 0.12f}, {0, -0.22f}}, Color::Hex(0x1E8FE0))
      .ConvexPolygon({{-0.13f, 0.26f}, {0.02f, 0.26f}, {-0.08f, 0.12f}}, Color::Hex(0xBDF0FF));
  return s;
}

std::shared_ptr<VectorSprite> Blade(Color body) {
  auto s = std::make_shared<VectorSprite>();
  const int teeth = 10;
  std::vector<Vec2> outer;
  // Twenty points 18 degrees apart alternate between radius 0.42 (tooth) and 0.32 (gap). The
  // result is concave, hence Polygon and not ConvexPolygon.
  for (int i = 0; i < teeth * 2; ++i) {
    const float a = static_cast<float>(i) * 3.14159265f / teeth;
    const float r = i % 2 == 0 ? 0.42f : 0.32f;
    outer.push_back({r * std::cos(a), r * std::sin(a)});
  }
  s->Polygon(outer, kInk);
  std::vector<Vec2> inner;
  // Shrinking towards the centre leaves the ink rim: a tooth goes from 0.42 to about 0.36, so 0.06
  // of ink shows at its tip.
  for (Vec2 p : outer) inner.push_back(p * 0.86f);
  s->Polygon(inner, body)
      .Circle({0, 0}, 0.2f, Color::Hex(0xA9B7C4))
      .Circle({0, 0}, 0.09f, kInk)
      .Arc({0, 0}, 0.26f, 20, 80, Color(1, 1, 1, 0.7f), 0.04f);
  return s;
}

std::shared_ptr<VectorSprite> Bottle(Color liquid) {
  auto s = std::make_shared<VectorSprite>();
  // The half pie fills the lower half of the glass, and the thin strip across the middle forms the
  // liquid's surface. The neck and cork come later, over the glass.
  s->RoundedRect({-0.09f, 0.18f}, {0.09f, 0.36f}, 0.04f, kInk)
      .Circle({0, 0}, 0.27f, kInk)
      .Circle({0, 0}, 0.23f, Color::Hex(0xE8F4FF))
      .Pie({0, 0}, 0.23f, 180, 360, liquid)
      .Rect({-0.23f, -0.01f}, {0.23f, 0.02f}, liquid)
      .RoundedRect({-0.06f, 0.2f}, {0.06f, 0.34f}, 0.03f, Color::Hex(0xE8F4FF))
      .RoundedRect({-0.11f, 0.33f}, {0.11f, 0.41f}, 0.03f, Color::Hex(0xA0652E))
      .Circle({-0.09f, 0.08f}, 0.05f, Color(1, 1, 1, 0.8f));
  return s;
}

std::shared_ptr<VectorSprite> StickFigure(Color body) {
  auto s = std::make_shared<VectorSprite>();
  const float w = 0.08f;
  // Ink for all four limbs goes down before any of their colour, so at the shared shoulder and hip
  // one limb's outline doesn't cut across another's fill.
  s->Circle({0, 0.28f}, 0.17f, kInk)
      .Circle({0, 0.28f}, 0.13f, body)
      .Capsule({0, 0.1f}, {0, -0.12f}, w + 0.03f, kInk)
      .Capsule({0, 0.1f}, {0, -0.12f}, w, body)
      .Capsule({0, 0.05f}, {-0.2f, -0.08f}, 0.06f, kInk)
      .Capsule({0, 0.05f}, {0.2f, -0.08f}, 0.06f, kInk)
      .Capsule({0, -0.12f}, {-0.12f, -0.36f}, 0.06f, kInk)
      .Capsule({0, -0.12f}, {0.12f, -0.36f}, 0.06f, kInk)
      .Capsule({0, 0.05f}, {-0.2f, -0.08f}, 0.035f, body)
      .Capsule({0, 0.05f}, {0.2f, -0.08f}, 0.035f, body)
      .Capsule({0, -0.12f}, {-0.12f, -0.36f}, 0.035f, body)
      .Capsule({0, -0.12f}, {0.12f, -0.36f}, 0.035f, body);
  return s;
}

// Authored colours lifted towards white, so a tint shows through with the shading kept.
Color Lift(Color c) {
  // The weights sum to 1, so l stays within 0 to 1 and v within 0.55 to 1. Pure red gives l = 0.3
  // and v = 0.685. Hue is dropped and alpha is kept.
  const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  const float v = 0.55f + 0.45f * l;
  return {v, v, v, c.a};
}

// Redraws an attachment in its own primitive order, so overlaps stay as authored. Fills pass
// through Lift, while outlines keep their authored colour.
std::shared_ptr<VectorSprite> Silhouette(const Attachment& drawing) {
  auto s = std::make_shared<VectorSprite>();
  for (const Primitive& p : drawing.primitives) {
    // An outline is centred on the edge, so the shape laid underneath grows by half its width:
    // radius 0.1 with outlineWidth 0.04 gives an ink circle of 0.12 under a fill of 0.1.
    const float o = p.outlineWidth * 0.5f;
    const Color fill = Lift(p.fill);
    switch (p.shape) {
      case Primitive::Shape::Circle:
        if (o > 0) s->Circle(p.center, p.radius + o, p.outline);
        s->Circle(p.center, p.radius, fill);
        break;
      case Primitive::Shape::Capsule:
        if (o > 0) s->Capsule(p.from, p.to, p.radius + o, p.outline);
        s->Capsule(p.from, p.to, p.radius, fill);
        break;
      case Primitive::Shape::RoundedRect: {
        // The rectangle call takes two corners and no angle, so the shape is drawn around the
        // origin in a sprite of its own, then moved and turned as a whole by the matrix.
        auto r = std::make_shared<VectorSprite>();
        const Vec2 h = p.size * 0.5f;
        if (o > 0) r->RoundedRect({-h.x - o, -h.y - o}, {h.x + o, h.y + o}, p.cornerRadius + o, p.outline);
        r->RoundedRect({-h.x, -h.y}, {h.x, h.y}, p.cornerRadius, fill);
        s->Sprite(r, Mat4::TRS({p.center.x, p.center.y, 0}, {0, 0, p.rotation}, {1, 1, 1}));
        break;
      }
      case Primitive::Shape::Polygon:
        // The order is reversed here: the outline is stroked along the points rather than laid
        // under as a larger shape, so it has to follow the fill or its inner half would be
        // covered.
        s->Polygon(p.points, fill);
        if (o > 0) s->Polyline(p.points, p.outline, p.outlineWidth, true);
        break;
    }
  }
  return s;
}

}  // namespace

// ------------------------------------------------------------------ art

std::optional<OccupantArt> LoadOccupantArt(const std::string& assetsDir, std::vector<std::string>& errors) {
  // The caller's list may already hold errors, so success is judged by whether it has grown, not
  // by whether it is empty.
  const size_t before = errors.size();
  auto catalogue = LoadActorCatalogue(assetsDir, errors);
  if (!catalogue) return std::nullopt;
  OccupantArt art;
  art.stickRig = LoadRig(assetsDir, "rigs/hero.json", errors);
  auto creature = [&](const ActorArt& a) { return OccupantArt::Creature{a, LoadRig(assetsDir, a.rig, errors)}; };
  for (const ActorArt& a : catalogue->monsters) art.monsters.push_back(creature(a));
  for (const ActorArt& a : catalogue->bosses) art.bosses.push_back(creature(a));
  art.rainbowBoss = creature(catalogue->rainbowBoss);
  art.girl = creature(catalogue->girl);
  // One bad rig fails the whole set, but only after each has been tried, so a single run reports
  // them all. Art returned from here therefore has no null rig.
  if (errors.size() != before) return std::nullopt;
  return art;
}

// ------------------------------------------------------------------ templates

TextRenderer* OccupantTemplates::AddNumber(Node* parent, Vec3 localPos, float size, Color color) {
  Node* n = Marker("StrengthText", parent, localPos);
  auto* t = n->AddComponent<TextRenderer>();
  t->face = FontFace::Black;
  t->style.size = size;
  t->style.color = color;
  // Outline and shadow follow the text size: at 0.42 the outline is about 0.059 wide and the
  // shadow drops about 0.034.
  t->style.outlineWidth = size * 0.14f;
  t->style.outlineColor = kInk;
  t->style.shadowOffset = {0, -size * 0.08f};
  t->orderInLayer = 30;
  return t;
}

StickChallenge* OccupantTemplates::MakeStick(const char* name, Node* root, const OccupantArt* art) {
  auto* e = Occupant<StickChallenge>(name, root);
  SkeletonRagdoll2D* ragdoll = nullptr;
  e->enemySkeleton = AddRig(e->node(), art ? art->stickRig : nullptr, kStickHeight, "body", 20, &ragdoll);
  e->ragdoll = ragdoll;
  e->strengthText = AddNumber(e->node(), {0, kStickHeight + 0.2f, 0}, 0.42f);
  return e;
}

MonsterChallenge* OccupantTemplates::MakeMonster(const std::string& name, Node* root,
                                                 const OccupantArt::Creature* art) {
  auto* e = Occupant<MonsterChallenge>(name, root);
  // AddRig writes a plain pointer while the actor's field is a Ref, so the ragdoll passes through
  // this local.
  SkeletonRagdoll2D* ragdoll = nullptr;
  e->monsterSekeleton = AddRig(e->node(), art ? art->rig : nullptr, kMonsterHeight, art ? art->art.ragdollBone : "body",
                               25, &ragdoll, kMonsterWidth);
  e->ragdoll = ragdoll;
  // Without art the clips and attack data keep their defaults, but the node tree and its
  // references are still filled in.
  if (art) {
    e->idleAnim = art->art.idleAnim;
    e->getHitAnim = art->art.getHitAnim;
    e->attackAnimData = art->art.attackAnimData;
  }
  e->strengthText = AddNumber(e->node(), {0, kMonsterHeight + 0.2f, 0}, 0.42f, Color::Hex(0xFFB13D));
  return e;
}

BossChallenge* OccupantTemplates::MakeBoss(const std::string& name, Node* root, const OccupantArt::Creature* art) {
  Node* n = CreateNode(name, root);
  auto* b = n->AddComponent<BossChallenge>();
  b->audioSource = AddAudio(n);
  SkeletonRagdoll2D* ragdoll = nullptr;
  // Heavy enough that the design's big push throws it high, not out of the world.
  b->bossSkeleton = AddRig(n, art ? art->rig : nullptr, kBossHeight, art ? art->art.ragdollBone : "body", 90, &ragdoll);
  b->ragdoll = ragdoll;
  if (art) {
    b->idleAnim = art->art.idleAnim;
    b->getHitAnim = art->art.getHitAnim;
    b->attackAnimData = art->art.attackAnimData;
  }
  b->strengthText = AddNumber(n, {0, kBossHeight + 0.18f, 0}, 0.34f, Color::Hex(0xFF5A5A));
  return b;
}

GirlChallenge* OccupantTemplates::MakeGirl(const char* name, Node* root, const OccupantArt::Creature* art) {
  auto* e = Occupant<GirlChallenge>(name, root);
  // She gets no ragdoll, since her Die plays a dance instead of a fall; the empty bone and zero
  // mass are ignored.
  e->girlSkeleton = AddRig(e->node(), art ? art->rig : nullptr, kGirlHeight, "", 0, nullptr);
  if (art) e->attackAnimData = art->art.attackAnimData;
  // At 60% of her height, 0.45 up, this is the point GirlChallenge::Die sends the hearts from.
  e->center = Marker("Center", e->node(), {0, kGirlHeight * 0.6f, 0});
  e->pointer = Pointer(e->node(), kGirlHeight + 0.25f);
  return e;
}

TreasureChallenge* OccupantTemplates::MakeTreasure(const char* name, Node* root) {
  auto* e = Occupant<TreasureChallenge>(name, root);
  Node* chest = Marker("Chest", e->node(), {0, 0, 0});
  auto* rend = chest->AddComponent<SpriteRenderer>();
  rend->sprite = SpriteLibrary::Find("treasure_chest");
  rend->orderInLayer = 5;
  e->rend = rend;
  Node* coins = Marker("CoinBig", e->node(), {0, 0, 0});
  auto* coinRend = coins->AddComponent<SpriteRenderer>();
  coinRend->sprite = SpriteLibrary::Find("treasure_coins");
  // One below the chest's 5, which puts the coins behind it.
  coinRend->orderInLayer = 4;
  e->coinBig = coins;
  e->center = Marker("Center", e->node(), {0, 0.35f, 0});
  Node* glint = Marker("Glint", e->node(), {0, 0.3f, 0});
  glint->SetLocalScale({0.25f, 0.25f, 1});
  Effects::BuildSparkles(glint, false);
  e->pointer = Pointer(e->node(), 0.9f);
  e->strengthText = AddNumber(e->node(), {0, 0.62f, 0}, 0.3f, Color::Hex(0xFFE07A));
  return e;
}

DiamondChallenge* OccupantTemplates::MakeDiamond(const char* name, Node* root) {
  auto* e = Occupant<DiamondChallenge>(name, root);
  AddSprite(e->node(), "grid_diamond", 1.2f, 0.42f);
  Node* glint = Marker("Glint", e->node(), {0, 0.42f, 0});
  glint->SetLocalScale({0.3f, 0.3f, 1});
  Effects::BuildSparkles(glint, true);
  return e;
}

// T decides how the pickup behaves and advertised only adds the badge. Nothing here ties the two
// together, so the caller has to pass a matching pair.
template <class T>
T* OccupantTemplates::MakeWeapon(const char* name, Node* root, bool advertised) {
  auto* e = Occupant<T>(name, root);
  e->rend = AddSprite(e->node(), nullptr, 0.42f, 0.45f);
  if (advertised) {
    Node* badge = Marker("AdBadge", e->node(), {0.3f, 0.15f, 0});
    auto* r = badge->AddComponent<ShapeRenderer>();
    r->shape.RoundedRect({-0.16f, -0.09f}, {0.16f, 0.09f}, 0.06f, kInk)
        .RoundedRect({-0.13f, -0.065f}, {0.13f, 0.065f}, 0.045f, Color::Hex(0xFF9F1C));
    r->orderInLayer = 8;
    // The label borrows the number style, whose order of 30 puts it above the badge plate at 8.
    AddNumber(badge, {0, 0, 0}, 0.11f)->text = "AD";
  }
  e->strengthText = AddNumber(e->node(), {0, 0.98f, 0}, 0.36f);
  return e;
}

// The template's body is in this source file, so other sources can link only against the types
// instantiated here. A new T needs its own line.
template WeaponChallenge* OccupantTemplates::MakeWeapon<WeaponChallenge>(const char*, Node*, bool);
template WeaponAdChallenge* OccupantTemplates::MakeWeapon<WeaponAdChallenge>(const char*, Node*, bool);

StickSkinChallenge* OccupantTemplates::MakeStickSkin(const char* name, Node* root) {
  auto* e = Occupant<StickSkinChallenge>(name, root);
  e->rend = AddSprite(e->node(), nullptr, 1.0f, 0.45f);
  e->strengthText = AddNumber(e->node(), {0, 0.98f, 0}, 0.36f);
  return e;
}

template <class T>
T* OccupantTemplates::MakeObstacle(const char* name, Node* root, bool divides) {
  auto* e = Occupant<T>(name, root);
  // The blade has its own node because ObsChallenge::Setup spins it without end; the number hangs
  // on the root and so doesn't turn with it.
  Node* obs = Marker("Obs", e->node(), {0, 0.45f, 0});
  auto* r = obs->AddComponent<SpriteRenderer>();
  // The flag picks only the picture and the number's colour. The "1/" itself comes from
  // DivObsChallenge::Prefix, so that type goes with true.
  r->sprite = SpriteLibrary::Find(divides ? "blade_div" : "blade");
  r->orderInLayer = 5;
  e->obs = obs;
  // Above the blade's teeth, not on them.
  e->strengthText = AddNumber(e->node(), {0, 1.1f, 0}, 0.36f, divides ? Color::Hex(0xC9A7FF) : Color::Hex(0xFF6B6B));
  return e;
}

template ObsChallenge* OccupantTemplates::MakeObstacle<ObsChallenge>(const char*, Node*, bool);
template DivObsChallenge* OccupantTemplates::MakeObstacle<DivObsChallenge>(const char*, Node*, bool);

ItemChallenge* OccupantTemplates::MakeItem(const char* name, Node* root) {
  auto* e = Occupant<ItemChallenge>(name, root);
  e->rend = AddSprite(e->node(), nullptr, 1.0f, 0.4f);
  e->strengthText = AddNumber(e->node(), {0, 0.98f, 0}, 0.36f, Color::Hex(0x7CFF6B));
  return e;
}

// Either list may be null, which skips its pictures; the fixed ones are registered regardless.
void OccupantTemplates::RegisterSprites(const std::vector<WeaponArt>* weapons, const ListSkinData* bodySkins) {
  SpriteLibrary::Register("treasure_chest", Chest());
  SpriteLibrary::Register("treasure_coins", CoinHeap());
  SpriteLibrary::Register("grid_diamond", Gem());
  SpriteLibrary::Register("blade", Blade(Color::Hex(0xE8EEF3)));
  SpriteLibrary::Register("blade_div", Blade(Color::Hex(0xB89CFF)));
  const Color liquids[] = {Color::Hex(0x7CFF6B), Color::Hex(0xFF4FA3), Color::Hex(0x3EC1FF), Color::Hex(0xFFC83D)};
  // The index is the item id that ItemChallenge::Setup looks up when there is no authored list, so
  // ids 0 to 3 have a bottle here. The loop's 4 must match the number of liquids.
  for (int i = 0; i < 4; ++i) SpriteLibrary::Register("item_" + std::to_string(i), Bottle(liquids[i]));
  if (weapons)
    for (const WeaponArt& w : *weapons) SpriteLibrary::Register(w.sprite, Silhouette(w.drawing));
  if (bodySkins)
    for (const SkinData& s : bodySkins->skinDatas) SpriteLibrary::Register(s.sprite, StickFigure(s.color));
}

}  // namespace tb
