/*
 * Draws one level as a PNG: the tower of cells, its numbered walls, the occupants, the hero and
 * the roof target, with a title and a caption. The level is first built into a grid model, which
 * supplies blocked cells, walls, occupants and the roof, while sizes, the start and strengths come
 * from the level itself. Shapes, rigs and text are queued in a single draw list in painting order,
 * so later items cover earlier ones. The list is submitted to a headless renderer once, at the
 * end, and the screenshot is saved. Rigs are posed and measured on first use, then reused from a
 * cache.
 */
#include "tools/levels/LevelPicture.h"
#include "game/ui/Palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "game/actors/ActorArt.h"
#include "game/battle/GoalNames.h"
#include "game/battle/rules/GridModel.h"

namespace tb {

namespace {

// Sizes in pixels. From the bottom the image stacks the footer, a 30 pixel gap, the rows of cells,
// the roof area and the header.
constexpr int kCell = 170;
constexpr int kMargin = 48;
constexpr int kHeader = 118;
constexpr int kRoof = 230;
constexpr int kFooter = 92;

const Color kSkyTop = Color::Hex(0x7EC8F5);
const Color kSkyBottom = Color::Hex(0xD8F0FF);
const Color kCellFill = Color::Hex(0xF6E7C8);
const Color kCellShade = Color::Hex(0xE8D3AC);
const Color kStartFill = Color::Hex(0x9BE39B);
const Color kBlockedFill = Color::Hex(0x4A5360);
const Color kBlockedLine = Color::Hex(0x5E6876);
const Color kWall = Color::Hex(0x8A5A34);
const Color kEdge = Color::Hex(0x3B2A1E);
const Color kRoofSlab = Color::Hex(0x9C6B43);

const char* GoalText(ChallengeType goal) {
  const char* text = LevelGoalText(goal);
  // An empty goal text becomes a question mark, so the header never shows a blank there.
  return *text ? text : "?";
}

// A rig posed once, with its drawn extent measured so it can be fitted into a box.
struct Posed {
  // Null marks a rig that failed to load or drew no vertices. The entry stays in the cache, so the
  // failure is remembered.
  std::unique_ptr<Skeleton> skeleton;
  Vec2 min, max;  // local units
};

// Looks up and draws the rigs and weapon pictures. Ids outside a catalogue give an empty rig or
// skin name, and an empty rig name makes Draw return 0, so a bad id leaves a gap in the picture
// instead of stopping it.
class Art {
 public:
  explicit Art(const std::string& assetsDir) : dir_(assetsDir) {
    // Load errors are not passed on. A catalogue that fails to load stays empty, and lookups in it
    // then find no entry.
    std::vector<std::string> errors;
    if (auto a = LoadActorCatalogue(assetsDir, errors)) actors_ = std::move(*a);
    if (auto w = LoadWeaponArt(assetsDir, errors)) weapons_ = std::move(*w);
  }

  // Draws the rig standing on `foot` (pixels) with its height `height`, facing left when `flip`.
  // Returns the height drawn (0 when the rig cannot be drawn).
  float Draw(DrawList& list, const std::string& rig, const std::string& skin, Vec2 foot, float height, bool flip,
             float maxWidth = 0, const SkeletonDrawOptions& options = {}) {
    Posed* p = Pose(rig, skin);
    if (!p) return 0;
    const float h = p->max.y - p->min.y, w = p->max.x - p->min.x;
    if (h <= 0 || w <= 0) return 0;
    // The height sets the scale and maxWidth can only lower it, keeping the proportions. A rig 2
    // units high and 3 wide, asked for 100 high and at most 90 wide, gets min(50, 30) = 30 and is
    // drawn 60 high, which is the value returned.
    float s = height / h;
    if (maxWidth > 0) s = std::min(s, maxWidth / w);
    const float cx = (p->min.x + p->max.x) * 0.5f;
    // The right-hand transform comes first: it moves the middle of the rig's bottom edge to the
    // origin. Scaling and mirroring then happen around that point, so a flipped figure stays
    // centred on its foot position.
    list.PushTransform(Mat4::TRS({foot.x, foot.y, 0}, {0, 0, 0}, {flip ? -s : s, s, 1}) *
                       Mat4::TRS({-cx, -p->min.y, 0}, {0, 0, 0}, {1, 1, 1}));
    DrawSkeleton(list, *p->skeleton, options);
    list.PopTransform();
    return h * s;
  }

