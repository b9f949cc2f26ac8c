/*
 * Turns text into positioned glyphs and glyph bitmaps, using SDL2_ttf to measure and rasterise.
 * Layout and drawing are kept apart: LayoutText works from advances and kerning taken at one
 * reference size and scaled, while GetGlyph rasterises at a size rounded to a bucket and copies
 * the coverage into alpha pages shared by every loaded font. Each font caches its glyphs with
 * pointers into those pages, so pages and glyph caches have to be emptied together, which
 * ClearAtlas does through the registry of loaded fonts. Get hands out one shared font per face and
 * falls back to another face when the wanted one cannot be loaded.
 */
#include "engine/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/render/Image.h"

namespace tb {

namespace {

// Small pages: a battle's glyphs, all faces together, fit in one or two, and each page costs
// its pixels twice (alpha bytes here, RGBA in the texture).
constexpr int kPageSize = 512;
constexpr size_t kMaxPages = 4;  // past this the atlas starts over at the next trim
constexpr int kPad = 1;          // empty border around each glyph so bilinear taps stay clean

// Shelf packing into the pages every font shares.
struct GlyphAtlas {
  // Held by pointer so an Image keeps its address when the vector grows; cached glyphs point at
  // these images.
  std::vector<std::unique_ptr<Image>> pages;
  // The open shelf on the last page: the next free x, the shelf's top, and its tallest box so far.
  // Earlier pages are never returned to.
  int shelfX = 0, shelfY = 0, shelfH = 0;

  // Places a w by h box left to right on the current shelf, opens a new shelf below when the row
  // is full, and a new page when the height is used up. With 500 of 512 columns taken, a 20 wide
  // box starts a new shelf at x 0, lowered by the height of the tallest box on the old one.
  // Returns false, leaving the outputs untouched, only for a box larger than a whole page.
  bool Pack(int w, int h, int& page, int& x, int& y) {
    if (w > kPageSize || h > kPageSize) return false;
    if (pages.empty()) pages.push_back(std::make_unique<Image>(kPageSize, kPageSize, Image::Format::Alpha));
    if (shelfX + w > kPageSize) {
      // shelfY has to advance by the old shelfH before that is zeroed, or the new shelf would
      // overlap the old one.
      shelfY += shelfH;
      shelfX = 0;
      shelfH = 0;
    }
    if (shelfY + h > kPageSize) {
      pages.push_back(std::make_unique<Image>(kPageSize, kPageSize, Image::Format::Alpha));
      shelfX = shelfY = shelfH = 0;
    }
    page = static_cast<int>(pages.size()) - 1;
    x = shelfX;
    y = shelfY;
    shelfX += w;
    shelfH = std::max(shelfH, h);
    return true;
  }
  void Clear() {
    pages.clear();
    shelfX = shelfY = shelfH = 0;
  }
};

GlyphAtlas& Atlas() {
  static GlyphAtlas atlas;
  return atlas;
}

// Every font that Load returned and that still lives, shared or not. Load adds to it and the
// destructor removes, so a walk over it meets no dead pointers.
std::vector<Font*>& AllFonts() {
  static std::vector<Font*> all;
  return all;
}

std::map<FontFace, std::unique_ptr<Font>>& SharedFonts() {
  // The registry and the atlas must outlive the shared fonts: their destructors leave the
  // registry at exit, and their glyphs point into the atlas.
  AllFonts();
  Atlas();
  static std::map<FontFace, std::unique_ptr<Font>> fonts;
  return fonts;
}

// Fixed system paths, so a face may be absent on a given machine; Load then fails and Get tries
// the other faces.
const char* FaceFile(FontFace face) {
  switch (face) {
    case FontFace::Bold:
      return "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf";
    case FontFace::ExtraBold:
      return "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-ExtraBold.otf";
    case FontFace::Black:
      return "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf";
    case FontFace::Rounded:
      return "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
  }
  return "";
}

struct NamedColor {
  const char* name;
  uint32_t rgb;
};
constexpr std::array<NamedColor, 9> kNamedColors{{{"white", 0xFFFFFF},
                                                  {"black", 0x000000},
                                                  {"red", 0xFF0000},
                                                  {"green", 0x00FF00},
                                                  {"blue", 0x0000FF},
                                                  {"yellow", 0xFFFF00},
                                                  {"orange", 0xFFA500},
                                                  {"purple", 0xA020F0},
                                                  {"grey", 0x808080}}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the value of a color tag, with or without double quotes: '#' plus 6 or 8 hex digits, or
// one of the lower-case names above. "#FF8000" gives 1, 128/255 (about 0.5), 0 and full alpha,
// since the fourth byte stays 255 unless two more digits are given. On failure out is left as it
// was.
bool ParseColor(std::string_view v, Color& out) {
  if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return false;
    uint32_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < v.size(); i += 2) {
      const int hi = HexDigit(v[i]), lo = HexDigit(v[i + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes[i / 2] = static_cast<uint32_t>(hi * 16 + lo);
    }
    out = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    return true;
  }
  for (const NamedColor& n : kNamedColors)
    if (v == n.name) {
      out = Color::Hex(n.rgb);
      return true;
    }
  return false;
}

}  // namespace

// Decodes the code point at s[i] and moves i past it; i must be less than s.size(). The lead byte
// gives the number of continuation bytes and each of those adds six bits: E2 82 AC goes 0x2, 0x82,
// 0x20AC. A byte that cannot start a sequence is consumed and yields U+FFFD, so a caller's loop
// always advances.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so a character that follows a truncated sequence is
    // still decoded on the next call.
    if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
  }
  return cp;
}

