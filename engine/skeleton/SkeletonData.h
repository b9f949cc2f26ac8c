// Rig data shared by every instance of a 2D skeleton: bones in parent-first
// order, slots in draw order, skins of vector-drawn attachments and keyframed
// animations. Loaded from JSON (SkeletonJson.h) and never changed afterwards,
// so one copy serves any number of Skeleton instances.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace tb {

/// One vector shape of an attachment, in the bone's local units.
struct Primitive {
  enum class Shape { Circle, Capsule, RoundedRect, Polygon };
  Shape shape = Shape::Circle;
  Vec2 center;               // circle, rounded rect
  float radius = 0;          // circle, capsule
  Vec2 from, to;             // capsule segment
  Vec2 size;                 // rounded rect, full width and height
  float cornerRadius = 0;    // rounded rect
  float rotation = 0;        // rounded rect, degrees
  std::vector<Vec2> points;  // polygon outline
  Color fill = Color::White();
  Color outline = Color::Black();
  float outlineWidth = 0;  // 0: no outline
  // Palette entries the colours were named by (-1: written out), so a recolour needs no re-parse.
  int16_t fillPalette = -1, outlinePalette = -1;
};

/// What a slot shows: a small list of primitives drawn in order.
struct Attachment {
  std::string name;
  std::vector<Primitive> primitives;
};

struct BoneData {
  std::string name;
  int parent = -1;  // always an earlier bone
  float length = 0;
  float x = 0, y = 0;
  float rotation = 0;  // degrees
  float scaleX = 1, scaleY = 1;
};

struct SlotData {
  std::string name;
  int bone = 0;
  std::string attachment;  // setup pose attachment name; empty shows nothing
  Color color = Color::White();
  int16_t colorPalette = -1;  // palette entry the colour was named by
};

/// Attachments by (slot, attachment name).
struct Skin {
  std::string name;
  std::vector<std::map<std::string, Attachment, std::less<>>> slots;  // indexed by slot
  const Attachment* Find(int slot, std::string_view name) const;
};

enum class KeyEase : uint8_t {
  Linear,
  Stepped,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InBack,
  OutBack
};
/// Eased progress for t in [0, 1].
float EvaluateEase(KeyEase ease, float t);

/// A key's ease shapes the segment from it to the next key.
struct BoneKey {
  float time = 0;
  float x = 0, y = 0;  // rotation uses x only
  KeyEase ease = KeyEase::Linear;
};

/// Values are relative to the setup pose: rotation and translation add, scale multiplies.
struct BoneTimeline {
  enum class Kind : uint8_t { Rotate, Translate, Scale };
  int bone = 0;
  Kind kind = Kind::Rotate;
  std::vector<BoneKey> keys;  // sorted by time
};

struct AttachmentKey {
  float time = 0;
  std::string name;  // empty hides the slot
};
struct AttachmentTimeline {
  int slot = 0;
  std::vector<AttachmentKey> keys;
};

struct EventKey {
  float time = 0;
  std::string name;
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<BoneTimeline> bones;
  std::vector<AttachmentTimeline> attachments;
  std::vector<EventKey> events;  // sorted by time
};

struct NamedColor {
  std::string name;
  Color color;
};

struct SkeletonData {
  std::string name;
  std::vector<NamedColor> palette;  // as authored, in file order
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // draw order, back to front
  std::vector<Skin> skins;      // skins[0] is "default"
  // Shared, never changed: a recoloured copy keeps its base's animations instead of its own.
  std::shared_ptr<const std::vector<Animation>> animations = std::make_shared<const std::vector<Animation>>();

  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  const Skin* FindSkin(std::string_view name) const;
  const Animation* FindAnimation(std::string_view name) const;
  const Skin& defaultSkin() const { return skins.front(); }
};

/// A copy of base whose named palette colours are replaced (names base lacks are ignored):
/// every slot and primitive that named one takes the new colour; the animations are base's own. Far cheaper than
/// parsing the rig again with another palette, which gives the same result.
std::shared_ptr<SkeletonData> Recolored(const SkeletonData& base, const std::vector<NamedColor>& colors);

}  // namespace tb
