/*
 * Looks up rig parts by name, evaluates key easing and makes recoloured copies of a rig. The
 * lookups are linear scans that return the first match, or -1 or null when nothing matches;
 * returned pointers lead into the rig's own containers and live no longer than those. Recolored
 * first updates the copied palette, then pushes the new colours to the slots and primitives that
 * recorded a palette index.
 */
#include "engine/skeleton/SkeletonData.h"

#include <cmath>

namespace tb {

const Attachment* Skin::Find(int slot, std::string_view name) const {
  if (slot < 0 || slot >= static_cast<int>(slots.size())) return nullptr;
  const auto& m = slots[slot];
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

float EvaluateEase(KeyEase ease, float t) {
  // Clamping keeps times outside the segment on its end values. The Back eases still leave [0, 1]
  // in between: at t = 0.5 InBack gives about -0.088 and OutBack about 1.088.
  t = Clamp01(t);
  constexpr float kBack = 1.70158f;
  switch (ease) {
    case KeyEase::Linear:
      return t;
    case KeyEase::Stepped:
      return t >= 1 ? 1 : 0;
    case KeyEase::InSine:
      return 1 - std::cos(t * kPi * 0.5f);
    case KeyEase::OutSine:
      return std::sin(t * kPi * 0.5f);
    case KeyEase::InOutSine:
      return 0.5f * (1 - std::cos(t * kPi));
    case KeyEase::InQuad:
      return t * t;
    case KeyEase::OutQuad:
      return t * (2 - t);
    case KeyEase::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case KeyEase::InBack:
      return t * t * ((kBack + 1) * t - kBack);
    case KeyEase::OutBack: {
      const float u = t - 1;
      return 1 + u * u * ((kBack + 1) * u + kBack);
    }
  }
  return t;
}

int SkeletonData::FindBone(std::string_view n) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == n) return static_cast<int>(i);
  return -1;
}

int SkeletonData::FindSlot(std::string_view n) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == n) return static_cast<int>(i);
  return -1;
}

const Skin* SkeletonData::FindSkin(std::string_view n) const {
  for (const Skin& s : skins)
    if (s.name == n) return &s;
  return nullptr;
}

const Animation* SkeletonData::FindAnimation(std::string_view n) const {
  for (const Animation& a : *animations)
    if (a.name == n) return &a;
  return nullptr;
}

std::shared_ptr<SkeletonData> Recolored(const SkeletonData& base, const std::vector<NamedColor>& colors) {
  auto out = std::make_shared<SkeletonData>(base);
  bool changed = false;
  for (const NamedColor& c : colors)
    for (NamedColor& entry : out->palette)
      if (entry.name == c.name) entry.color = c.color, changed = true;
  if (!changed) return out;
  // An index of -1 marks a colour written out in the rig, which stays as it is.
  auto take = [&](int16_t index, Color& field) {
    if (index >= 0 && static_cast<size_t>(index) < out->palette.size()) field = out->palette[index].color;
  };
  for (SlotData& slot : out->slots) take(slot.colorPalette, slot.color);
  for (Skin& skin : out->skins)
    for (auto& attachments : skin.slots)
      for (auto& [name, attachment] : attachments)
        for (Primitive& p : attachment.primitives) {
          take(p.fillPalette, p.fill);
          take(p.outlinePalette, p.outline);
        }
  return out;
}

}  // namespace tb