// Reads the whole file into memory and opens it at the reference size, which also proves that it
// is a usable font. Returns null after logging on any failure; only a font that opened joins the
// registry.
std::unique_ptr<Font> Font::Load(const std::string& path) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    spdlog::error("font: TTF_Init failed: {}", TTF_GetError());
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    spdlog::error("font: cannot open {}", path);
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  f->path_ = path;
  f->fileData_.assign(std::istreambuf_iterator<char>(in), {});
  TTF_Font* ref = f->Face(kRefPx);
  if (!ref) return nullptr;
  f->refAscent_ = static_cast<float>(TTF_FontAscent(ref));
  // SDL2_ttf reports the descent as a negative number below the baseline; it is stored as a
  // positive distance so that layout can add it to the ascent.
  f->refDescent_ = static_cast<float>(-TTF_FontDescent(ref));
  f->refLineSkip_ = static_cast<float>(TTF_FontLineSkip(ref));
  AllFonts().push_back(f.get());
  return f;
}

// The returned pointer belongs to the shared map and lasts until ReleaseShared. A substitute is
// stored under the face that was asked for, so later calls do not repeat the search. A total
// failure is not stored, so the next call tries the files again.
Font* Font::Get(FontFace face) {
  auto& shared = SharedFonts();
  auto it = shared.find(face);
  if (it != shared.end()) return it->second.get();
  std::unique_ptr<Font> f = Font::Load(FaceFile(face));
  for (FontFace other : {FontFace::Bold, FontFace::Rounded, FontFace::ExtraBold, FontFace::Black}) {
    if (f) break;
    if (other != face) f = Font::Load(FaceFile(other));
  }
  if (!f) {
    spdlog::error("font: no usable font installed");
    return nullptr;
  }
  Font* raw = f.get();
  shared[face] = std::move(f);
  return raw;
}

// Invalidates every pointer Get has returned. The pages stay, and the space these fonts' glyphs
// took in them is not reused until ClearAtlas runs.
void Font::ReleaseShared() { SharedFonts().clear(); }

// Besides the pages, closes each font's resizable face. The reference face stays open, as
// measuring depends on it, and Face reopens the other from the bytes in memory when next asked.
void Font::ReleaseAtlases() {
  ClearAtlas();
  for (Font* f : AllFonts()) {
    if (f->sizedFace_) TTF_CloseFont(f->sizedFace_);
    f->sizedFace_ = nullptr;
    f->sizedPx_ = 0;
  }
}

