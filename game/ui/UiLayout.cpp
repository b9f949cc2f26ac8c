/*
 * Turns JSON descriptions of UI screens into trees of nodes, in two steps. Parsing checks the text
 * against a registry of node types and a theme and gives a tree of specs, or a list of errors;
 * building walks that tree and creates the nodes and their components. A registry entry holds a
 * type's extra fields, its checker and its builder, so types must be registered before a layout
 * using them is parsed. Parsed layouts are kept by name in a store guarded by a mutex, which can
 * drop the parsed form to save memory and parse the kept text again when the layout is next asked
 * for.
 */
#include "game/ui/UiLayout.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UiIcons.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

using nlohmann::json;

// Fields accepted on a node of whatever type; ParseNode reports others unless the type lists them.
// "style" passes here even for types that take none, because a later test gives a clearer message
// for it. A new common field must be added here or layouts using it are refused.
const char* const kCommonFields[] = {"name",   "type",  "style",    "anchor",   "pivot", "pos",     "size",
                                     "active", "alpha", "rotation", "children", "data",  "safeArea"};

// The length must match exactly: [1, 2, 3] is not a vector of 2. Callers rely on this before they
// index into the value.
bool IsVec(const json& v, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (const json& x : v)
    if (!x.is_number()) return false;
  return true;
}

// Does no checks of its own, so call it after IsVec(v, 2) has passed: v is const, and reading past
// the end of a const JSON array is undefined.
Vec2 ToVec(const json& v) { return {v[0].get<float>(), v[1].get<float>()}; }

// This and the two readers below give the fallback both for a missing key and for a value of the
// wrong type, without a message; reporting is left to the checkers. contains must come first,
// since [] on a const object needs the key to be there.
float NumberOr(const json& o, const char* key, float fallback) {
  return o.contains(key) && o[key].is_number() ? o[key].get<float>() : fallback;
}
bool BoolOr(const json& o, const char* key, bool fallback) {
  return o.contains(key) && o[key].is_boolean() ? o[key].get<bool>() : fallback;
}
std::string StringOr(const json& o, const char* key, std::string fallback = {}) {
  return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : fallback;
}

// Field checkers shared by the built-in types.
struct Check {
  const UiNodeSpec& s;
  const UiTheme& theme;
  std::vector<std::string>& errors;
  // Puts the node's JSON pointer and the key before the reason, for instance "/children/0/radius:
  // expected a number".
  void Fail(const char* key, const std::string& why) { errors.push_back(s.pointer + "/" + key + ": " + why); }
  // A missing field passes here and in the checks below, so a field that must be present needs a
  // test of its own, as a button's "style" has. Both ends of the range are allowed: with 0 to 1,
  // the value 1 passes and 1.5 fails.
  void Number(const char* key, float lo = -1e9f, float hi = 1e9f) {
    if (!s.fields.contains(key)) return;
    const json& v = s.fields[key];
    if (!v.is_number()) return Fail(key, "expected a number");
    const float f = v.get<float>();
    if (f < lo || f > hi) Fail(key, "expected a number from " + Fmt(lo) + " to " + Fmt(hi));
  }
  void Bool(const char* key) {
    if (s.fields.contains(key) && !s.fields[key].is_boolean()) Fail(key, "expected true or false");
  }
  void String(const char* key) {
    if (s.fields.contains(key) && !s.fields[key].is_string()) Fail(key, "expected a string");
  }
  void ColorField(const char* key) {
    if (s.fields.contains(key) && !theme.ParseColor(s.fields[key]))
      Fail(key, "expected \"#RRGGBB\", \"#RRGGBBAA\" or a palette name");
  }
  // Collects the allowed values while it compares, and the list is used if none matched. A value
  // that is not a string equals none of them, so it gets the same message.
  void OneOf(const char* key, std::initializer_list<const char*> values) {
    if (!s.fields.contains(key)) return;
    std::string list;
    for (const char* v : values) {
      if (s.fields[key] == v) return;
      list += std::string(list.empty() ? "" : ", ") + "\"" + v + "\"";
    }
    Fail(key, "expected one of " + list);
  }
  void Vec(const char* key, size_t n = 2) {
    if (s.fields.contains(key) && !IsVec(s.fields[key], n))
      Fail(key, n == 2 ? "expected [x, y]" : "expected " + std::to_string(n) + " numbers");
  }
  void Sprite(const char* key) {
    if (!s.fields.contains(key)) return;
    // The type is tested first because get<std::string>() throws on a value that is not a string.
    if (!s.fields[key].is_string() || !IsUiIcon(s.fields[key].get<std::string>()))
      Fail(key, "unknown sprite " + s.fields[key].dump() + " (not in the icon set)");
  }
  void TextStyleField(const char* key) {
    if (!s.fields.contains(key)) return;
    if (!s.fields[key].is_string() || !theme.Text(s.fields[key].get<std::string>()))
      Fail(key, "unknown text style " + s.fields[key].dump());
  }
  // A stream gives the short form that reads well in messages: 0.5 prints as "0.5", where
  // std::to_string would give "0.500000".
  static std::string Fmt(float f) {
    std::ostringstream o;
    o << f;
    return o.str();
  }
};

