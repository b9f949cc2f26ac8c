// Fonts and text. A Font wraps one TTF/OTF file through SDL2_ttf; the glyphs of
// every font share one atlas (white glyphs with alpha, tinted per vertex when
// drawn), so a screen using three faces pays for one page, not three. Glyphs
// are rendered at the pixel size they appear at on screen, rounded to a few
// buckets, so world-space numbers stay sharp while the camera zooms. An
// outline is a second glyph bitmap: the glyph grown by a disc of the outline
// width, drawn under the fill.
//
// Layout is done at one reference size and scaled, so a text measures the
// same at every zoom. Rich text understands <color=#RRGGBB[AA]>...</color>
// (and a few colour names); <b> and <i> are accepted and ignored.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

struct _TTF_Font;

namespace tb {

class Image;
class DrawList;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom, Baseline };

struct TextStyle {
  float size = 1.0f;  // font size (em) in local units
  TextAlign align = TextAlign::Center;
  TextVAlign vAlign = TextVAlign::Middle;
  Color color = Color::White();
  float outlineWidth = 0;  // local units; 0 = none
  Color outlineColor = Color::Black();
  Vec2 shadowOffset{0, 0};  // local units, y up; zero = no shadow
  Color shadowColor{0, 0, 0, 0.45f};
  float lineSpacing = 1.0f;  // multiple of the font's line skip
  float letterSpacing = 0;   // extra advance per glyph, local units
  float maxWidth = 0;        // word-wraps at spaces when > 0
  bool richText = true;
  bool operator==(const TextStyle&) const = default;
};

struct Bounds2D {
  Vec2 min, max;
  Vec2 size() const { return max - min; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

/// The families the game's look is built from (Debian font packages).
enum class FontFace { Bold, ExtraBold, Black, Rounded };

class Font {
 public:
  /// Opens a font file; null (and a logged error) when it cannot be read.
  static std::unique_ptr<Font> Load(const std::string& path);
  /// Shared instance of a family, loaded on first use; falls back to any installed face.
  static Font* Get(FontFace face = FontFace::Bold);
  /// Closes every shared font (before TTF_Quit, if anyone calls it).
  static void ReleaseShared();
  /// Starts the glyph atlas over when it grew past its budget; call between frames, never while
  /// a DrawList still refers to it (the renderer does it after each submit).
  static void TrimAtlases();
  /// Frees the glyph atlas and every font's sized rasteriser: glyphs are made again as they are
  /// drawn. For a scene change, same rule as TrimAtlases.
  static void ReleaseAtlases();
  /// Pages of the glyph atlas every font shares.
  static size_t AtlasPageCount();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& path() const { return path_; }
  /// Advance box of the laid-out text, in local units.
  Vec2 Measure(std::string_view text, const TextStyle& style);
  /// Box the text occupies when drawn at pos (local units, y up), outline and shadow included.
  Bounds2D Bounds(std::string_view text, Vec2 pos, const TextStyle& style);
  float ascent(float size) const { return refAscent_ * size / kRefPx; }
  float descent(float size) const { return refDescent_ * size / kRefPx; }
  float lineSkip(float size) const { return refLineSkip_ * size / kRefPx; }

  // --- used by DrawList::AddText ---
  struct Glyph {
    const Image* page = nullptr;     // null for blank glyphs (spaces)
    int x = 0, y = 0, w = 0, h = 0;  // atlas rectangle
    float left = 0, top = 0;         // top-left of the bitmap from the pen, pixels, y down
    int px = 0;                      // bucket size the bitmap was made at
  };
  struct LaidGlyph {
    uint32_t cp;
    Color color;
    Vec2 pen;  // local units relative to the anchor, y up, on the baseline
  };
  struct Layout {
    std::vector<LaidGlyph> glyphs;
    Bounds2D box;  // advance box relative to the anchor
  };
  void LayoutText(std::string_view text, const TextStyle& style, Layout& out);
  /// Bitmap of cp for text drawn at targetPx pixels per em, with an outline of outlinePx.
  const Glyph* GetGlyph(uint32_t cp, float targetPx, int outlinePx);
  static int BucketPx(float targetPx);

  static constexpr int kRefPx = 64;

 private:
  Font() = default;
  /// The rasteriser at px pixels per em: the layout face for kRefPx, else the one sized face.
  _TTF_Font* Face(int px);
  float RefAdvance(uint32_t cp);
  float RefKerning(uint32_t prev, uint32_t cp);
  static void ClearAtlas();

  std::string path_;
  std::vector<uint8_t> fileData_;
  _TTF_Font* refFace_ = nullptr;    // layout metrics and kerning, always at kRefPx
  _TTF_Font* sizedFace_ = nullptr;  // glyph bitmaps, resized as asked (null until needed)
  int sizedPx_ = 0;
  // Looked up for every glyph of every text each frame: hashed, not ordered. Nodes hold still,
  // so a glyph's address does too.
  std::unordered_map<uint64_t, Glyph> glyphs_;  // key: cp, px, outline; rectangles in the shared atlas
  std::unordered_map<uint32_t, float> refAdvance_;
  std::unordered_map<uint64_t, float> refKerning_;  // key: the pair of code points
  float refAscent_ = 0, refDescent_ = 0, refLineSkip_ = 0;
};

/// Decodes one UTF-8 code point from s at i (advancing i); invalid bytes give U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace tb
