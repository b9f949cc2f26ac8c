// The look every screen shares, read from assets/ui/theme.json: a palette of
// named colours, text styles (font face, size, colour, outline, shadow) and box
// styles for panels and buttons (colour, corner radius, outline, the raised
// shadow, the pressed colour and the label's text style). Layouts name styles;
// the battle's captions read the same styles.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/ui/UiDrawSink.h"

namespace tb {

class Text;
class Image;

struct UiTextStyle {
  int face = 2;  // FontFace: 0 Bold, 1 ExtraBold, 2 Black, 3 Rounded
  float size = 60;
  Color color = Color::White();
  float outline = 0;
  Color outlineColor = Color::Black();
  Vec2 shadow{0, 0};
  Color shadowColor{0, 0, 0, 0.35f};
  TextAnchor align = TextAnchor::MiddleCenter;
  /// Gap between wrapped lines, a multiple of the font's own line height.
  float lineSpacing = 1;
};

struct UiBoxStyle {
  Color color = Color::White();
  /// The colour while held (buttons); unset: the colour darkened a little.
  std::optional<Color> pressedColor;
  float radius = 0;
  float outline = 0;
  Color outlineColor = Color::Black();
  Vec2 shadow{0, 0};
  Color shadowColor = Color::Clear();
  /// Text style of a button's label.
  std::string label;
};

class UiTheme {
 public:
  std::map<std::string, Color, std::less<>> palette;
  std::map<std::string, UiTextStyle, std::less<>> textStyles;
  std::map<std::string, UiBoxStyle, std::less<>> boxStyles;

  /// Parses theme.json; on failure appends "file: /pointer: reason" lines and returns empty.
  static std::optional<UiTheme> Parse(std::string_view text, const std::string& file, std::vector<std::string>& errors);
  /// "#RRGGBB", "#RRGGBBAA" or a palette name; empty when neither.
  std::optional<Color> ParseColor(const nlohmann::json& v) const;

  const UiTextStyle* Text(std::string_view name) const;
  const UiBoxStyle* Box(std::string_view name) const;
  /// A palette colour, magenta when missing (loud on screen, never a crash).
  Color Palette(std::string_view name) const;

  void ApplyText(const UiTextStyle& s, tb::Text& t) const;
  void ApplyBox(const UiBoxStyle& s, Image& img) const;

  /// The loaded theme (the built-in fallback until the UI content is loaded).
  static const UiTheme& Current();
  static void SetCurrent(UiTheme theme);
};

/// Parses "#RRGGBB" / "#RRGGBBAA".
std::optional<Color> ParseHexColor(std::string_view s);

}  // namespace tb