// The position in names is cast straight to TextAnchor, so the list must keep the order of that
// enum; "center" is at 4. A missing "align" arrives as an empty string, matches nothing and gives
// the fallback, which lets a text keep the alignment of its style.
TextAnchor AnchorOfAlign(const std::string& a, TextAnchor fallback) {
  static const char* names[] = {"upper-left", "upper",      "upper-right", "left",       "center",
                                "right",      "lower-left", "lower",       "lower-right"};
  for (int i = 0; i < 9; ++i)
    if (a == names[i]) return static_cast<TextAnchor>(i);
  return fallback;
}
// The names the checkers accept. They must be the same as those in AnchorOfAlign, or a name could
// pass the check and then quietly turn into the fallback.
const std::initializer_list<const char*> kAlignNames = {"upper-left", "upper", "upper-right", "left", "center", "right",
                                                        "lower-left", "lower", "lower-right"};

// Falls back when the key is missing and also when the theme cannot read the colour.
Color ColorOr(const UiTheme& t, const json& o, const char* key, Color fallback) {
  if (!o.contains(key)) return fallback;
  return t.ParseColor(o[key]).value_or(fallback);
}

// Scales red, green and blue and leaves alpha as it was, so a see-through colour stays equally
// see-through. At the default 0.85 a channel of 0.8 becomes 0.68.
Color Darker(Color c, float k = 0.85f) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A held button takes its pressed colour; the Selectable already shrinks it.
class ButtonLook : public Component {
  TB_COMPONENT(ButtonLook)
 public:
  // Set by the button's builder from the finished image. LateUpdate paints the image from these,
  // so code that wants another button colour must change them; a colour written to the image
  // directly is replaced at the next update.
  Color normal, pressed, shadow;
  void LateUpdate() override {
    auto* b = node()->GetComponent<Selectable>();
    auto* img = node()->GetComponent<Image>();
    if (!b || !img) return;
    // A button that cannot be used yet (agree before the age box is ticked) is drawn grey, its
    // raised edge too, or the style's colour would still peek out under it.
    constexpr Color kOff{0.72f, 0.75f, 0.8f, 1};
    const bool off = !b->IsInteractable();
    // Being unusable wins over being pressed. The grey takes the alpha of the normal colour, so a
    // button whose background is see-through does not turn into a solid grey box.
    const Color want = off ? kOff.WithAlpha(normal.a) : b->isPressed() ? pressed : normal;
    const Color wantShadow = off ? Darker(kOff, 0.78f).WithAlpha(shadow.a) : shadow;
    // Written just when it differs, so a button whose state has not changed leaves its image
    // untouched.
    if (!(img->color == want)) img->color = want;
    if (!(img->shadowColor == wantShadow)) img->shadowColor = wantShadow;
  }
};

// inset holds offsets from the parent's edges: min from the left and bottom, max from the right
// and top, so max is negative to move inwards. {20, 8} and {-20, -8} give position 0 and a size
// delta of (-40, -16), a label 40 narrower and 16 lower than its parent. With a null style the
// Text keeps its own defaults.
void AddLabel(Node* parent, const std::string& text, const UiTextStyle* style, const UiTheme& theme, Rect inset) {
  Node* n = CreateUiNode("Label", parent);
  RectTransform* rt = GetRect(n);
  rt->Stretch();
  rt->anchoredPosition = (inset.min + inset.max) * 0.5f;
  rt->sizeDelta = inset.max - inset.min;
  auto* t = n->AddComponent<Text>();
  if (style) theme.ApplyText(*style, *t);
  t->text = text;
}

void AddIcon(Node* parent, const std::string& sprite, Vec2 size, Vec2 pos, Color tint) {
  Node* n = CreateUiNode("Icon", parent);
  RectTransform* rt = GetRect(n);
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  auto* img = n->AddComponent<Image>();
  img->spriteName = sprite;
  img->color = tint;
  // Keeps the icon out of tap tests, so a tap on it reaches the image of the button beneath.
  img->raycastTarget = false;
}