  bool DrawWeapon(DrawList& list, int weaponId, Vec2 center, float size, float angle = 35) {
    // An unknown weapon draws no picture; the callers below still add the strength badge.
    if (weaponId < 0 || weaponId >= static_cast<int>(weapons_.size())) return false;
    // The drawings are about 2 units across.
    list.PushTransform(Mat4::TRS({center.x, center.y, 0}, {0, 0, angle}, {size / 2, size / 2, 1}));
    DrawAttachment(list, weapons_[static_cast<size_t>(weaponId)].drawing, Color::White());
    list.PopTransform();
    return true;
  }

  std::string MonsterRig(int id) const {
    if (id >= 0 && id < static_cast<int>(actors_.monsters.size())) return actors_.monsters[static_cast<size_t>(id)].rig;
    return "";
  }
  std::string BossRig(int id) const {
    if (id >= 0 && id < static_cast<int>(actors_.bosses.size())) return actors_.bosses[static_cast<size_t>(id)].rig;
    return "";
  }
  std::string RainbowRig() const { return actors_.rainbowBoss.rig; }
  // An actor catalogue without a girl rig falls back to the standard rig path.
  std::string GirlRig() const { return actors_.girl.rig.empty() ? "rigs/girl.json" : actors_.girl.rig; }
  std::string WeaponSkin(int id) const {
    if (id >= 0 && id < static_cast<int>(weapons_.size())) return weapons_[static_cast<size_t>(id)].skin;
    return "";
  }

 private:
  Posed* Pose(const std::string& rig, const std::string& skin) {
    if (rig.empty()) return nullptr;
    // The skin is part of the key because each skin needs its own skeleton and its own measured
    // extent.
    const std::string key = rig + "#" + skin;
    if (auto it = posed_.find(key); it != posed_.end()) return it->second.skeleton ? &it->second : nullptr;
    // The entry is created before loading, so a failed load leaves a null skeleton that the lookup
    // above answers at once next time. References into a std::map survive later insertions, which
    // keeps the returned pointer usable.
    Posed& p = posed_[key];
    std::string error;
    auto data = LoadSkeletonData(dir_ + "/" + rig, &error);
    if (!data) return nullptr;
    p.skeleton = std::make_unique<Skeleton>(data);
    if (!skin.empty() && !data->FindSkin(skin)) {
      // The stick men's rig carries fewer weapon skins than the hero's: fall back to its first weapon.
    } else if (!skin.empty()) {
      p.skeleton->SetSkin(skin);
    }
    // The skin is chosen before the pose is set and measured, so the extent includes what the skin
    // adds. With an idle animation the pose is taken at time zero; otherwise the setup pose is
    // used.
    p.skeleton->SetToSetupPose();
    if (data->FindAnimation("idle")) {
      p.skeleton->SetAnimation("idle", true);
      p.skeleton->Update(0);
    } else {
      p.skeleton->UpdateWorldTransform();
    }
    // Measure at 100 px per unit so the one-pixel fringe hardly counts.
    DrawList scratch;
    // This list serves for measuring and is never submitted. The scale of 100 is undone by the
    // 0.01 below: vertices from -80 to 120 pixels give an extent of -0.8 to 1.2 units.
    scratch.SetView(Mat4::TRS({0, 0, 0}, {0, 0, 0}, {100, 100, 1}));
    DrawSkeleton(scratch, *p.skeleton);
    if (scratch.vertices().empty()) {
      // Dropping the skeleton turns the entry into a remembered failure, and keeps Draw from using
      // an extent that was never measured.
      p.skeleton.reset();
      return nullptr;
    }
    // The limits start inside out, so the first vertex replaces all of them.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const Vertex& v : scratch.vertices()) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    p.min = lo * 0.01f;
    p.max = hi * 0.01f;
    return &p;
  }

