/*
 * Turns images, text and blockers into sink calls, with the opacity passed in multiplied into
 * their colours. Text goes through ParseColorTags, which splits it into runs of one colour, before
 * it reaches the sink. Image also supplies a hash of its drawing inputs, so a sink can tell
 * whether last frame's output still fits.
 */
#include "engine/ui/Graphic.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "engine/core/Node.h"
#include "engine/render/VectorSprite.h"

namespace tb {

RectTransform* Graphic::rectTransform() const { return node() ? node()->GetComponent<RectTransform>() : nullptr; }

Rect Graphic::DrawRect() const {
  const RectTransform* rt = rectTransform();
  return rt ? rt->rect() : Rect{};
}

void Image::Draw(UiDrawSink& sink, const Rect& r, const Mat4& toCanvas, float alpha) const {
  const Color c = color.WithAlpha(color.a * alpha);
  const bool hasOutline = outlineWidth > 0 && outlineColor.a > 0;
  if (shadowColor.a > 0 && (shadowOffset.x != 0 || shadowOffset.y != 0) && fillMethod == FillMethod::None && !sprite &&
      spriteName.empty()) {
    const Rect s{r.min + shadowOffset, r.max + shadowOffset};
    sink.FillRoundedRect(s, cornerRadius, shadowColor.WithAlpha(shadowColor.a * alpha));
  }
  // A library name takes precedence over a sprite callback, and either replaces the plain shape.
  if (!spriteName.empty()) {
    if (c.a > 0) sink.DrawSprite(spriteName, r, c);
  } else if (sprite) {
    if (fillMethod == FillMethod::Horizontal) {
      // A filled sprite is the sprite clipped to the filled part.
      const Rect part = HorizontalFillRect(r, fillAmount, fillOrigin == kFillOriginRight);
      // The clip is passed in canvas units, unlike the shapes, which stay local. Taking the
      // minimum and maximum keeps it valid when a negative scale swaps the corners.
      const Vec2 a = toCanvas.MultiplyPoint({part.min, 0}).xy(), b = toCanvas.MultiplyPoint({part.max, 0}).xy();
      sink.PushClip({{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}});
      sprite(sink, r, c);
      sink.PopClip();
    } else {
      sprite(sink, r, c);
    }
  } else if (c.a > 0) {
    switch (fillMethod) {
      case FillMethod::None:
        sink.FillRoundedRect(r, cornerRadius, c);
        break;
      case FillMethod::Horizontal:
        if (fillAmount > 0)
          sink.FillRoundedRect(HorizontalFillRect(r, fillAmount, fillOrigin == kFillOriginRight), cornerRadius, c);
        break;
      case FillMethod::Radial360: {
        RadialFillShape s = RadialFill360(r, fillAmount, fillOrigin, fillClockwise, cornerRadius);
        // A fill amount of 0 yields an empty polygon, which is not sent on.
        if (!s.polygon.empty()) sink.FillRadial(s, c);
        break;
      }
    }
  }
  // Drawn last so it lies over the fill, and around the whole rectangle even when the fill is
  // partial.
  if (hasOutline) sink.StrokeRoundedRect(r, cornerRadius, outlineColor.WithAlpha(outlineColor.a * alpha), outlineWidth);
}

namespace {

// FNV-1a over the bytes of each field, floats bit for bit.
struct StateHash {
  uint64_t h = 1469598103934665603ull;
  template <class T>
  StateHash& Add(const T& v) {
    // Hashing raw bytes makes sense just for plain values, so a string or other owning type is
    // refused at compile time.
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
    return *this;
  }
};

}  // namespace

// A new field that changes what Draw emits must be added here too, or a sink that keeps triangles
// would go on showing the old picture.
uint64_t Image::DrawState(const Rect& r, float alpha) const {
  if (sprite) return 0;
  StateHash s;
  // A library sprite is known by what the name finds and that sprite's version.
  if (!spriteName.empty()) {
    const std::shared_ptr<const VectorSprite> named = SpriteLibrary::Find(spriteName);
    // A name that finds nothing hashes as a null pointer and 0, so the state changes once the
    // sprite becomes available.
    s.Add(named.get()).Add(named ? named->version() : 0);
  }
  s.Add(r.min).Add(r.max).Add(alpha).Add(color).Add(cornerRadius).Add(outlineColor).Add(outlineWidth);
  s.Add(fillMethod).Add(fillAmount).Add(fillOrigin).Add(fillClockwise).Add(shadowOffset).Add(shadowColor);
  // Zero means draw afresh, so the lowest bit is forced on, at the cost of treating hashes that
  // differ just in that bit as equal.
  return s.h | 1;  // never 0
}

void Text::Draw(UiDrawSink& sink, const Rect& r, const Mat4& /*toCanvas*/, float alpha) const {
  if (text.empty()) return;
  const Color base = color.WithAlpha(color.a * alpha);
  TextDraw t;
  // base already carries the group opacity and is handed to the parser, so tagged runs fade along
  // with the rest.
  t.runs = richText ? ParseColorTags(text, base) : std::vector<TextRun>{{text, base}};
  t.rect = r;
  t.fontSize = fontSize;
  t.alignment = alignment;
  t.outlineWidth = outlineWidth;
  t.outlineColor = outlineColor.WithAlpha(outlineColor.a * alpha);
  t.shadowOffset = shadowOffset;
  t.shadowColor = shadowColor.WithAlpha(shadowColor.a * alpha);
  t.fontFace = fontFace;
  t.lineSpacing = lineSpacing;
  sink.DrawText(t);
}

void InputBlocker::Draw(UiDrawSink& sink, const Rect& r, const Mat4& /*toCanvas*/, float alpha) const {
  if (color.a * alpha > 0) sink.FillRoundedRect(r, 0, color.WithAlpha(color.a * alpha));
}

Rect InputBlocker::DrawRect() const {
  const RectTransform* rt = rectTransform();
  const Canvas* c = rt ? rt->canvas() : nullptr;
  if (!c) return Graphic::DrawRect();
  // The canvas rectangle brought into the node's local units (the blocker is
  // not rotated).
  const Mat4 inv = rt->LocalToCanvas().Inverse();
  const Vec2 half = c->size() * 0.5f;
  const Vec2 a = inv.MultiplyPoint({-half, 0}).xy(), b = inv.MultiplyPoint({half, 0}).xy();
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

namespace {

std::optional<Color> ParseColorValue(std::string_view v) {
  // The length check stops a lone quote from counting as both the opening and the closing one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return std::nullopt;
    uint32_t x = 0;
    for (char ch : v) {
      if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
      // Shifts in one hex digit of either case: "1f" gives 1, then 1 * 16 + 15 = 31. Eight digits
      // exactly fill the 32 bits.
      x = x * 16 +
          static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10);
    }
    if (v.size() == 6) return Color::Hex(x);
    // The low byte is alpha and the rest is the colour: FF000080 splits into FF0000 and 128 / 255,
    // about 0.5.
    return Color::Hex(x >> 8, (x & 0xFF) / 255.0f);
  }
  struct Named {
    const char* name;
    uint32_t rgb;
  };
  static constexpr Named kNames[] = {{"black", 0x000000},  {"white", 0xFFFFFF},   {"red", 0xFF0000},
                                     {"green", 0x008000},  {"blue", 0x0000FF},    {"yellow", 0xFFFF00},
                                     {"orange", 0xFFA500}, {"grey", 0x808080},    {"gray", 0x808080},
                                     {"cyan", 0x00FFFF},   {"magenta", 0xFF00FF}, {"lime", 0x00FF00}};
  for (const auto& n : kNames)
    if (v == n.name) return Color::Hex(n.rgb);
  return std::nullopt;
}

}  // namespace