// Built on first use, so types can be registered from anywhere without regard to the order in
// which globals start. std::less<> allows a lookup by string_view without making a string. Unlike
// the layout store it has no lock, so register types before other threads use them.
std::map<std::string, UiTypeInfo, std::less<>>& Registry() {
  static std::map<std::string, UiTypeInfo, std::less<>> types = [] {
    std::map<std::string, UiTypeInfo, std::less<>> t;
    // A bare rectangle for grouping: no extra fields and neither a checker nor a builder.
    t["node"] = {};
    t["mask"] = {UiTypeInfo::StyleKind::None, {}, nullptr, [](Node* n, const UiNodeSpec&, const UiTheme&) {
                   n->AddComponent<RectMask>();
                 }};
    t["template"] = {};  // built inactive; code copies it
    t["panel"] = {UiTypeInfo::StyleKind::Box,
                  {"color", "raycast"},
                  [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
                    Check c{s, th, e};
                    c.ColorField("color");
                    c.Bool("raycast");
                  },
                  [](Node* n, const UiNodeSpec& s, const UiTheme& th) {
                    auto* img = n->AddComponent<Image>();
                    // The style goes on first, and the fields after it fall back to what it left
                    // in the image. That way a field in the layout beats the style and a missing
                    // one keeps the style's value; the other builders follow the same order.
                    if (const UiBoxStyle* b = th.Box(StringOr(s.fields, "style"))) th.ApplyBox(*b, *img);
                    img->color = ColorOr(th, s.fields, "color", img->color);
                    // A panel stops taps unless the layout says otherwise; an image, below, lets
                    // them through unless told to catch them.
                    img->raycastTarget = BoolOr(s.fields, "raycast", true);
                  }};
    t["image"] = {
        UiTypeInfo::StyleKind::Box,
        {"color", "sprite", "radius", "outline", "outlineColor", "fill", "fillAmount", "fillOrigin", "raycast"},
        [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
          Check c{s, th, e};
          c.ColorField("color");
          c.Sprite("sprite");
          c.Number("radius", 0);
          c.Number("outline", 0);
          c.ColorField("outlineColor");
          c.OneOf("fill", {"none", "horizontal", "radial"});
          c.Number("fillAmount", 0, 1);
          c.Number("fillOrigin", 0, 3);
          c.Bool("raycast");
        },
        [](Node* n, const UiNodeSpec& s, const UiTheme& th) {
          auto* img = n->AddComponent<Image>();
          if (const UiBoxStyle* b = th.Box(StringOr(s.fields, "style"))) th.ApplyBox(*b, *img);
          const json& f = s.fields;
          img->color = ColorOr(th, f, "color", img->color);
          img->spriteName = StringOr(f, "sprite");
          img->cornerRadius = NumberOr(f, "radius", img->cornerRadius);
          img->outlineWidth = NumberOr(f, "outline", img->outlineWidth);
          img->outlineColor = ColorOr(th, f, "outlineColor", img->outlineColor);
          const std::string fill = StringOr(f, "fill", "none");
          img->fillMethod = fill == "horizontal" ? FillMethod::Horizontal
                            : fill == "radial"   ? FillMethod::Radial360
                                                 : FillMethod::None;
          img->fillAmount = NumberOr(f, "fillAmount", 1);
          // The check allows fractions between 0 and 3, and the cast cuts them off: 2.7 becomes 2.
          img->fillOrigin = static_cast<int>(NumberOr(f, "fillOrigin", 0));
          img->raycastTarget = BoolOr(f, "raycast", false);
        }};
    t["text"] = {UiTypeInfo::StyleKind::Text,
                 {"text", "color", "fontSize", "align"},
                 [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
                   Check c{s, th, e};
                   c.String("text");
                   c.ColorField("color");
                   c.Number("fontSize", 1, 1000);
                   c.OneOf("align", kAlignNames);
                 },
                 [](Node* n, const UiNodeSpec& s, const UiTheme& th) {
                   auto* t = n->AddComponent<Text>();
                   if (const UiTextStyle* st = th.Text(StringOr(s.fields, "style"))) th.ApplyText(*st, *t);
                   t->text = StringOr(s.fields, "text");
                   t->color = ColorOr(th, s.fields, "color", t->color);
                   t->fontSize = NumberOr(s.fields, "fontSize", t->fontSize);
                   t->alignment = AnchorOfAlign(StringOr(s.fields, "align"), t->alignment);
                 }};
    t["button"] = {UiTypeInfo::StyleKind::Box,
                   {"label", "icon", "iconSize", "iconColor", "color", "labelStyle"},
                   [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
                     Check c{s, th, e};
                     c.String("label");
                     c.Sprite("icon");
                     c.Number("iconSize", 0);
                     c.ColorField("iconColor");
                     c.ColorField("color");
                     c.TextStyleField("labelStyle");
                     // The general style test in ParseNode looks at a style that is there, so its
                     // absence has to be caught here.
                     if (!s.fields.contains("style")) e.push_back(s.pointer + ": a button needs a \"style\"");
                   },
                   [](Node* n, const UiNodeSpec& s, const UiTheme& th) {
                     const json& f = s.fields;
                     const UiBoxStyle* b = th.Box(StringOr(f, "style"));
                     auto* img = n->AddComponent<Image>();
                     if (b) th.ApplyBox(*b, *img);
                     img->color = ColorOr(th, f, "color", img->color);
                     img->raycastTarget = true;
                     n->AddComponent<Button>();
                     auto* look = n->AddComponent<ButtonLook>();
                     // Copied after the style and the "color" field have been applied, so that the
                     // look returns to the final colours when the button is released or becomes
                     // usable again.
                     look->normal = img->color;
                     look->shadow = img->shadowColor;
                     // The style's pressed colour belongs with the style's own colour. A button
                     // with its own "color" gets a darker shade of that instead, as does one whose
                     // style has no pressed colour.
                     look->pressed =
                         b && b->pressedColor && !f.contains("color") ? *b->pressedColor : Darker(img->color);
                     // BuildNode has already applied the rectangle, so this is the "size" field or
                     // its default. It equals the button's real size just when the anchors meet in
                     // a point; with stretched anchors it is the difference from the parent's
                     // size.
                     const Vec2 size = GetRect(n)->sizeDelta;
                     const std::string label = StringOr(f, "label");
                     const std::string icon = StringOr(f, "icon");
                     // Without "iconSize" the icon takes 0.62 of the shorter side: 62 on a button
                     // of 300 by 100.
                     const float iconSize = NumberOr(f, "iconSize", std::min(size.x, size.y) * 0.62f);
                     const Color iconColor = ColorOr(th, f, "iconColor", Color::White());
                     // The button's own "labelStyle" comes first, then the label style named by
                     // its box style.
                     const UiTextStyle* ls = th.Text(StringOr(f, "labelStyle", b ? b->label : std::string()));
                     if (!icon.empty() && !label.empty()) {
                       // Centres the icon half a button height in from the left edge. At 300 by
                       // 100 that is x = -100, or 50 from the left, and the label begins at 80,
                       // about where the 62 wide icon ends.
                       const float x = -size.x * 0.5f + size.y * 0.5f;
                       AddIcon(n, icon, {iconSize, iconSize}, {x, 4}, iconColor);
                       AddLabel(n, label, ls, th, {{size.y * 0.8f, 8}, {-20, -8}});
                     } else if (!icon.empty()) {
                       AddIcon(n, icon, {iconSize, iconSize}, {0, 4}, iconColor);
                     } else if (!label.empty()) {
                       AddLabel(n, label, ls, th, {{20, 8}, {-20, -8}});
                     }
                   }};
    t["toggle"] = {UiTypeInfo::StyleKind::Box,
                   {"isOn", "onColor", "icon", "label"},
                   [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
                     Check c{s, th, e};
                     c.Bool("isOn");
                     c.ColorField("onColor");
                     c.Sprite("icon");
                     c.String("label");
                   },
                   [](Node* n, const UiNodeSpec& s, const UiTheme& th) {
                     const json& f = s.fields;
                     auto* img = n->AddComponent<Image>();
                     const UiBoxStyle* b = th.Box(StringOr(f, "style"));
                     if (b) th.ApplyBox(*b, *img);
                     img->raycastTarget = true;
                     auto* tg = n->AddComponent<Toggle>();
                     tg->isOn = BoolOr(f, "isOn", false);
                     Node* on = CreateUiNode("On", n);
                     GetRect(on)->Stretch();
                     // Stretched with a size delta of -16, the mark is 8 smaller on each side: a
                     // 100 wide toggle gets one 84 wide.
                     GetRect(on)->sizeDelta = {-16, -16};
                     auto* onImg = on->AddComponent<Image>();
                     // A check box shows its mark while on; a plain toggle lights a filled box.
                     onImg->spriteName = StringOr(f, "icon");
                     // Needs spriteName set first, as the default depends on it: white for an
                     // icon, so that it is not tinted, and the palette's accent for the plain
                     // filled box.
                     onImg->color =
                         ColorOr(th, f, "onColor", onImg->spriteName.empty() ? th.Palette("accent") : Color::White());
                     // Takes off the same 8 as the inset, so the inner corners follow the outer
                     // ones: a radius of 20 gives 12, and one of 5 gives 0 rather than a negative
                     // number.
                     onImg->cornerRadius = b ? std::max(0.0f, b->radius - 8) : 0;
                     onImg->raycastTarget = false;
                     tg->graphic = Ref<Graphic>(onImg);
                     if (f.contains("label"))
                       AddLabel(n, StringOr(f, "label"), b ? th.Text(b->label) : nullptr, th, {});
                   }};
    t["togglegroup"] = {UiTypeInfo::StyleKind::None,
                        {"allowSwitchOff"},
                        [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
                          Check{s, th, e}.Bool("allowSwitchOff");
                        },
                        [](Node* n, const UiNodeSpec& s, const UiTheme&) {
                          // No toggles are attached here, because the node's children do not exist
                          // yet; JoinToggleGroups does it once the tree is complete.
                          n->AddComponent<ToggleGroup>()->allowSwitchOff = BoolOr(s.fields, "allowSwitchOff", false);
                        }};
    t["scroll"] = {UiTypeInfo::StyleKind::None,
                   {"pageWidth", "snap"},
                   [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
                     Check c{s, th, e};
                     c.Number("pageWidth", 0);
                     c.Bool("snap");
                   },
                   nullptr};  // built by UiLayouts::Build: its children go into the content
    t["layout"] = {
        UiTypeInfo::StyleKind::None,
        {"layout", "padding", "spacing", "align", "controlWidth", "controlHeight", "expandWidth", "expandHeight",
         "cell", "columns"},
        [](const UiNodeSpec& s, const UiTheme& th, std::vector<std::string>& e) {
          Check c{s, th, e};
          if (!s.fields.contains("layout")) e.push_back(s.pointer + ": a layout needs \"layout\"");
          c.OneOf("layout", {"horizontal", "vertical", "grid"});
          // Takes one number or a list of four. The builder repeats the same tests, so a change to
          // the accepted forms must be made in both places.
          if (s.fields.contains("padding") && !s.fields["padding"].is_number() && !IsVec(s.fields["padding"], 4))
            c.Fail("padding", "expected a number or [left, right, top, bottom]");
          if (s.fields.contains("spacing") && !s.fields["spacing"].is_number() && !IsVec(s.fields["spacing"], 2))
            c.Fail("spacing", "expected a number or [x, y]");
          c.OneOf("align", kAlignNames);
          for (const char* k : {"controlWidth", "controlHeight", "expandWidth", "expandHeight"}) c.Bool(k);
          c.Vec("cell");
          c.Number("columns", 0, 100);
        },
        [](Node* n, const UiNodeSpec& s, const UiTheme&) {
          const json& f = s.fields;
          auto* g = n->AddComponent<LayoutGroup>();
          const std::string kind = StringOr(f, "layout", "horizontal");
          g->kind = kind == "vertical" ? LayoutGroup::Kind::Vertical
                    : kind == "grid"   ? LayoutGroup::Kind::Grid
                                       : LayoutGroup::Kind::Horizontal;
          // A single number is used for the four sides; a list is read as left, right, top,
          // bottom, in the order the checker's message gives.
          if (f.contains("padding")) {
            const json& p = f["padding"];
            if (p.is_number())
              g->padding = {p.get<float>(), p.get<float>(), p.get<float>(), p.get<float>()};
            else if (IsVec(p, 4))
              g->padding = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>(), p[3].get<float>()};
          }
          if (f.contains("spacing")) {
            const json& p = f["spacing"];
            if (p.is_number())
              g->spacing = {p.get<float>(), p.get<float>()};
            else if (IsVec(p, 2))
              g->spacing = ToVec(p);
          }
          // A layout group has no style to take an alignment from, so a missing "align" means
          // centred.
          g->childAlignment = AnchorOfAlign(StringOr(f, "align"), TextAnchor::MiddleCenter);
          g->childControlWidth = BoolOr(f, "controlWidth", false);
          g->childControlHeight = BoolOr(f, "controlHeight", false);
          g->childForceExpandWidth = BoolOr(f, "expandWidth", false);
          g->childForceExpandHeight = BoolOr(f, "expandHeight", false);
          if (f.contains("cell") && IsVec(f["cell"], 2)) g->cellSize = ToVec(f["cell"]);
          g->columns = static_cast<int>(NumberOr(f, "columns", 0));
        }};
    return t;
  }();
  return types;
}