  std::string dir_;
  ActorCatalogue actors_;
  std::vector<WeaponArt> weapons_;
  std::map<std::string, Posed> posed_;
};

// Adds labels to a draw list that it does not own and that must outlive it. With a null font, text
// is skipped and the shapes are still drawn.
class Painter {
 public:
  Painter(DrawList& list, Font* font) : list_(list), font_(font) {}

  void Text(const std::string& text, Vec2 pos, float size, Color color, TextAlign align = TextAlign::Center,
            float outline = 0, Color outlineColor = kInk) {
    if (!font_) return;
    TextStyle st;
    st.size = size;
    st.align = align;
    st.color = color;
    st.outlineWidth = outline;
    st.outlineColor = outlineColor;
    // Titles and captions are printed as they are, without being read as markup.
    st.richText = false;
    list_.AddText(*font_, text, pos, st);
  }

  // A number on a coloured pill, the way the battle labels its occupants.
  void Badge(const std::string& text, Vec2 center, Color fill, float size = 30) {
    // The width is estimated from the byte count, which suits the short plain labels used here. At
    // size 30, "12" gives 0.62 * 30 * 2 + 21 = 58.2 pixels.
    const float w = std::max(size * 1.3f, size * 0.62f * static_cast<float>(text.size()) + size * 0.7f);
    const float h = size * 1.25f;
    // The outline is a larger ink pill, 2.5 pixels wider on each side, laid down before the
    // coloured one. Its radius grows by the same amount to keep the rim even.
    list_.AddRoundedRect({center.x - w / 2 - 2.5f, center.y - h / 2 - 2.5f},
                         {center.x + w / 2 + 2.5f, center.y + h / 2 + 2.5f}, h / 2 + 2.5f, kInk);
    list_.AddRoundedRect({center.x - w / 2, center.y - h / 2}, {center.x + w / 2, center.y + h / 2}, h / 2, fill);
    Text(text, {center.x, center.y}, size, Color::White(), TextAlign::Center, 2.2f);
  }

  DrawList& list() { return list_; }