// Starts over once a fifth page exists. Glyph and page pointers obtained earlier are dead after
// that, so this must not run while something still draws from them.
void Font::TrimAtlases() {
  if (Atlas().pages.size() > kMaxPages) ClearAtlas();
}

size_t Font::AtlasPageCount() { return Atlas().pages.size(); }

// Both halves belong together: a cached glyph left behind would point into a destroyed page.
// Glyphs come back one by one as GetGlyph is asked for them.
void Font::ClearAtlas() {
  for (Font* f : AllFonts()) f->glyphs_.clear();
  Atlas().Clear();
}

// The faces read from fileData_ for as long as they are open, so they are closed here, before the
// members are destroyed.
Font::~Font() {
  if (sizedFace_) TTF_CloseFont(sizedFace_);
  if (refFace_) TTF_CloseFont(refFace_);
  auto& all = AllFonts();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Returns a face set to px, or null after logging. The reference size has a face of its own that
// is never resized, so measuring between two rasterisations does not disturb the other. A pointer
// returned for any other size is resized in place by a later call with a different size.
TTF_Font* Font::Face(int px) {
  // One FreeType face per size costs a copy of the font's tables and caches each; a single
  // face resized to the bucket asked for makes the same bitmaps (glyphs are made once each).
  TTF_Font*& face = px == kRefPx ? refFace_ : sizedFace_;
  if (face && (px == kRefPx || sizedPx_ == px)) return face;
  if (face) {
    if (TTF_SetFontSize(face, px) == 0) {
      sizedPx_ = px;
      return face;
    }
    spdlog::error("font: cannot size {} to {} px: {}", path_, px, TTF_GetError());
    return nullptr;
  }
  // The memory is not copied, so fileData_ must stay unchanged while a face is open. The 1 passed
  // below makes SDL2_ttf close the stream itself.
  SDL_RWops* rw = SDL_RWFromConstMem(fileData_.data(), static_cast<int>(fileData_.size()));
  face = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
  if (!face) {
    spdlog::error("font: cannot open {} at {} px: {}", path_, px, TTF_GetError());
    return nullptr;
  }
  if (px != kRefPx) sizedPx_ = px;
  return face;
}

// Rounds a wanted pixel size to one of a limited set, so that smooth zooming reuses bitmaps
// instead of filling the atlas. Steps widen with size: 2 up to 32, 4 up to 64, 8 up to 128, then
// 16, with the result kept between 8 and 256. For instance 45 gives (45 + 2) / 4 * 4 = 44, and 300
// gives 256.
int Font::BucketPx(float targetPx) {
  const int t = static_cast<int>(std::lround(targetPx));
  auto snap = [&](int step) { return std::max(step, (t + step / 2) / step * step); };
  if (t <= 8) return 8;
  if (t <= 32) return snap(2);
  if (t <= 64) return snap(4);
  if (t <= 128) return snap(8);
  return std::min(256, snap(16));
}

// Advance in pixels at the reference size; callers scale it. A glyph whose metrics cannot be read
// counts as 0, and that result is cached too.
float Font::RefAdvance(uint32_t cp) {
  auto it = refAdvance_.find(cp);
  if (it != refAdvance_.end()) return it->second;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  TTF_Font* ref = Face(kRefPx);
  if (ref && TTF_GlyphMetrics32(ref, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) adv = 0;
  refAdvance_[cp] = static_cast<float>(adv);
  return static_cast<float>(adv);
}

float Font::RefKerning(uint32_t prev, uint32_t cp) {
  // The pair is ordered: kerning of "AV" and of "VA" are separate entries.
  const uint64_t key = static_cast<uint64_t>(prev) << 32 | cp;
  auto it = refKerning_.find(key);
  if (it != refKerning_.end()) return it->second;
  TTF_Font* ref = Face(kRefPx);
  const float k = ref ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(ref, prev, cp)) : 0.0f;
  refKerning_[key] = k;
  return k;
}

// Returns the cached bitmap for a code point, size bucket and outline width, making it on first
// use. The outline width is in pixels of the bucket size. The caller must scale from g.px to the
// size it draws at. Null means only that no face could be opened; a glyph without ink is still
// returned and cached.
const Font::Glyph* Font::GetGlyph(uint32_t cp, float targetPx, int outlinePx) {
  const int px = BucketPx(targetPx);
  outlinePx = std::clamp(outlinePx, 0, 64);
  // Outline in bits 0 to 7, size from bit 8, code point from bit 24. The clamp above keeps the
  // outline from spilling into the size bits, and sizes up to 256 stay below bit 24.
  const uint64_t key = (static_cast<uint64_t>(cp) << 24) | (static_cast<uint64_t>(px) << 8) | outlinePx;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return &it->second;

  Glyph g;
  g.px = px;
  TTF_Font* face = Face(px);
  if (!face) return nullptr;
  // Coverage of the plain glyph, cropped to its ink.
  std::vector<uint8_t> alpha;
  int w = 0, h = 0;
  float left = 0, top = 0;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  SDL_Surface* raw = nullptr;
  // A code point the font lacks leaves raw null and ends up as an empty glyph.
  if (TTF_GlyphIsProvided32(face, cp) && TTF_GlyphMetrics32(face, cp, &minx, &maxx, &miny, &maxy, &adv) == 0)
    raw = TTF_RenderGlyph32_Blended(face, cp, SDL_Color{255, 255, 255, 255});
  // RGBA32 fixes the byte order in memory, so alpha is the fourth byte on any platform.
  SDL_Surface* rgba = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (raw) SDL_FreeSurface(raw);
  if (rgba) {
    // Where SDL2_ttf puts the pen and the baseline inside a single-glyph surface.
    const int originX = std::max(0, -minx);
    // Column originX is the pen and row originY the baseline. With minx -3 the pen sits at column
    // 3, so ink starting at column 0 gives left = -3; with an ascent of 40, ink starting at row 10
    // gives top = -30, y being down here.
    const int originY = TTF_FontAscent(face);
    int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
    SDL_LockSurface(rgba);
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
      for (int x = 0; x < rgba->w; ++x)
        if (pixels[y * rgba->pitch + x * 4 + 3] > 0) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    // x1 is still -1 when no pixel had any coverage, as for a space; w then stays 0 and nothing is
    // packed.
    if (x1 >= x0) {
      w = x1 - x0 + 1;
      h = y1 - y0 + 1;
      alpha.resize(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) alpha[y * w + x] = pixels[(y0 + y) * rgba->pitch + (x0 + x) * 4 + 3];
      left = static_cast<float>(x0 - originX);
      top = static_cast<float>(y0 - originY);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
  }
  if (outlinePx > 0 && w > 0) {
    // Outline = the glyph grown by a disc, edge anti-aliased by distance. SDL2_ttf's own stroker
    // traces every contour, and fonts built from overlapping contours then show seams.
    const int r = outlinePx;
    const int ow = w + 2 * r, oh = h + 2 * r;
    std::vector<uint8_t> grown(static_cast<size_t>(ow) * oh, 0);
    std::vector<std::pair<int, int>> offsets;
    std::vector<float> weight;
    for (int dy = -r - 1; dy <= r + 1; ++dy)
      for (int dx = -r - 1; dx <= r + 1; ++dx) {
        // Full weight up to r - 0.5 from the centre, fading to none at r + 0.5. For r = 2, an
        // offset of (1, 0) weighs 1, (2, 0) weighs 0.5 and (2, 1) about 0.26.
        const float cover = Clamp01(r + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)));
        if (cover > 0) {
          offsets.emplace_back(dx, dy);
          weight.push_back(cover);
        }
      }
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) {
        float best = 0;
        for (size_t k = 0; k < offsets.size() && best < 255.0f; ++k) {
          const int sx = x - r + offsets[k].first, sy = y - r + offsets[k].second;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          // The strongest contribution wins instead of the sum, so neighbouring ink pixels do not
          // pile up and harden the soft edge. The search stops early once a pixel is fully
          // covered.
          best = std::max(best, alpha[sy * w + sx] * weight[k]);
        }
        grown[y * ow + x] = static_cast<uint8_t>(best + 0.5f);
      }
    alpha.swap(grown);
    w = ow;
    h = oh;
    // The bitmap grew by r on each side, so its corner moves out by r to keep the ink in place
    // relative to the pen.
    left -= static_cast<float>(r);
    top -= static_cast<float>(r);
  }
  int page = 0, ax = 0, ay = 0;
  // If there is no ink or the box does not fit a page, g keeps its default page and is cached that
  // way, so the rasterising is not repeated on every request.
  if (w > 0 && Atlas().Pack(w + 2 * kPad, h + 2 * kPad, page, ax, ay)) {
    Image& img = *Atlas().pages[page];
    for (int y = 0; y < h; ++y) {
      uint8_t* dst = img.data() + static_cast<size_t>(ay + kPad + y) * img.width() + ax + kPad;
      std::memcpy(dst, &alpha[static_cast<size_t>(y) * w], static_cast<size_t>(w));
    }
    img.MarkDirty();
    g.page = &img;
    g.x = ax + kPad;
    g.y = ay + kPad;
    g.w = w;
    g.h = h;
    g.left = left;
    g.top = top;
  }
  return &(glyphs_[key] = g);
}