struct Store {
  struct Entry {
    std::unique_ptr<UiLayoutDoc> doc;  // null until asked for again, once forgotten
    std::string text, file;            // kept when the layout may be forgotten
  };
  // Guards docs and the entries in it. A thread must not lock a std::mutex it already holds, so
  // code that holds it may not call UiLayouts functions that lock; Parse takes no lock, which is
  // why Get can call it.
  std::mutex mutex;
  std::map<std::string, Entry, std::less<>> docs;
};
// Created on first use, so a layout can be added whatever the order in which globals start.
Store& Layouts() {
  static Store s;
  return s;
}

// Fills out from j, adding a message for what is wrong and carrying on, so one run shows the
// author of a layout many mistakes together. It stops early for a node that is not an object and
// for "children" that is not a list. ptr is the node's JSON pointer: empty for the root,
// "/children/0" for its first child.
void ParseNode(const json& j, const std::string& ptr, const UiTheme& theme, UiNodeSpec& out,
               std::vector<std::string>& errors) {
  out.pointer = ptr;
  if (!j.is_object()) {
    errors.push_back((ptr.empty() ? "/" : ptr) + ": expected a node object");
    return;
  }
  const std::string at = ptr.empty() ? "" : ptr;
  auto fail = [&](const std::string& key, const std::string& why) {
    errors.push_back(at + (key.empty() ? (at.empty() ? "/" : "") : "/" + key) + ": " + why);
  };
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
    fail("name", "expected the node's name");
  } else {
    out.name = j["name"].get<std::string>();
    // UiNodeSpec::Find splits paths at '/', so a node with one in its name could not be reached.
    if (out.name.find('/') != std::string::npos) fail("name", "a name must not contain '/'");
  }
  // Stays null when the type is missing or unknown. The tests that depend on the type are then
  // skipped, so one bad type does not set off a row of misleading messages about fields and
  // styles.
  const UiTypeInfo* info = nullptr;
  if (!j.contains("type") || !j["type"].is_string()) {
    fail("type", "expected the node's type");
  } else {
    out.type = j["type"].get<std::string>();
    info = UiTypes::Find(out.type);
    if (!info) {
      std::string known;
      for (const std::string& n : UiTypes::Names()) known += (known.empty() ? "" : ", ") + n;
      fail("type", "unknown type \"" + out.type + "\" (known: " + known + ")");
    }
  }
  // The children get specs of their own, so keeping them here would store the subtree again at
  // each level. This must happen before the type's checker runs, since that reads out.fields.
  out.fields = j;
  out.fields.erase("children");
  // Unknown fields are typos waiting to happen.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    bool ok = std::find_if(std::begin(kCommonFields), std::end(kCommonFields), [&](const char* c) { return k == c; }) !=
              std::end(kCommonFields);
    if (!ok && info) ok = std::find(info->fields.begin(), info->fields.end(), k) != info->fields.end();
    if (!ok && info) fail(k, "unknown field for a " + out.type);
  }
  if (j.contains("anchor")) {
    const json& a = j["anchor"];
    bool ok = false;
    if (a.is_string()) {
      ok = UiAnchorPreset(a.get<std::string>()).has_value();
    } else if (IsVec(a, 4)) {
      const float v[4] = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
      // The order is minX, minY, maxX, maxY, and min may equal max. [0, 0.5, 1, 0.5] is a valid
      // line across the middle, while [1, 0, 0, 1] fails because minX is greater than maxX.
      ok = std::all_of(v, v + 4, [](float x) { return x >= 0 && x <= 1; }) && v[0] <= v[2] && v[1] <= v[3];
    }
    if (!ok)
      fail("anchor",
           "expected a preset (center, top, bottom, left, right, top-left, top-right, bottom-left, bottom-right, "
           "stretch, top-stretch, bottom-stretch, middle-stretch, left-stretch, right-stretch, center-stretch) or "
           "[minX, minY, maxX, maxY] within 0..1 with min <= max");
  }
  for (const char* k : {"pivot", "pos", "size"})
    if (j.contains(k) && !IsVec(j[k], 2)) fail(k, "expected [x, y]");
  // The range is tested just for a well-formed pivot; a malformed one has been reported by the
  // loop above.
  if (j.contains("pivot") && IsVec(j["pivot"], 2)) {
    const Vec2 p = ToVec(j["pivot"]);
    if (p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1) fail("pivot", "expected values within 0..1");
  }
  if (j.contains("active") && !j["active"].is_boolean()) fail("active", "expected true or false");
  if (j.contains("safeArea") && !j["safeArea"].is_boolean()) fail("safeArea", "expected true or false");
  if (j.contains("alpha") && (!j["alpha"].is_number() || j["alpha"].get<float>() < 0 || j["alpha"].get<float>() > 1))
    fail("alpha", "expected a number from 0 to 1");
  if (j.contains("data") && !j["data"].is_object()) fail("data", "expected an object");
  if (j.contains("rotation") && !j["rotation"].is_number()) fail("rotation", "expected degrees");
  if (info && j.contains("style")) {
    if (info->style == UiTypeInfo::StyleKind::None) {
      fail("style", "a " + out.type + " takes no style");
    } else {
      // The type decides where the name is looked up: text styles for a text, box styles for the
      // others that take a style. A name from the wrong group therefore counts as unknown.
      const bool found = j["style"].is_string() && (info->style == UiTypeInfo::StyleKind::Text
                                                        ? theme.Text(j["style"].get<std::string>()) != nullptr
                                                        : theme.Box(j["style"].get<std::string>()) != nullptr);
      if (!found)
        fail("style", std::string("unknown ") + (info->style == UiTypeInfo::StyleKind::Text ? "text" : "box") +
                          " style " + j["style"].dump());
    }
  }
  // By now out has its pointer and fields, which the checker needs for its messages and its tests.
  if (info && info->check) info->check(out, theme, errors);

  if (j.contains("children")) {
    const json& c = j["children"];
    if (!c.is_array()) {
      fail("children", "expected a list of nodes");
      return;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < c.size(); ++i) {
      UiNodeSpec child;
      ParseNode(c[i], ptr + "/children/" + std::to_string(i), theme, child, errors);
      // Names must be unique among siblings so that a path leads to one node; nodes under
      // different parents may share a name. A child without a usable name has been reported
      // already and is left out of the test.
      if (!child.name.empty() && !names.insert(child.name).second)
        errors.push_back(child.pointer + "/name: \"" + child.name + "\" is already a sibling's name");
      out.children.push_back(std::move(child));
    }
  }
}