 private:
  DrawList& list_;
  Font* font_;
};

// Vector pictures for the occupants that have no rig.
void DrawObstacle(DrawList& l, Vec2 c, float s, Color body) {
  // A spiked block.
  const float h = s * 0.42f;
  // Five equal spikes fill the width from -h to h. With s = 100, h is 42 and each spike is 16.8
  // wide. Their bases sit at 0.55h, under the body's top edge at 0.6h, so the body drawn
  // afterwards hides the joints.
  std::vector<Vec2> spikes;
  for (int i = 0; i < 5; ++i) {
    const float x0 = c.x - h + (2 * h) * i / 5.0f, x1 = c.x - h + (2 * h) * (i + 1) / 5.0f;
    spikes = {{x0, c.y + h * 0.55f}, {x1, c.y + h * 0.55f}, {(x0 + x1) / 2, c.y + h * 1.05f}};
    l.AddConvexPolygon(spikes, Color::Hex(0xC9D2DC));
    l.AddPolygonOutline(spikes, kInk, 3);
  }
  l.AddRoundedRect({c.x - h - 3, c.y - h * 0.75f - 3}, {c.x + h + 3, c.y + h * 0.6f + 3}, 10, kInk);
  l.AddRoundedRect({c.x - h, c.y - h * 0.75f}, {c.x + h, c.y + h * 0.6f}, 8, body);
  l.AddLine({c.x - h * 0.6f, c.y - h * 0.1f}, {c.x + h * 0.6f, c.y - h * 0.1f}, Color::White(), 7);
}

void DrawDivider(DrawList& l, Vec2 c, float s) {
  const float r = s * 0.42f;
  std::vector<Vec2> hex;
  for (int i = 0; i < 6; ++i) {
    // The 30 degree offset puts corners at the top and bottom and leaves the left and right sides
    // upright.
    const float a = (60.0f * i + 30) * 3.14159265f / 180;
    hex.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  l.AddConvexPolygon(hex, Color::Hex(0x8A5CF6));
  l.AddPolygonOutline(hex, kInk, 4);
  // The bar and the two dots form a division sign.
  l.AddLine({c.x - r * 0.5f, c.y}, {c.x + r * 0.5f, c.y}, Color::White(), 7);
  l.AddCircle({c.x, c.y + r * 0.38f}, 6, Color::White());
  l.AddCircle({c.x, c.y - r * 0.38f}, 6, Color::White());
}

void DrawPotion(DrawList& l, Vec2 c, float s, int id) {
  static const Color kFills[] = {Color::Hex(0xFF5AA5), Color::Hex(0x39C6FF), Color::Hex(0xFFC23D)};
  // Ids outside 0 to 2 take the nearest colour, so the index stays inside the table: 5 gives the
  // third colour and -1 the first.
  const Color fill = kFills[std::clamp(id, 0, 2)];
  const float r = s * 0.3f;
  // The neck goes down before the bulb. It starts at 0.6r while the bulb reaches 0.9r, so the bulb
  // covers the lower end.
  l.AddRoundedRect({c.x - r * 0.32f - 3, c.y + r * 0.6f - 3}, {c.x + r * 0.32f + 3, c.y + r * 1.35f + 3}, 5, kInk);
  l.AddRoundedRect({c.x - r * 0.32f, c.y + r * 0.6f}, {c.x + r * 0.32f, c.y + r * 1.35f}, 4, Color::Hex(0xE8EEF3));
  l.AddCircle({c.x, c.y - r * 0.1f}, r + 4, kInk);
  l.AddCircle({c.x, c.y - r * 0.1f}, r, fill);
  l.AddCircle({c.x - r * 0.35f, c.y + r * 0.2f}, r * 0.2f, Color(1, 1, 1, 0.7f));
}

void DrawGem(DrawList& l, Vec2 c, float s) {
  const float r = s * 0.36f;
  // The gem hangs from a flat top down to a point at -r, as y grows upwards.
  std::vector<Vec2> gem = {{c.x - r, c.y + r * 0.35f},
                           {c.x - r * 0.55f, c.y + r * 0.8f},
                           {c.x + r * 0.55f, c.y + r * 0.8f},
                           {c.x + r, c.y + r * 0.35f},
                           {c.x, c.y - r}};
  l.AddConvexPolygon(gem, Color::Hex(0x39E6FF));
  l.AddPolygonOutline(gem, kInk, 4);
  std::vector<Vec2> facet = {
      {c.x - r * 0.55f, c.y + r * 0.8f}, {c.x - r * 0.2f, c.y + r * 0.35f}, {c.x, c.y - r}, {c.x - r, c.y + r * 0.35f}};
  l.AddConvexPolygon(facet, Color::Hex(0xA8F4FF));
  l.AddLine({c.x - r, c.y + r * 0.35f}, {c.x + r, c.y + r * 0.35f}, kInk, 2.5f);
}

void DrawChest(DrawList& l, Vec2 c, float s) {
  // Both values are half sizes, so the chest is s wide. Shell, seam, straps and lock are then laid
  // from back to front, and the order matters because they overlap.
  const float w = s * 0.5f, h = s * 0.36f;
  l.AddRoundedRect({c.x - w - 4, c.y - h - 4}, {c.x + w + 4, c.y + h * 0.9f + 4}, 12, kInk);
  l.AddRoundedRect({c.x - w, c.y - h}, {c.x + w, c.y + h * 0.9f}, 9, Color::Hex(0xA0652E));
  l.AddRect({c.x - w, c.y + h * 0.05f}, {c.x + w, c.y + h * 0.2f}, kInk);
  l.AddRect({c.x - w * 0.72f, c.y - h}, {c.x - w * 0.55f, c.y + h * 0.9f}, Color::Hex(0xF5C542));
  l.AddRect({c.x + w * 0.55f, c.y - h}, {c.x + w * 0.72f, c.y + h * 0.9f}, Color::Hex(0xF5C542));
  l.AddRoundedRect({c.x - w * 0.16f - 3, c.y - h * 0.3f - 3}, {c.x + w * 0.16f + 3, c.y + h * 0.35f + 3}, 5, kInk);
  l.AddRoundedRect({c.x - w * 0.16f, c.y - h * 0.3f}, {c.x + w * 0.16f, c.y + h * 0.35f}, 4, Color::Hex(0xF5C542));
}

void DrawShirt(DrawList& l, Vec2 c, float s) {
  const float r = s * 0.34f;
  std::vector<Vec2> shirt = {
      {c.x - r * 0.55f, c.y - r},        {c.x + r * 0.55f, c.y - r},        {c.x + r * 0.55f, c.y + r * 0.3f},
      {c.x + r, c.y + r * 0.05f},        {c.x + r * 1.1f, c.y + r * 0.55f}, {c.x + r * 0.45f, c.y + r},
      {c.x + r * 0.2f, c.y + r * 0.8f},  {c.x - r * 0.2f, c.y + r * 0.8f},  {c.x - r * 0.45f, c.y + r},
      {c.x - r * 1.1f, c.y + r * 0.55f}, {c.x - r, c.y + r * 0.05f},        {c.x - r * 0.55f, c.y + r * 0.3f}};
  // The sleeves and neckline make this outline concave, so it needs the general polygon fill and
  // not the convex one used for the other shapes.
  l.AddPolygon(shirt, Color::Hex(0x4F8DFF));
  l.AddPolygonOutline(shirt, kInk, 4);
}

// The hero wears blue in the game; the rig's own red is the stick men's.
SkeletonDrawOptions HeroLook() {
  SkeletonDrawOptions o;
  // The two pairs turn the lighter and the darker red into matching blues. Swapping one alone
  // would leave red in the figure.
  o.colorSwaps = {{Color::Hex(0xEF4B4B), Color::Hex(0x3FA9F5)}, {Color::Hex(0xC73A3A), Color::Hex(0x2F8AD0)}};
  return o;
}

void AdTag(Painter& p, Vec2 at) { p.Badge("AD", at, Color::Hex(0xFF8A1F), 20); }

}  // namespace

// Returns false when the model cannot be built, no renderer is available or the image cannot be
// written. Both error and info may be null; info is filled in only on success.
bool RenderLevelPicture(const ChallengeLevelScriptable& level, const std::string& assetsDir, const std::string& title,
                        const std::string& caption, const std::string& outPng, LevelPictureInfo* info,
                        std::string* error) {
  std::string why;
  auto model = BuildGridModel(level, {}, &why);
  if (!model) {
    if (error) *error = why;
    return false;
  }
  const int cols = level.xNumFloor, rows = level.yNumFloor;
  // Narrow levels are widened to 600 so the header has room. Three columns and three rows give 3 *
  // 170 + 96 = 606 by 92 + 30 + 510 + 230 + 118 = 980.
  const int width = std::max(600, cols * kCell + 2 * kMargin);
  const int height = kFooter + 30 + rows * kCell + kRoof + kHeader;
  auto renderer = Renderer::CreateHeadless(width, height);
  if (!renderer) {
    if (error) *error = "no software renderer";
    return false;
  }
  Art art(assetsDir);
  DrawList list;
  list.SetView(PixelView(height));
  Painter paint(list, Font::Get(FontFace::Black));

  // Pixel space, origin bottom-left, y up.
  const float x0 = (width - cols * kCell) * 0.5f;
  const float y0 = kFooter + 30;
  auto cellMin = [&](int c, int r) { return Vec2{x0 + c * kCell, y0 + r * kCell}; };
  const float top = y0 + rows * kCell;

  list.AddRect({0, 0}, {static_cast<float>(width), static_cast<float>(height)},
               LinearGradient::Vertical({0, 0}, {0, static_cast<float>(height)}, kSkyBottom, kSkyTop));
  list.AddRect({0, 0}, {static_cast<float>(width), y0}, Color::Hex(0x7CC35B));
  list.AddRect({0, y0 - 10}, {static_cast<float>(width), y0}, Color::Hex(0x5DA243));

  // xPlayerStart is the row and yPlayerStart the column, despite their names. With 3 columns, x =
  // 1 and y = 2 give cell 5.
  const int start = level.xPlayerStart * cols + level.yPlayerStart;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Cells are stored row by row starting from the bottom, so this index matches the model's.
      const int k = r * cols + c;
      const GridCell& cell = model->cells[static_cast<size_t>(k)];
      const Vec2 lo = cellMin(c, r), hi = lo + Vec2{kCell, kCell};
      if (cell.isBlocked) {
        list.AddRect(lo, hi, kBlockedFill);
        // Each diagonal is cut to the cell by the max and min terms. For i = -142 it runs from (0,
        // 142) to (28, 170), and for i = 26 from (26, 0) to (170, 144), measured from the cell's
        // corner.
        for (int i = -kCell; i < kCell; i += 28)
          list.AddLine({lo.x + std::max(0, i), lo.y + std::max(0, -i)},
                       {lo.x + std::min(kCell, kCell + i), lo.y + std::min(kCell, kCell - i)}, kBlockedLine, 7, false);
      } else {
        // Using the same colour at both ends makes the start cell plain green, while other cells
        // shade upwards.
        list.AddRect(lo, hi,
                     LinearGradient::Vertical(lo, hi, k == start ? kStartFill : kCellShade,
                                              k == start ? kStartFill : kCellFill));
      }
      paint.Text(fmt::format("{}", k), {lo.x + 10, hi.y - 16}, 17, cell.isBlocked ? kBlockedLine : Color::Hex(0xA08866),
                 TextAlign::Left);
    }
  }