// Fills out with one entry per character, spaces included, each with its colour and pen position
// relative to the anchor, y up, and with the box of all lines. Works in three passes: strip tags
// and decode, break into lines, then align and place. Measuring at the reference size keeps line
// breaks independent of the size bucket the glyphs are drawn from.
void Font::LayoutText(std::string_view text, const TextStyle& style, Layout& out) {
  out.glyphs.clear();
  const float k = style.size / kRefPx;
  struct Item {
    uint32_t cp;
    Color color;
  };
  std::vector<Item> items;
  items.reserve(text.size());
  // The bottom entry is the style's own colour and is never popped, so a surplus closing tag is
  // harmless and back() is always valid.
  std::vector<Color> colorStack{style.color};
  for (size_t i = 0; i < text.size();) {
    if (style.richText && text[i] == '<') {
      const size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        Color c;
        bool known = true;
        if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), c)) {
          // The style's alpha still applies inside a tag, so fading the whole text fades coloured
          // parts with it.
          colorStack.push_back(c.WithAlpha(c.a * style.color.a));
        } else if (tag == "/color") {
          if (colorStack.size() > 1) colorStack.pop_back();
        } else if (tag != "b" && tag != "/b" && tag != "i" && tag != "/i") {
          // Unknown or malformed tags, and a '<' with no '>' after it, are drawn as ordinary text.
          // Bold and italic tags are swallowed without effect.
          known = false;
        }
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    items.push_back({DecodeUtf8(text, i), colorStack.back()});
  }

  // Break into lines: hard breaks, then greedy word wrap at spaces.
  struct Line {
    size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  const float maxW = style.maxWidth;
  size_t lineBegin = 0, lastSpace = SIZE_MAX;
  float x = 0, widthAtSpace = 0;
  uint32_t prev = 0;
  // Letter spacing is added after scaling, so it is in the same units as style.size. A before of 0
  // marks the start of a line, where there is nothing to kern against.
  auto advanceOf = [&](uint32_t cp, uint32_t before) {
    return (RefAdvance(cp) + (before ? RefKerning(before, cp) : 0)) * k + style.letterSpacing;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const uint32_t cp = items[i].cp;
    if (cp == '\n') {
      lines.push_back({lineBegin, i, x});
      lineBegin = i + 1;
      lastSpace = SIZE_MAX;
      x = 0;
      prev = 0;
      continue;
    }
    if (cp == ' ') {
      lastSpace = i;
      widthAtSpace = x;
    }
    x += advanceOf(cp, prev);
    prev = cp;
    // A space never triggers the break itself, so spaces may hang past the limit. A word with no
    // space before it on its line is left too wide instead of being split.
    if (maxW > 0 && x > maxW && lastSpace != SIZE_MAX && cp != ' ') {
      lines.push_back({lineBegin, lastSpace, widthAtSpace});
      // The space broken at belongs to neither line. The part of the word already read is measured
      // again from the new line's start, because its first letter no longer has kerning with what
      // came before.
      lineBegin = lastSpace + 1;
      lastSpace = SIZE_MAX;
      x = 0;
      prev = 0;
      for (size_t j = lineBegin; j <= i; ++j) {
        x += advanceOf(items[j].cp, prev);
        prev = items[j].cp;
      }
    }
  }
  // Runs even for empty text, so there is always at least one line and the box is one line high.
  lines.push_back({lineBegin, items.size(), x});

  const float asc = refAscent_ * k, desc = refDescent_ * k;
  const float skip = refLineSkip_ * k * style.lineSpacing;
  const float height = asc + desc + skip * static_cast<float>(lines.size() - 1);
  // The y of the box's top edge relative to the anchor. For Baseline it is the ascent, which puts
  // the first line's baseline exactly at 0.
  float top = 0;
  switch (style.vAlign) {
    case TextVAlign::Top:
      top = 0;
      break;
    case TextVAlign::Middle:
      top = height * 0.5f;
      break;
    case TextVAlign::Bottom:
      top = height;
      break;
    case TextVAlign::Baseline:
      top = asc;
      break;
  }
  float maxWidth = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    // Trailing spaces do not count for alignment.
    float w = line.width;
    for (size_t j = line.end; j > line.begin && items[j - 1].cp == ' ';) {
      --j;
      w -= RefAdvance(' ') * k + style.letterSpacing;
    }
    maxWidth = std::max(maxWidth, w);
    float lx = 0;
    if (style.align == TextAlign::Center) lx = -w * 0.5f;
    if (style.align == TextAlign::Right) lx = -w;
    const float baseline = top - asc - skip * static_cast<float>(li);
    uint32_t before = 0;
    for (size_t j = line.begin; j < line.end; ++j) {
      const uint32_t cp = items[j].cp;
      // Kerning goes in before the glyph is placed, the spacing after it, matching advanceOf so
      // that the positions agree with the widths used for wrapping.
      if (before) lx += RefKerning(before, cp) * k;
      out.glyphs.push_back({cp, items[j].color, {lx, baseline}});
      lx += RefAdvance(cp) * k + style.letterSpacing;
      before = cp;
    }
  }
  float left = 0;
  if (style.align == TextAlign::Center) left = -maxWidth * 0.5f;
  if (style.align == TextAlign::Right) left = -maxWidth;
  out.box = {{left, top - height}, {left + maxWidth, top}};
}

Vec2 Font::Measure(std::string_view text, const TextStyle& style) {
  Layout l;
  LayoutText(text, style, l);
  return l.box.size();
}

// A generous box around everything the text may paint at pos, wider than what Measure gives. At
// size 50 with outline 2 the padding is 2 + 4 = 6 on each side, and a shadow offset of (3, -3)
// then extends only the right and bottom edges by 3.
Bounds2D Font::Bounds(std::string_view text, Vec2 pos, const TextStyle& style) {
  Layout l;
  LayoutText(text, style, l);
  Bounds2D b{l.box.min + pos, l.box.max + pos};
  // Ink may overhang the advance box a little (side bearings), plus outline and shadow.
  const float pad = style.outlineWidth + style.size * 0.08f;
  b.min -= Vec2{pad, pad};
  b.max += Vec2{pad, pad};
  if (style.shadowOffset.x < 0) b.min.x += style.shadowOffset.x;
  if (style.shadowOffset.x > 0) b.max.x += style.shadowOffset.x;
  if (style.shadowOffset.y < 0) b.min.y += style.shadowOffset.y;
  if (style.shadowOffset.y > 0) b.max.y += style.shadowOffset.y;
  return b;
}

}  // namespace tb
