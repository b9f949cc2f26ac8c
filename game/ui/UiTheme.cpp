/*
 * Reads a JSON theme into maps of colours, text styles and box styles, and copies a chosen style
 * onto a Text or Image. Parsing gathers problems in the caller's list instead of stopping at the
 * first bad field, and hands out a theme only when it added none. The palette is read before the
 * styles because their colours may name its entries; box labels are checked after both style
 * sections. A single shared theme, built in until it is replaced, serves the callers of Current().
 */
#include "game/ui/UiTheme.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/ui/Graphic.h"
#include "game/ui/Palette.h"

namespace tb {

namespace {

using nlohmann::json;

// Field readers over the theme being filled. An absent key counts as success and leaves the output
// at its default; false means a problem was recorded and the output is untouched. The reference to
// the theme lets a colour field name any palette entry stored so far.
struct Reader {
  const UiTheme& theme;
  std::string file;
  std::vector<std::string>& errors;
  void Fail(const std::string& ptr, const std::string& why) { errors.push_back(file + ": " + ptr + ": " + why); }
  bool Number(const json& o, const char* key, const std::string& ptr, float& out) {
    if (!o.contains(key)) return true;
    if (!o[key].is_number()) {
      Fail(ptr + "/" + key, "expected a number");
      return false;
    }
    out = o[key].get<float>();
    return true;
  }
  bool ColorField(const json& o, const char* key, const std::string& ptr, Color& out) {
    if (!o.contains(key)) return true;
    auto c = theme.ParseColor(o[key]);
    if (!c) {
      Fail(ptr + "/" + key, "expected \"#RRGGBB\", \"#RRGGBBAA\" or a palette name");
      return false;
    }
    out = *c;
    return true;
  }
  bool Vec(const json& o, const char* key, const std::string& ptr, Vec2& out) {
    if (!o.contains(key)) return true;
    const json& v = o[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
      Fail(ptr + "/" + key, "expected [x, y]");
      return false;
    }
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }
  // Reports keys outside the list. Without this a misspelt key would go unnoticed, since the
  // readers accept an absent field silently.
  void Known(const json& o, const std::string& ptr, std::initializer_list<const char*> keys) {
    for (auto it = o.begin(); it != o.end(); ++it) {
      bool ok = false;
      for (const char* k : keys) ok = ok || it.key() == k;
      if (!ok) Fail(ptr + "/" + it.key(), "unknown field");
    }
  }
};

// The position is cast to TextAnchor, so the order must follow that enum: "center" is 4. The loop
// in Parse uses a fixed bound of 9, so a new name needs both changed.
const char* kAligns[] = {"upper-left", "upper",      "upper-right", "left",       "center",
                         "right",      "lower-left", "lower",       "lower-right"};
// The position is stored as the style's face number, so "black" gives 2. The loop in Parse has a
// fixed bound of 4.
const char* kFaces[] = {"bold", "extrabold", "black", "rounded"};

}  // namespace

// Seven characters give an opaque colour, nine carry alpha in the last two digits. "#56C1FF80"
// reads as 0x56C1FF80: the shift leaves 0x56C1FF as the colour and 0x80 / 255 gives an alpha of
// about 0.5.
std::optional<Color> ParseHexColor(std::string_view s) {
  if (s.size() != 7 && s.size() != 9) return std::nullopt;
  if (s[0] != '#') return std::nullopt;
  // Eight hex digits fill these 32 bits exactly; the length check above is what rules out
  // overflow.
  uint32_t v = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  if (s.size() == 7) return Color::Hex(v);
  return Color::Hex(v >> 8, static_cast<float>(v & 0xFF) / 255.0f);
}

// A leading '#' selects the hex form, which takes no "/opacity" suffix; other strings are looked
// up in the palette.
std::optional<Color> UiTheme::ParseColor(const json& v) const {
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  if (!s.empty() && s[0] == '#') return ParseHexColor(s);
  // "name" or "name/0.5": a palette colour with its own opacity.
  const size_t slash = s.find('/');
  // With no slash, find gives npos and substr keeps the whole string. "ink/0.5" looks up "ink" and
  // leaves "0.5" for strtof.
  auto it = palette.find(std::string_view(s).substr(0, slash));
  if (it == palette.end()) return std::nullopt;
  if (slash == std::string::npos) return it->second;
  char* end = nullptr;
  const float a = std::strtof(s.c_str() + slash + 1, &end);
  // Leftover characters or an opacity outside 0 to 1 reject the whole value, so "ink/1.5" and
  // "ink/0.5x" give no colour.
  if (!end || *end || a < 0 || a > 1) return std::nullopt;
  return it->second.WithAlpha(a);
}

std::optional<UiTheme> UiTheme::Parse(std::string_view text, const std::string& file,
                                      std::vector<std::string>& errors) {
  // The list may already hold errors from other files, so success is judged by whether it has
  // grown since here.
  const size_t before = errors.size();
  // With exceptions switched off, a syntax error comes back as a discarded value, tested next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    errors.push_back(file + ": /: invalid JSON");
    return std::nullopt;
  }
  UiTheme theme;
  Reader r{theme, file, errors};
  if (!doc.is_object()) {
    r.Fail("/", "expected an object");
    return std::nullopt;
  }
  r.Known(doc, "", {"palette", "text", "box"});
  if (doc.contains("palette")) {
    const json& p = doc["palette"];
    if (!p.is_object())
      r.Fail("/palette", "expected an object of colours");
    else
      for (auto it = p.begin(); it != p.end(); ++it) {
        // Palette entries must be hex; one name can't refer to another. A rejected entry is not
        // stored, so a style that uses it reports an error too.
        auto c = it.value().is_string() ? ParseHexColor(it.value().get<std::string>()) : std::nullopt;
        if (!c)
          r.Fail("/palette/" + it.key(), "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
        else
          theme.palette[it.key()] = *c;
      }
  }
  if (doc.contains("text")) {
    const json& t = doc["text"];
    if (!t.is_object())
      r.Fail("/text", "expected an object of text styles");
    else
      for (auto it = t.begin(); it != t.end(); ++it) {
        const std::string ptr = "/text/" + it.key();
        const json& o = it.value();
        if (!o.is_object()) {
          r.Fail(ptr, "expected an object");
          continue;
        }
        r.Known(o, ptr,
                {"face", "size", "color", "outline", "outlineColor", "shadow", "shadowColor", "align", "lineSpacing"});
        UiTextStyle s;
        if (o.contains("face")) {
          // Stays -1 when nothing matches. A value that isn't a string equals none of the names
          // and so gets the same message.
          int f = -1;
          for (int i = 0; i < 4; ++i)
            if (o["face"] == kFaces[i]) f = i;
          if (f < 0)
            r.Fail(ptr + "/face", "expected \"bold\", \"extrabold\", \"black\" or \"rounded\"");
          else
            s.face = f;
        }
        if (o.contains("align")) {
          int a = -1;
          for (int i = 0; i < 9; ++i)
            if (o["align"] == kAligns[i]) a = i;
          if (a < 0)
            r.Fail(ptr + "/align", "unknown alignment");
          else
            s.align = static_cast<TextAnchor>(a);
        }
        r.Number(o, "size", ptr, s.size);
        // Also runs when the size is absent or of the wrong type: the default of 60 then passes,
        // so a wrong type is reported once.
        if (!(s.size > 0)) r.Fail(ptr + "/size", "expected a positive size");
        r.ColorField(o, "color", ptr, s.color);
        r.Number(o, "outline", ptr, s.outline);
        r.ColorField(o, "outlineColor", ptr, s.outlineColor);
        r.Vec(o, "shadow", ptr, s.shadow);
        r.ColorField(o, "shadowColor", ptr, s.shadowColor);
        r.Number(o, "lineSpacing", ptr, s.lineSpacing);
        if (!(s.lineSpacing > 0.5f && s.lineSpacing <= 3))
          r.Fail(ptr + "/lineSpacing", "expected a number from 0.5 to 3");
        // Stored even if some fields failed. The theme is dropped in that case anyway, but the
        // entry keeps box labels naming it from being reported as unknown.
        theme.textStyles[it.key()] = s;
      }
  }
  if (doc.contains("box")) {
    const json& b = doc["box"];
    if (!b.is_object())
      r.Fail("/box", "expected an object of box styles");
    else
      for (auto it = b.begin(); it != b.end(); ++it) {
        const std::string ptr = "/box/" + it.key();
        const json& o = it.value();
        if (!o.is_object()) {
          r.Fail(ptr, "expected an object");
          continue;
        }
        r.Known(o, ptr,
                {"color", "pressedColor", "radius", "outline", "outlineColor", "shadow", "shadowColor", "label"});
        UiBoxStyle s;
        r.ColorField(o, "color", ptr, s.color);
        if (o.contains("pressedColor")) {
          Color c;
          // The contains test above matters: ColorField also returns true for an absent key, and
          // an unset pressedColor has its own meaning (the darkened colour).
          if (r.ColorField(o, "pressedColor", ptr, c)) s.pressedColor = c;
        }
        r.Number(o, "radius", ptr, s.radius);
        r.Number(o, "outline", ptr, s.outline);
        r.ColorField(o, "outlineColor", ptr, s.outlineColor);
        r.Vec(o, "shadow", ptr, s.shadow);
        r.ColorField(o, "shadowColor", ptr, s.shadowColor);
        if (o.contains("label")) {
          if (!o["label"].is_string())
            r.Fail(ptr + "/label", "expected a text style name");
          else
            s.label = o["label"].get<std::string>();
        }
        theme.boxStyles[it.key()] = s;
      }
  }
  // Labels name text styles: check them once all are read.
  for (const auto& [name, s] : theme.boxStyles)
    if (!s.label.empty() && !theme.Text(s.label))
      r.Fail("/box/" + name + "/label", "unknown text style \"" + s.label + "\"");
  if (errors.size() != before) return std::nullopt;
  return theme;
}

// The result points into the map, so it lasts only as long as the theme's entry does; null means
// no such style.
const UiTextStyle* UiTheme::Text(std::string_view name) const {
  auto it = textStyles.find(name);
  return it == textStyles.end() ? nullptr : &it->second;
}

const UiBoxStyle* UiTheme::Box(std::string_view name) const {
  auto it = boxStyles.find(name);
  return it == boxStyles.end() ? nullptr : &it->second;
}

Color UiTheme::Palette(std::string_view name) const {
  auto it = palette.find(name);
  return it == palette.end() ? Color(1, 0, 1, 1) : it->second;
}

// Overwrites the full set of style fields, so a label can be restyled without traces of its former
// style. The parameter is spelled tb::Text because the method Text hides the class name here.
void UiTheme::ApplyText(const UiTextStyle& s, tb::Text& t) const {
  t.fontFace = s.face;
  t.fontSize = s.size;
  t.color = s.color;
  t.outlineWidth = s.outline;
  t.outlineColor = s.outlineColor;
  t.shadowOffset = s.shadow;
  t.shadowColor = s.shadowColor;
  t.alignment = s.align;
  t.lineSpacing = s.lineSpacing;
}

// pressedColor and label are not copied; code that builds a button has to take them from the style
// itself.
void UiTheme::ApplyBox(const UiBoxStyle& s, Image& img) const {
  img.color = s.color;
  img.cornerRadius = s.radius;
  img.outlineWidth = s.outline;
  img.outlineColor = s.outlineColor;
  img.shadowOffset = s.shadow;
  img.shadowColor = s.shadowColor;
}

namespace {
// Built on first use, so it doesn't depend on the order in which other statics are initialised.
UiTheme& CurrentTheme() {
  static UiTheme theme = [] {
    // Enough to draw something sensible before the content is loaded (tests, tools).
    UiTheme t;
    t.palette = {{"ink", kInk},
                 {"white", Color::White()},
                 {"sky", Color::Hex(0x56C1FF)},
                 {"green", Color::Hex(0x2E9E4F)},
                 {"red", Color::Hex(0xB8323C)}};
    // Fields not set here keep the struct's defaults, white at size 60. The fallback has no box
    // styles, so Box() returns null for every name until a loaded theme is set.
    UiTextStyle caption;
    caption.outline = 7;
    caption.outlineColor = kInk;
    t.textStyles["caption"] = caption;
    UiTextStyle title;
    title.outline = 12;
    title.outlineColor = kInk;
    title.shadow = {0, -10};
    t.textStyles["title"] = title;
    return t;
  }();
  return theme;
}
}  // namespace

const UiTheme& UiTheme::Current() { return CurrentTheme(); }
// Assigns in place: a reference from Current() stays valid and shows the new theme, but pointers
// got earlier from Text() or Box() refer to the old maps and must not be kept.
void UiTheme::SetCurrent(UiTheme theme) { CurrentTheme() = std::move(theme); }

}  // namespace tb