// Sets the rectangle from the common fields, with the centre as default anchor. The default pivot
// is worked out per axis: "top-stretch" runs from (0, 1) to (1, 1), so x, where min and max
// differ, gets 0.5 and y gets 1. With "top-right" the pivot is (1, 1), and a "pos" of [-20, -20]
// leaves 20 free at both edges.
void ApplyRect(RectTransform* rt, const json& f) {
  Vec2 amin{0.5f, 0.5f}, amax{0.5f, 0.5f};
  if (f.contains("anchor")) {
    const json& a = f["anchor"];
    if (a.is_string()) {
      if (auto p = UiAnchorPreset(a.get<std::string>())) std::tie(amin, amax) = *p;
    } else if (IsVec(a, 4)) {
      amin = {a[0].get<float>(), a[1].get<float>()};
      amax = {a[2].get<float>(), a[3].get<float>()};
    }
  }
  rt->SetAnchors(amin, amax);
  // By default the pivot sits on the anchor, so "pos" measures in from that edge.
  Vec2 pivot{amin.x == amax.x ? amin.x : 0.5f, amin.y == amax.y ? amin.y : 0.5f};
  if (f.contains("pivot") && IsVec(f["pivot"], 2)) pivot = ToVec(f["pivot"]);
  rt->pivot = pivot;
  const bool stretched = amin.x != amax.x || amin.y != amax.y;
  // On a stretched axis the size is added to the span between the anchors, so 0 fills it exactly;
  // on the other axis it is the size itself, 100 by default. "top-stretch" without a "size" thus
  // becomes (0, 100), full width and 100 high.
  Vec2 size = stretched ? Vec2{amin.x != amax.x ? 0.0f : 100.0f, amin.y != amax.y ? 0.0f : 100.0f} : Vec2{100, 100};
  if (f.contains("size") && IsVec(f["size"], 2)) size = ToVec(f["size"]);
  rt->sizeDelta = size;
  rt->anchoredPosition = f.contains("pos") && IsVec(f["pos"], 2) ? ToVec(f["pos"]) : Vec2{};
  rt->safeArea = BoolOr(f, "safeArea", false);
}