std::vector<TextRun> ParseColorTags(std::string_view s, Color base) {
  std::vector<TextRun> runs;
  // The bottom entry is base and is never popped, so back() stays valid; a surplus closing tag is
  // kept as text.
  std::vector<Color> stack{base};
  std::string cur;
  // Must run before the stack changes, because pending text belongs to the colour still on top.
  // Neighbouring runs of equal colour are joined, so two adjacent red tags around "a" and "b" give
  // one run "ab".
  auto flush = [&] {
    if (cur.empty()) return;
    if (!runs.empty() && runs.back().color == stack.back()) {
      runs.back().text += cur;
    } else {
      runs.push_back({cur, stack.back()});
    }
    cur.clear();
  };
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<') {
      const size_t close = s.find('>', i);
      if (close != std::string_view::npos) {
        const std::string_view tag = s.substr(i + 1, close - i - 1);
        if (tag.rfind("color=", 0) == 0) {
          if (auto c = ParseColorValue(tag.substr(6))) {
            flush();
            // A tag alpha of 0.5 under a base alpha of 0.5 gives 0.25, so a tag cannot make faded
            // text opaque again.
            stack.push_back(c->WithAlpha(c->a * base.a));
            i = close + 1;
            continue;
          }
        } else if (tag == "/color" && stack.size() > 1) {
          flush();
          stack.pop_back();
          i = close + 1;
          continue;
        }
      }
    }
    // Only this one character is taken literally, even for a rejected tag, so a valid tag after a
    // stray "<" is still found on a later step.
    cur += s[i++];
  }
  flush();
  return runs;
}

}  // namespace tb