  // Walls: outer walls heavy; inner ones carry their allWalls index for `levels solve`.
  struct Label {
    Vec2 at;
    int index;
  };
  // Labels wait until all walls are drawn, so no later wall line crosses a number.
  std::vector<Label> labels;
  for (size_t i = 0; i < model->walls.size(); ++i) {
    const GridWall& w = model->walls[i];
    if (!w.hasPicture) continue;
    // A wall on the rim has a cell on one side only, with -1 on the other. Whichever exists
    // supplies the column of a floor or the row of an upright wall.
    const int anchor = w.belowCell >= 0 ? w.belowCell : w.aboveCell;
    const GridCell& a = model->cells[static_cast<size_t>(anchor)];
    Vec2 p0, p1;
    // Type X walls lie flat and the others stand upright. For an upright wall, aboveCell is the
    // cell to its right.
    if (w.wallType == WALLTYPE::X) {
      // The floor under aboveCell, or the roof over the top cell.
      const int row = w.aboveCell >= 0 ? model->cells[static_cast<size_t>(w.aboveCell)].row : a.row + 1;
      p0 = cellMin(a.column, row);
      p1 = p0 + Vec2{kCell, 0};
    } else {
      const int col = w.aboveCell >= 0 ? model->cells[static_cast<size_t>(w.aboveCell)].column : a.column + 1;
      p0 = cellMin(col, a.row);
      p1 = p0 + Vec2{0, kCell};
    }
    // Numbers go only on inner walls with an unblocked cell on both sides; the rest are drawn
    // without one.
    const bool choosable = !w.isEdge && w.belowCell >= 0 && w.aboveCell >= 0 &&
                           !model->cells[static_cast<size_t>(w.belowCell)].isBlocked &&
                           !model->cells[static_cast<size_t>(w.aboveCell)].isBlocked;
    list.AddLine(p0, p1, w.isEdge ? kEdge : kWall, w.isEdge ? 12 : 8);
    // Floors carry their number off-centre, clear of the figures standing on them.
    if (choosable)
      labels.push_back({w.wallType == WALLTYPE::X ? p0 + (p1 - p0) * 0.82f : (p0 + p1) * 0.5f, static_cast<int>(i)});
  }
  for (const Label& lb : labels) {
    const Vec2 c = lb.at;
    list.AddCircle(c, 17, kInk);
    list.AddCircle(c, 14.5f, Color::White());
    paint.Text(fmt::format("{}", lb.index), c, 17, kInk);
  }

