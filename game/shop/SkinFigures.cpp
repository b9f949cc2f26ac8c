/*
 * Turns a skin into a vector picture in the sprite library and returns its name and proportions.
 * SkinFigureFor derives a name from the skin and answers from its cache when it can. Otherwise
 * weapon art goes through FlatAttachment, while the other skins recolour the hero rig and pose it
 * with PosedRig; Register then scales either result to the unit box and publishes it. The rig and
 * the weapon catalogue are each read once per run, and a failed read is remembered just like a
 * good one.
 */
#include "game/shop/SkinFigures.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "engine/render/VectorSprite.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonJson.h"
#include "game/actors/ActorArt.h"
#include "game/actors/AttackAnimations.h"
#include "game/content/Assets.h"

namespace tb {

namespace {

// One primitive's outline (pass 0) or fill (pass 1), as the skeleton renderer draws it.
void AddPrimitive(VectorSprite& s, const Primitive& p, int pass, Color tint) {
  // The stroke straddles the shape's edge: with radius 10 and outlineWidth 4 the outline pass
  // draws radius 12 and the fill pass radius 8. Polygons sit out pass 0 because their stroke is
  // drawn in pass 1. A fill thinner than its stroke is floored at radius 0.
  const float w = p.outlineWidth;
  if (pass == 0 && (w <= 0 || p.shape == Primitive::Shape::Polygon)) return;
  const float grow = pass == 0 ? w * 0.5f : -w * 0.5f;
  const Color c = (pass == 0 ? p.outline : p.fill) * tint;
  switch (p.shape) {
    case Primitive::Shape::Circle:
      s.Circle(p.center, std::max(0.0f, p.radius + grow), c);
      break;
    case Primitive::Shape::Capsule:
      s.Capsule(p.from, p.to, std::max(0.0f, p.radius + grow), c);
      break;
    case Primitive::Shape::RoundedRect: {
      // The box is built around the origin in a sprite of its own, so that the placing matrix can
      // turn it about its centre.
      auto r = std::make_shared<VectorSprite>();
      const Vec2 h{p.size.x * 0.5f + grow, p.size.y * 0.5f + grow};
      r->RoundedRect({-h.x, -h.y}, h, std::max(0.0f, p.cornerRadius + grow), c);
      s.Sprite(r, Mat4::TRS({p.center.x, p.center.y, 0}, {0, 0, p.rotation}, {1, 1, 1}));
      break;
    }
    case Primitive::Shape::Polygon:
      // Fewer than three points enclose no area. The stroke goes on after the fill, so it lies
      // over the polygon's edge.
      if (p.points.size() < 3) break;
      s.Polygon(p.points, p.fill * tint);
      if (w > 0) s.Polyline(p.points, p.outline * tint, w, true);
      break;
  }
}

std::shared_ptr<VectorSprite> AttachmentPass(const Attachment& a, int pass, Color tint) {
  auto s = std::make_shared<VectorSprite>();
  for (const Primitive& p : a.primitives) AddPrimitive(*s, p, pass, tint);
  return s;
}

// Every outline under every fill, so the figure reads as one clean silhouette.
std::shared_ptr<VectorSprite> PosedRig(const std::shared_ptr<const SkeletonData>& data) {
  // The setup pose covers rigs that have no "idle" animation; Update(0) then applies the pose
  // without advancing time.
  Skeleton sk(data);
  sk.SetToSetupPose();
  if (data->FindAnimation("idle")) sk.SetAnimation("idle", true);
  sk.Update(0);
  auto out = std::make_shared<VectorSprite>();
  for (int pass = 0; pass < 2; ++pass)
    sk.Draw([&](const Affine2& world, const Attachment& a, const Color& tint) {
      out->Sprite(AttachmentPass(a, pass, tint), world.ToMat4());
    });
  return out;
}

// There are no bones here: the primitives keep their own coordinates, and the white tint leaves
// their colours as authored.
std::shared_ptr<VectorSprite> FlatAttachment(const Attachment& a) {
  auto out = std::make_shared<VectorSprite>();
  for (int pass = 0; pass < 2; ++pass) out->Sprite(AttachmentPass(a, pass, Color::White()));
  return out;
}

// Centres the picture in the unit box, its longer side 1.
SkinFigure Register(const std::string& name, const std::shared_ptr<VectorSprite>& art) {
  // Art 200 wide and 50 high gets k = 1/200 and ends up 1 by 0.25. The floor of 1e-3 keeps empty
  // art from dividing by zero. The original 200 and 50 are returned, so the caller still knows the
  // proportions.
  const Bounds2D b = art->bounds();
  const float w = std::max(1e-3f, b.max.x - b.min.x), h = std::max(1e-3f, b.max.y - b.min.y);
  const float k = 1.0f / std::max(w, h);
  const Vec2 c{(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f};
  auto unit = std::make_shared<VectorSprite>();
  // The offset is multiplied by k because the matrix scales first and moves afterwards.
  unit->Sprite(art, Mat4::TRS({-c.x * k, -c.y * k, 0}, {0, 0, 0}, {k, k, 1}));
  SpriteLibrary::Register(name, unit);
  return {name, w, h};
}

const nlohmann::json* HeroRig() {
  static std::optional<nlohmann::json> rig;
  static bool tried = false;
  if (!tried) {
    // Set before the read, so a missing or broken file is logged once and later calls return null
    // without touching the disk.
    tried = true;
    std::vector<std::string> errors;
    if (auto j = ReadJsonFile(AssetsDir() + "/rigs/hero.json", errors)) rig = nlohmann::json(*j);
    for (const auto& e : errors) spdlog::error("skin pictures: {}", e);
  }
  return rig ? &*rig : nullptr;
}

const std::vector<WeaponArt>* Weapons() {
  static std::optional<std::vector<WeaponArt>> art;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::vector<std::string> errors;
    art = LoadWeaponArt(AssetsDir(), errors);
    for (const auto& e : errors) spdlog::error("skin pictures: {}", e);
  }
  return art ? &*art : nullptr;
}

}  // namespace

// The default body, id 0, counts as uncoloured and shares the neutral hero picture with the head
// and set skins.
bool SkinFigureIsColoured(SkinType type, const SkinData& skin) { return type == SkinType::Body && skin.id != 0; }

SkinFigure SkinFigureFor(SkinType type, const SkinData& skin) {
  static std::map<std::string, SkinFigure> made;
  const bool coloured = SkinFigureIsColoured(type, skin);
  std::string name;
  if (type == SkinType::Weapon)
    name = "skinfig_weapon_" + std::to_string(skin.id);
  else
    name = coloured ? "skinfig_body_" + std::to_string(skin.id) : "skinfig_hero";
  if (auto it = made.find(name); it != made.end()) return it->second;
  SkinFigure f;
  if (type == SkinType::Weapon) {
    // An id that is not in the catalogue leaves f at its defaults, with an empty sprite name.
    if (const auto* weapons = Weapons())
      for (const WeaponArt& w : *weapons)
        if (w.weaponID == skin.id) f = Register(name, FlatAttachment(w.drawing));
  } else if (const nlohmann::json* base = HeroRig()) {
    // Recolouring works on a copy, so the cached base rig stays unchanged for the next skin.
    nlohmann::json rig = *base;
    std::string error;
    // The neutral figure is near-white so the item's tint shows as its colour.
    auto data = MakeBodySkin(rig, coloured ? skin.color : Color::Hex(0xF4F6FA), &error);
    if (data)
      f = Register(name, PosedRig(data));
    else
      spdlog::error("skin pictures: {}", error);
  }
  // Failures are cached too: the same skin returns the empty name again without another attempt.
  made[name] = f;
  return f;
}

}  // namespace tb