// Hands the nearest group down the tree. A group found further down replaces the outer one for its
// own node and what lies below it, and toggles with no group above them are left alone.
void JoinToggleGroups(Node* n, ToggleGroup* group) {
  if (auto* g = n->GetComponent<ToggleGroup>()) group = g;
  if (group)
    if (auto* t = n->GetComponent<Toggle>()) t->SetGroup(group);
  for (size_t i = 0; i < n->childCount(); ++i) JoinToggleGroups(n->child(i), group);
}

// Creates the node, then its components, then its children. The rectangle comes before the type's
// builder because the button's builder reads its size.
Node* BuildNode(const UiNodeSpec& s, Node* parent, const UiTheme& theme) {
  Node* n = CreateUiNode(s.name, parent);
  ApplyRect(GetRect(n), s.fields);
  if (s.fields.contains("alpha")) n->AddComponent<CanvasGroup>()->alpha = NumberOr(s.fields, "alpha", 1);
  if (s.fields.contains("rotation")) n->SetLocalEulerAngles({0, 0, NumberOr(s.fields, "rotation", 0)});
  const UiTypeInfo* info = UiTypes::Find(s.type);
  Node* childParent = n;
  // Handled here rather than in the registry because the children must go under an extra "Content"
  // node, and a type's builder has no way to name another parent for them.
  if (s.type == "scroll") {
    auto* sv = n->AddComponent<ScrollView>();
    sv->pageWidth = NumberOr(s.fields, "pageWidth", 0);
    sv->snapToPages = BoolOr(s.fields, "snap", true);
    auto* hit = n->AddComponent<Image>();  // the drag area
    hit->color = Color::Clear();
    Node* content = CreateUiNode("Content", n);
    GetRect(content)->Stretch();
    sv->content = Ref<RectTransform>(GetRect(content));
    childParent = content;
  } else if (info && info->build) {
    info->build(n, s, theme);
  }
  for (const UiNodeSpec& c : s.children) BuildNode(c, childParent, theme);
  // A template starts inactive even if its "active" field says true.
  if (s.type == "template" || !BoolOr(s.fields, "active", true)) n->SetActive(false);
  return n;
}

}  // namespace