  // Occupants.
  const float figure = kCell * 0.58f;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int k = r * cols + c;
      const GridCell& cell = model->cells[static_cast<size_t>(k)];
      // The start cell is left to the hero, who is drawn after this loop, so an occupant there
      // would not show.
      if (cell.isBlocked || !cell.occupant || k == start) continue;
      const GridOccupant& o = *cell.occupant;
      const Vec2 lo = cellMin(c, r);
      // Feet stand 12 pixels above the cell's lower edge, clear of the wall line drawn along it.
      const Vec2 foot{lo.x + kCell * 0.5f, lo.y + 12};
      const Vec2 mid{lo.x + kCell * 0.5f, lo.y + kCell * 0.4f};
      const Vec2 badge{lo.x + kCell * 0.5f, lo.y + kCell - 30};
      // The meaning of enemyId depends on the kind: a held weapon for STICK, a monster for
      // MONSTER, the weapon itself for the two weapon kinds and a potion colour for ITEM. The
      // badge prefix shows what happens to strength: plus, minus, divide or times.
      switch (o.kind) {
        case OppositeType::STICK:
          // The hero's rig in the stick men's red, so the weapon each one holds shows.
          art.Draw(list, "rigs/hero.json", art.WeaponSkin(o.enemyId), foot, figure, true, kCell * 0.8f);
          paint.Badge(fmt::format("{}", o.strength), badge, Color::Hex(0xE5484D));
          break;
        case OppositeType::MONSTER:
          art.Draw(list, art.MonsterRig(o.enemyId), "", foot, figure * 0.85f, true, kCell * 0.75f);
          paint.Badge(fmt::format("{}", o.strength), badge, Color::Hex(0xB0306A));
          break;
        case OppositeType::WEAPON:
          art.DrawWeapon(list, o.enemyId, mid, kCell * 0.5f);
          paint.Badge(fmt::format("+{}", o.strength), badge, Color::Hex(0x2F80ED));
          break;
        case OppositeType::WEAPON_AD:
          art.DrawWeapon(list, o.enemyId, mid, kCell * 0.5f);
          paint.Badge(fmt::format("+{}", o.strength), badge, Color::Hex(0x2F80ED));
          AdTag(paint, {lo.x + kCell - 30, lo.y + 26});
          break;
        case OppositeType::STICK_SKIN:
          DrawShirt(list, mid, kCell * 0.8f);
          paint.Badge("SKIN", badge, Color::Hex(0x4F8DFF), 22);
          AdTag(paint, {lo.x + kCell - 30, lo.y + 26});
          break;
        case OppositeType::OBSTACLE:
          DrawObstacle(list, mid, kCell * 0.7f, Color::Hex(0x6C7A89));
          paint.Badge(fmt::format("-{}", o.strength), badge, Color::Hex(0x3D4653));
          break;
        case OppositeType::DIV_OBS:
          DrawDivider(list, mid, kCell * 0.7f);
          paint.Badge(fmt::format("/{}", o.strength), badge, Color::Hex(0x6B3FD6));
          break;
        case OppositeType::ITEM:
          DrawPotion(list, mid - Vec2{0, 10}, kCell * 0.6f, o.enemyId);
          paint.Badge(fmt::format("x{}", o.strength), badge, Color::Hex(0xE0A100));
          break;
        case OppositeType::DIAMOND:
          DrawGem(list, mid, kCell * 0.75f);
          break;
        case OppositeType::TREASURE:
          DrawChest(list, mid, kCell * 0.8f);
          paint.Badge("GOAL", badge, Color::Hex(0x2FA84F), 22);
          break;
        case OppositeType::GIRL:
          art.Draw(list, art.GirlRig(), "", foot, figure, true, kCell * 0.7f);
          paint.Badge("GOAL", badge, Color::Hex(0x2FA84F), 22);
          break;
        default:
          break;
      }
    }
  }

  // The hero in the start cell.
  const int sr = level.xPlayerStart, sc = level.yPlayerStart;
  const Vec2 slo = cellMin(sc, sr);
  // The hero is not flipped and faces the opposite way to the opponents.
  art.Draw(list, "rigs/hero.json", "base", {slo.x + kCell * 0.5f, slo.y + 12}, figure, false, kCell * 0.8f, HeroLook());
  paint.Badge(fmt::format("{}", level.playerStrength), {slo.x + kCell * 0.5f, slo.y + kCell - 30},
              Color::Hex(0x2FA84F));
  paint.Text("START", {slo.x + kCell - 10, slo.y + kCell - 62}, 15, Color::Hex(0x1E6B2E), TextAlign::Right);

  // The roof and its target.
  const float tx0 = x0, tx1 = x0 + cols * kCell;
  list.AddRoundedRect({tx0 - 12, top + 4}, {tx1 + 12, top + 26}, 8, kInk);
  list.AddRoundedRect({tx0 - 9, top + 7}, {tx1 + 9, top + 23}, 6, kRoofSlab);
  // Top edge of the slab's outline, where the roof figures stand.
  const float roofFoot = top + 26;
  const float roofW = tx1 - tx0;
  const float big = kRoof * 0.78f;
  const int bossStrength = level.bossData.bossStrength;
  // The model decides what stands on the roof; the level supplies just the boss id and strength.
  switch (model->roof) {
    case RoofTarget::Boss: {
      // The width cap can make the boss shorter than asked, so the badge is placed by the returned
      // height. If the rig cannot be drawn, that height is 0 and the strength still appears just
      // above the roof.
      const float h = art.Draw(list, art.BossRig(level.bossData.bossId), "", {tx0 + roofW * 0.62f, roofFoot}, big, true,
                               roofW * 0.55f);
      paint.Badge(fmt::format("{}", bossStrength), {tx0 + roofW * 0.62f, roofFoot + h + 26}, Color::Hex(0xE5484D));
      break;
    }
    case RoofTarget::Rainbow: {
      const float h = art.Draw(list, art.RainbowRig(), "", {tx0 + roofW * 0.5f, roofFoot}, big, true, roofW * 0.5f);
      // The girl comes after the large boss, so she stays visible where they overlap.
      art.Draw(list, art.GirlRig(), "", {tx0 + roofW * 0.86f, roofFoot}, big * 0.45f, true, roofW * 0.2f);
      paint.Badge(fmt::format("{}", bossStrength), {tx0 + roofW * 0.5f, roofFoot + h + 26}, Color::Hex(0xE5484D));
      break;
    }
    case RoofTarget::Treasure:
      DrawChest(list, {tx0 + roofW * 0.7f, roofFoot + 45}, 140);
      break;
    case RoofTarget::Girl:
      art.Draw(list, art.GirlRig(), "", {tx0 + roofW * 0.7f, roofFoot}, big * 0.5f, true, roofW * 0.3f);
      break;
    case RoofTarget::Diamond:
      DrawGem(list, {tx0 + roofW * 0.7f, roofFoot + 50}, 130);
      break;
    case RoofTarget::None: {
      // Say why the roof is bare: the goal stands in the tower, or there is none past the last kill.
      bool inTower = false;
      for (const GridCell& c : model->cells)
        inTower = inTower || (c.occupant &&
                              (c.occupant->kind == OppositeType::GIRL || c.occupant->kind == OppositeType::TREASURE));
      paint.Text(inTower ? "the goal stands in the tower" : "no roof target: clear every opponent",
                 {tx0 + roofW * 0.5f, roofFoot + 40}, 22, Color::White(), TextAlign::Center, 2.5f);
      break;
    }
  }

  // Header and footer.
  paint.Text(title, {kMargin * 0.5f, height - 36.0f}, 30, Color::White(), TextAlign::Left, 3);
  paint.Text(fmt::format("{}  |  {} x {}  |  hero {}", GoalText(level.challengeType), cols, rows, level.playerStrength),
             {kMargin * 0.5f, height - 80.0f}, 24, Color::White(), TextAlign::Left, 2.5f);
  paint.Text(caption, {width * 0.5f, kFooter * 0.5f}, 22, Color::White(), TextAlign::Center, 2.5f);

  renderer->SetClearColor(kSkyTop);
  // The image must be cleared before the list is submitted, or the clear would wipe the drawing.
  renderer->Clear();
  renderer->Submit(list);
  if (!renderer->Screenshot(outPng)) {
    if (error) *error = "cannot write " + outPng;
    return false;
  }
  // Reached only once the file has been written, so the reported rectangle belongs to an existing
  // image.
  if (info) {
    info->width = width;
    info->height = height;
    // Drawing counts y from the bottom, but this rectangle counts from the top of the image. In a
    // 980 pixel image with the start in the bottom row, the cell begins at 980 - (122 + 170) =
    // 688.
    info->startCell = {static_cast<int>(slo.x), static_cast<int>(height - (slo.y + kCell)), kCell, kCell};
  }
  return true;
}

}  // namespace tb