// Follows the path one name at a time. An empty path gives this node and an unknown name gives
// null. Specs have no "Content" node, so that step stays on the scroll view: "list/Content/row"
// and "list/row" find the same spec. The result points into this tree and is valid as long as the
// tree is.
const UiNodeSpec* UiNodeSpec::Find(std::string_view path) const {
  const UiNodeSpec* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const UiNodeSpec* next = nullptr;
    for (const UiNodeSpec& c : at->children)
      if (c.name == head) next = &c;
    // A scroll view's pages sit under its content in the built tree.
    if (!next && at->type == "scroll" && head == "Content") next = at;
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at;
}

// Returns the lower left and upper right anchors, with y growing upwards, so "top" has y = 1.
// Equal corners mean a point; differing ones stretch along that axis. ParseNode uses an empty
// result as its sign of a bad name and spells out the names in its message, so keep the two lists
// in step.
std::optional<std::pair<Vec2, Vec2>> UiAnchorPreset(std::string_view name) {
  static const std::map<std::string, std::pair<Vec2, Vec2>, std::less<>> presets = {
      {"center", {{0.5f, 0.5f}, {0.5f, 0.5f}}},
      {"top", {{0.5f, 1}, {0.5f, 1}}},
      {"bottom", {{0.5f, 0}, {0.5f, 0}}},
      {"left", {{0, 0.5f}, {0, 0.5f}}},
      {"right", {{1, 0.5f}, {1, 0.5f}}},
      {"top-left", {{0, 1}, {0, 1}}},
      {"top-right", {{1, 1}, {1, 1}}},
      {"bottom-left", {{0, 0}, {0, 0}}},
      {"bottom-right", {{1, 0}, {1, 0}}},
      {"stretch", {{0, 0}, {1, 1}}},
      {"top-stretch", {{0, 1}, {1, 1}}},
      {"bottom-stretch", {{0, 0}, {1, 0}}},
      {"middle-stretch", {{0, 0.5f}, {1, 0.5f}}},
      {"left-stretch", {{0, 0}, {0, 1}}},
      {"right-stretch", {{1, 0}, {1, 1}}},
      {"center-stretch", {{0.5f, 0}, {0.5f, 1}}},
  };
  auto it = presets.find(name);
  if (it == presets.end()) return std::nullopt;
  return it->second;
}

// Replaces a type that already has this name, a built-in one included.
void UiTypes::Register(const std::string& name, UiTypeInfo info) { Registry()[name] = std::move(info); }

// The pointer stays good while other types are added, since a std::map does not move its entries.
// Registering the same name again changes the entry it points to.
const UiTypeInfo* UiTypes::Find(std::string_view name) {
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : &it->second;
}

std::vector<std::string> UiTypes::Names() {
  std::vector<std::string> out;
  for (const auto& [k, v] : Registry()) out.push_back(k);
  return out;
}

// Returns a layout just when no error was found, and in that case leaves errors as it was. The
// store is not touched, so the result must be passed to Add before Get can find it.
std::optional<UiLayoutDoc> UiLayouts::Parse(std::string_view text, const std::string& file, const std::string& name,
                                            const UiTheme& theme, std::vector<std::string>& errors) {
  // The last argument turns exceptions off: broken text gives a discarded value, which is tested
  // next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    errors.push_back(file + ": /: invalid JSON");
    return std::nullopt;
  }
  // Collected apart from the caller's list, so errors from other files do not make this one fail,
  // and so the file's name can be put in front: "menu.json: /children/0/size: expected [x, y]".
  std::vector<std::string> local;
  UiLayoutDoc out;
  out.name = name;
  out.file = file;
  ParseNode(doc, "", theme, out.root, local);
  if (!local.empty()) {
    for (std::string& e : local) errors.push_back(file + ": " + e);
    return std::nullopt;
  }
  return out;
}

void UiLayouts::Add(UiLayoutDoc doc, std::string text) {
  Store& s = Layouts();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string name = doc.name;
  // Finds the entry or makes a new one. Adding a name again frees the old layout, so pointers to
  // it from Get are no longer valid.
  Store::Entry& e = s.docs[name];
  // The file name must be copied before doc is moved away below.
  e.file = doc.file;
  e.text = std::move(text);
  e.doc = std::make_unique<UiLayoutDoc>(std::move(doc));
}
void UiLayouts::Clear() {
  Store& s = Layouts();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.docs.clear();
}

// Frees the parsed layouts but keeps their text, so Get can bring them back. Pointers from earlier
// Get calls to the freed layouts become invalid, so nobody may still be using one.
void UiLayouts::ForgetParsed() {
  Store& s = Layouts();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A layout added with empty text could not be parsed again, so it keeps its parsed form.
  for (auto& [name, e] : s.docs)
    if (!e.text.empty()) e.doc.reset();
}

// Returns null for an unknown name, and also if parsing the kept text fails; the errors are logged
// then, and the next call tries again. The pointer is valid until Clear, ForgetParsed or an Add
// with the same name.
const UiLayoutDoc* UiLayouts::Get(std::string_view name) {
  Store& s = Layouts();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.docs.find(name);
  if (it == s.docs.end()) return nullptr;
  Store::Entry& e = it->second;
  if (!e.doc) {
    // Checked at start-up, so it parses again; kept from now on (callers hold the pointer).
    std::vector<std::string> errors;
    // Uses the theme that is current now, so a style name has to exist in it even if the layout
    // was first checked against another theme.
    if (auto doc = Parse(e.text, e.file, it->first, UiTheme::Current(), errors))
      e.doc = std::make_unique<UiLayoutDoc>(std::move(*doc));
    for (const std::string& err : errors) spdlog::error("ui: {}", err);
  }
  return e.doc.get();
}

// In alphabetical order, as the map keeps them, and with layouts whose parsed form has been
// dropped.
std::vector<std::string> UiLayouts::Names() {
  Store& s = Layouts();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::string> out;
  for (const auto& [k, v] : s.docs) out.push_back(k);
  return out;
}

// Groups are joined after the whole tree is built, when the toggles exist. The walk starts at the
// new root without a group, so a toggle group above parent is not picked up.
Node* UiLayouts::Build(const UiNodeSpec& spec, Node* parent, const UiTheme& theme) {
  Node* root = BuildNode(spec, parent, theme);
  JoinToggleGroups(root, nullptr);
  return root;
}

// The document is just read, so the same one can be built as often as needed.
Node* UiLayouts::Build(const UiLayoutDoc& doc, Node* parent) { return Build(doc.root, parent, UiTheme::Current()); }

// On failure out keeps its old value, and the message has the same form as those from Parse, with
// "/" standing for the whole file. An empty file counts as read and gives an empty string, which
// Parse then reports as invalid JSON.
bool ReadUiFile(const std::string& path, std::string& out, std::vector<std::string>& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(path + ": /: cannot be read");
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace tb
