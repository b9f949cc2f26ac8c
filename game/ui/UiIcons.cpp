/*
 * Draws the UI icons from simple vector shapes and puts them in the sprite library under their
 * names. A drawing function adds its shapes to the sprite it is handed, back to front, so an
 * outline or highlight relies on what was added before it. The table kIcons ties names to those
 * functions, and registration, the name check and the name list read that same table, so a new
 * icon needs a drawing function and one row. Registration can be called again at will: a marker
 * sprite tells it whether the library still holds the icons.
 */
#include "game/ui/UiIcons.h"

#include <cmath>
#include <memory>

#include "engine/render/VectorSprite.h"
#include "game/ui/Palette.h"

namespace tb {

namespace {

constexpr Color kWhite = Color::White();
constexpr Color kGold = Color::Hex(0xFFC93C), kGoldLight = Color::Hex(0xFFE58A), kGoldDark = Color::Hex(0xE09A1A);
constexpr Color kRed = Color::Hex(0xFF4D5E), kRedLight = Color::Hex(0xFF8A95);
constexpr Color kCyan = Color::Hex(0x4FD8FF), kCyanLight = Color::Hex(0xB8F1FF), kCyanDark = Color::Hex(0x1FA6E0);
constexpr Color kGrey = Color::Hex(0xB8C2D6), kGreyDark = Color::Hex(0x7B879E);
constexpr Color kGreen = Color::Hex(0x3DDC84);
// Outline width in icon units: 0.055 of the unit box's side. Outlines with finer detail nearby
// pass their own width, such as 0.05.
constexpr float kLine = 0.055f;

// Steps round the centre by pi / points, beginning at pi / 2 so that one tip points straight up,
// with outer and inner radii taking turns. For 5 points the step is 36 degrees: a tip at 90, a
// notch at 126, the next tip at 162.
std::vector<Vec2> Star(Vec2 c, float outer, float inner, int points = 5) {
  std::vector<Vec2> p;
  for (int i = 0; i < points * 2; ++i) {
    const float a = 3.14159265f / 2 + static_cast<float>(i) * 3.14159265f / static_cast<float>(points);
    const float r = i % 2 ? inner : outer;
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}

// Gives a tooth four corners, two on the outer radius and two on the inner, which makes flat tops
// and flat gaps. With 8 teeth there are 32 corners 11.25 degrees apart: 0 and 1 form a top, 2 and
// 3 the gap after it.
std::vector<Vec2> Gear(float outer, float inner, int teeth) {
  std::vector<Vec2> p;
  const int n = teeth * 4;
  for (int i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) * 2 * 3.14159265f / static_cast<float>(n);
    const float r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

using Draw = void (*)(VectorSprite&);

// The dark gold disc sits a little low and the light one a little high, which gives the coin a
// thick lower edge: dark reaches down to -0.45 and light to -0.38, while at the top the light disc
// covers the dark one.
void Coin(VectorSprite& s) {
  s.Circle({0, 0}, 0.48f, kInk)
      .Circle({0, -0.03f}, 0.42f, kGoldDark)
      .Circle({0, 0.02f}, 0.40f, kGold)
      .Ring({0, 0.02f}, 0.27f, 0.31f, kGoldDark)
      .Capsule({0, -0.13f}, {0, 0.17f}, 0.06f, kGoldDark)
      .Arc({-0.12f, 0.14f}, 0.26f, 100, 160, kGoldLight, 0.06f);
}

// The middle wedge is painted in the base colour over the dark lower half, so just the two sides
// stay dark. The outline goes on last to cover the seams between the facets.
void Diamond(VectorSprite& s) {
  const std::vector<Vec2> outer = {{-0.46f, 0.14f}, {-0.26f, 0.40f}, {0.26f, 0.40f}, {0.46f, 0.14f}, {0, -0.46f}};
  s.Polygon(outer, kCyan)
      .ConvexPolygon({{-0.46f, 0.14f}, {0.46f, 0.14f}, {0, -0.46f}}, kCyanDark)
      .ConvexPolygon({{-0.2f, 0.14f}, {0.2f, 0.14f}, {0, -0.46f}}, kCyan)
      .ConvexPolygon({{-0.26f, 0.40f}, {-0.08f, 0.40f}, {-0.2f, 0.14f}, {-0.46f, 0.14f}}, kCyanLight)
      .Polyline(outer, kInk, kLine, true);
}

// Samples a heart curve and scales it into the unit box. The curve is 16 wide to either side, so
// dividing by 34 gives about 0.47; its lowest point, at t = pi, is -17, which becomes -0.5 and is
// raised to -0.45 by the added 0.05.
void Heart(VectorSprite& s) {
  std::vector<Vec2> p;
  // i / 48 stops short of 1, so the first point is not repeated at the end of the list.
  for (int i = 0; i < 48; ++i) {
    const float t = static_cast<float>(i) / 48 * 2 * 3.14159265f;
    const float x = 16 * std::pow(std::sin(t), 3.0f);
    const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    p.push_back({x / 34.0f, y / 34.0f + 0.05f});
  }
  s.Polygon(p, kRed).Circle({-0.18f, 0.18f}, 0.08f, kRedLight).Polyline(p, kInk, kLine, true);
}

void GearIcon(VectorSprite& s) {
  const auto g = Gear(0.46f, 0.36f, 8);
  s.Polygon(g, kGrey).Polyline(g, kInk, kLine, true).Circle({0, 0}, 0.16f, kInk).Circle({0, 0}, 0.1f, kGreyDark);
}

void Lock(VectorSprite& s) {
  s.Arc({0, 0.08f}, 0.22f, 0, 180, kInk, 0.16f)
      .Arc({0, 0.08f}, 0.22f, 0, 180, kGrey, 0.08f)
      .RoundedRect({-0.36f, -0.44f}, {0.36f, 0.1f}, 0.1f, kGold)
      .RoundedRectOutline({-0.36f, -0.44f}, {0.36f, 0.1f}, 0.1f, kInk, kLine)
      .Circle({0, -0.12f}, 0.07f, kInk)
      .Capsule({0, -0.14f}, {0, -0.28f}, 0.035f, kInk);
}

void Castle(VectorSprite& s) {
  const Color wall = Color::Hex(0xF2DDB0), shade = Color::Hex(0xD9BC85), roof = kRed, door = Color::Hex(0x8A5A3C);
  // Fills and outlines a block in one go, so a block drawn later also covers the outline of its
  // neighbour where they overlap, as the keep does with the towers between 0.22 and 0.24.
  auto block = [&](Vec2 lo, Vec2 hi, Color c) {
    s.RoundedRect(lo, hi, 0.03f, c).RoundedRectOutline(lo, hi, 0.03f, kInk, 0.05f);
  };
  // Side towers with pointed roofs, the keep between them.
  block({-0.46f, -0.46f}, {-0.22f, 0.18f}, wall);
  block({0.22f, -0.46f}, {0.46f, 0.18f}, wall);
  block({-0.24f, -0.46f}, {0.24f, 0.02f}, shade);
  for (float x : {-0.34f, 0.34f}) {
    const std::vector<Vec2> cone = {{x - 0.16f, 0.18f}, {x + 0.16f, 0.18f}, {x, 0.48f}};
    s.ConvexPolygon(cone, roof).Polyline(cone, kInk, 0.05f, true);
  }
  // The battlements stand on the keep's top edge at 0.02. They are 0.1 wide and start 0.14 apart,
  // which leaves gaps of 0.04.
  for (float x : {-0.2f, -0.06f, 0.08f}) block({x, 0.02f}, {x + 0.1f, 0.12f}, shade);
  s.RoundedRect({-0.1f, -0.46f}, {0.1f, -0.18f}, 0.1f, door)
      .RoundedRectOutline({-0.1f, -0.46f}, {0.1f, -0.18f}, 0.1f, kInk, 0.05f);
  for (float x : {-0.34f, 0.34f}) s.RoundedRect({x - 0.05f, -0.12f}, {x + 0.05f, 0.04f}, 0.05f, kInk);
}

void Play(VectorSprite& s) {
  const std::vector<Vec2> p = {{-0.28f, -0.4f}, {0.42f, 0}, {-0.28f, 0.4f}};
  s.ConvexPolygon(p, kWhite).Polyline(p, kInk, kLine, true);
}

// The outline turns inward where the arrow's head meets its shaft, so it is filled with Polygon;
// ConvexPolygon is for shapes without such corners.
void Back(VectorSprite& s) {
  const std::vector<Vec2> p = {{-0.44f, 0},     {0.0f, 0.38f},  {0.0f, 0.14f}, {0.42f, 0.14f},
                               {0.42f, -0.14f}, {0.0f, -0.14f}, {0.0f, -0.38f}};
  s.Polygon(p, kWhite).Polyline(p, kInk, kLine, true);
}

// The arc leaves a gap of 70 degrees, from 330 round to 40. Its end at 40 degrees lies near (0.25,
// 0.21), and the arrow head is placed over that point.
void Restart(VectorSprite& s) {
  s.Arc({0, 0}, 0.32f, 40, 330, kInk, 0.2f)
      .Arc({0, 0}, 0.32f, 40, 330, kWhite, 0.1f)
      .ConvexPolygon({{0.1f, 0.2f}, {0.46f, 0.3f}, {0.3f, -0.04f}}, kWhite)
      .Polyline({{0.1f, 0.2f}, {0.46f, 0.3f}, {0.3f, -0.04f}}, kInk, 0.05f, true);
}

// The triangles are 0.3 wide, so they span -0.3 to 0 and 0.06 to 0.36, and the bar starts right
// where the second tip ends.
void Skip(VectorSprite& s) {
  for (float x : {-0.3f, 0.06f}) {
    const std::vector<Vec2> p = {{x, -0.34f}, {x + 0.3f, 0}, {x, 0.34f}};
    s.ConvexPolygon(p, kWhite).Polyline(p, kInk, 0.05f, true);
  }
  s.RoundedRect({0.36f, -0.34f}, {0.46f, 0.34f}, 0.03f, kWhite)
      .RoundedRectOutline({0.36f, -0.34f}, {0.46f, 0.34f}, 0.03f, kInk, 0.05f);
}

void Power(VectorSprite& s) {
  const std::vector<Vec2> bolt = {{0.08f, 0.48f},  {-0.3f, -0.04f}, {-0.02f, -0.04f},
                                  {-0.1f, -0.48f}, {0.3f, 0.08f},   {0.02f, 0.08f}};
  s.Polygon(bolt, kGold).Polyline(bolt, kInk, kLine, true);
}

void StarIcon(VectorSprite& s) {
  const auto p = Star({0, -0.02f}, 0.5f, 0.22f);
  s.Polygon(p, kGold).Polygon(Star({0, -0.02f}, 0.34f, 0.15f), kGoldLight).Polyline(p, kInk, kLine, true);
}

void Gift(VectorSprite& s) {
  const Color box = kRed, lid = Color::Hex(0xFF6B7A), ribbon = kGold;
  // The bow comes first so that the lid hides its lower part: the loops reach down to 0.22 and the
  // lid's top is at 0.26.
  for (float side : {-1.0f, 1.0f}) {
    const Vec2 c{side * 0.15f, 0.33f};
    s.Ellipse(c, {0.17f, 0.11f}, kInk).Ellipse(c, {0.12f, 0.065f}, ribbon);
  }
  // The lid's ribbon keeps clear of the ink round it: the lid spans 0.06 to 0.26 and half of its
  // 0.05 outline lies inside, so the ribbon runs from 0.085 to 0.235.
  s.RoundedRect({-0.36f, -0.46f}, {0.36f, 0.1f}, 0.05f, box)
      .RoundedRectOutline({-0.36f, -0.46f}, {0.36f, 0.1f}, 0.05f, kInk, 0.05f)
      .RoundedRect({-0.44f, 0.06f}, {0.44f, 0.26f}, 0.05f, lid)
      .RoundedRectOutline({-0.44f, 0.06f}, {0.44f, 0.26f}, 0.05f, kInk, 0.05f)
      .Rect({-0.07f, -0.435f}, {0.07f, 0.075f}, ribbon)
      .Rect({-0.07f, 0.085f}, {0.07f, 0.235f}, ribbon)
      .Circle({0, 0.3f}, 0.07f, kInk);
}

void Spin(VectorSprite& s) {
  // The loop below reads six colours and gives each a 60 degree slice, so the number of colours,
  // the loop's limit and the angle must change together.
  const Color slices[] = {kRed, kGold, kGreen, kCyan, Color::Hex(0x9B6BFF), Color::Hex(0xFF9F1C)};
  for (int i = 0; i < 6; ++i)
    s.Pie({0, 0}, 0.44f, static_cast<float>(i) * 60, static_cast<float>(i + 1) * 60, slices[i]);
  s.CircleOutline({0, 0}, 0.44f, kInk, kLine)
      .Circle({0, 0}, 0.1f, kWhite)
      .CircleOutline({0, 0}, 0.1f, kInk, 0.04f)
      .ConvexPolygon({{-0.08f, 0.5f}, {0.08f, 0.5f}, {0, 0.32f}}, kInk);
}

void Shop(VectorSprite& s) {
  s.RoundedRect({-0.38f, -0.44f}, {0.38f, 0.16f}, 0.08f, Color::Hex(0xFF9F1C))
      .RoundedRectOutline({-0.38f, -0.44f}, {0.38f, 0.16f}, 0.08f, kInk, kLine)
      .Arc({0, 0.16f}, 0.18f, 0, 180, kInk, 0.07f)
      .Circle({-0.14f, -0.04f}, 0.04f, kInk)
      .Circle({0.14f, -0.04f}, 0.04f, kInk);
}

// Shared part, not an icon: it has no row in kIcons. Sound calls it first and adds the waves
// beside it.
void Speaker(VectorSprite& s) {
  const std::vector<Vec2> p = {{-0.42f, -0.14f}, {-0.22f, -0.14f}, {0.04f, -0.38f},
                               {0.04f, 0.38f},   {-0.22f, 0.14f},  {-0.42f, 0.14f}};
  s.Polygon(p, kWhite).Polyline(p, kInk, 0.06f, true);
}

void Sound(VectorSprite& s) {
  Speaker(s);
  s.Arc({0.06f, 0}, 0.2f, -45, 45, kInk, 0.1f)
      .Arc({0.06f, 0}, 0.2f, -45, 45, kWhite, 0.05f)
      .Arc({0.06f, 0}, 0.36f, -45, 45, kInk, 0.1f)
      .Arc({0.06f, 0}, 0.36f, -45, 45, kWhite, 0.05f);
}

void Music(VectorSprite& s) {
  s.Ellipse({-0.2f, -0.3f}, {0.16f, 0.12f}, kInk)
      .Ellipse({0.26f, -0.2f}, {0.16f, 0.12f}, kInk)
      .Line({-0.06f, -0.3f}, {-0.06f, 0.38f}, kInk, 0.08f)
      .Line({0.4f, -0.2f}, {0.4f, 0.46f}, kInk, 0.08f)
      .ConvexPolygon({{-0.1f, 0.3f}, {0.44f, 0.42f}, {0.44f, 0.52f}, {-0.1f, 0.42f}}, kInk)
      .Ellipse({-0.2f, -0.3f}, {0.1f, 0.07f}, kWhite)
      .Ellipse({0.26f, -0.2f}, {0.1f, 0.07f}, kWhite);
}

void Vibration(VectorSprite& s) {
  s.RoundedRect({-0.2f, -0.42f}, {0.2f, 0.42f}, 0.08f, kWhite)
      .RoundedRectOutline({-0.2f, -0.42f}, {0.2f, 0.42f}, 0.08f, kInk, 0.06f)
      .Rect({-0.13f, -0.28f}, {0.13f, 0.3f}, kCyan)
      .Circle({0, -0.35f}, 0.03f, kInk);
  // Multiplying x by side mirrors the zigzag to the left and right of the phone.
  for (float side : {-1.0f, 1.0f}) {
    s.Polyline({{side * 0.3f, 0.22f}, {side * 0.38f, 0.1f}, {side * 0.3f, -0.02f}, {side * 0.38f, -0.14f}}, kInk,
               0.05f);
  }
}

// Both ink strokes come before both white ones. Finishing one bar before starting the other would
// leave the second bar's ink lying across the first bar's white.
void Close(VectorSprite& s) {
  s.Line({-0.28f, -0.28f}, {0.28f, 0.28f}, kInk, 0.24f)
      .Line({-0.28f, 0.28f}, {0.28f, -0.28f}, kInk, 0.24f)
      .Line({-0.28f, -0.28f}, {0.28f, 0.28f}, kWhite, 0.13f)
      .Line({-0.28f, 0.28f}, {0.28f, -0.28f}, kWhite, 0.13f);
}

void CheckMark(VectorSprite& s) {
  const std::vector<Vec2> p = {{-0.3f, 0.0f}, {-0.08f, -0.24f}, {0.32f, 0.26f}};
  s.Circle({0, 0}, 0.48f, kInk).Circle({0, 0}, 0.42f, kGreen).Polyline(p, kInk, 0.2f).Polyline(p, kWhite, 0.1f);
}

// A rewarded-video badge: a screen with a play mark.
void Video(VectorSprite& s) {
  const std::vector<Vec2> tri = {{-0.1f, -0.16f}, {0.18f, 0}, {-0.1f, 0.16f}};
  s.RoundedRect({-0.46f, -0.32f}, {0.46f, 0.32f}, 0.12f, kInk)
      .RoundedRect({-0.39f, -0.25f}, {0.39f, 0.25f}, 0.08f, kRed)
      .ConvexPolygon(tri, kWhite);
}

// The end screen's multiplier dial: upright (90 degrees) pays x5, then x3, then x2 to either side.
void Meter(VectorSprite& s) {
  constexpr Color kOrange = Color::Hex(0xFF9A2E), kRedBand = Color::Hex(0xFF4D5E);
  // The bands mirror each other about 90 degrees: 24 to 67 on one side matches 113 to 156 on the
  // other. The ink beneath reaches 3 degrees further at both ends and 0.035 further out, which
  // forms the rim.
  s.Pie({0, 0}, 0.5f, -16, 196, kInk)
      .Pie({0, 0}, 0.465f, -13, 24, kRedBand)
      .Pie({0, 0}, 0.465f, 156, 193, kRedBand)
      .Pie({0, 0}, 0.465f, 24, 67, kOrange)
      .Pie({0, 0}, 0.465f, 113, 156, kOrange)
      .Pie({0, 0}, 0.465f, 67, 113, kGreen);
  // Dividers lie on the borders between the bands above, so these angles must follow any change
  // there. Pie takes degrees but std::cos and std::sin take radians, hence the conversion. Their
  // inner ends at 0.16 disappear under the hub, whose ink reaches 0.17.
  for (float a : {24.0f, 67.0f, 113.0f, 156.0f}) {
    const float r = a * 3.14159265f / 180;
    s.Line({0.16f * std::cos(r), 0.16f * std::sin(r)}, {0.465f * std::cos(r), 0.465f * std::sin(r)}, kInk, 0.012f);
  }
  s.Pie({0, 0}, 0.17f, -16, 196, kInk).Pie({0, 0}, 0.14f, -20, 200, Color::Hex(0xFFF4DC));
}

// name must be a string that lives as long as the program, such as a literal, because UiIconNames
// hands out the bare pointer.
struct Icon {
  const char* name;
  Draw draw;
};
// Names are the library keys and the words layout files use for sprites, so they must be unique
// and must not be "ui-registered", which the marker takes. Renaming one makes layouts that still
// use the old name fail their check.
const Icon kIcons[] = {{"coin", Coin},       {"diamond", Diamond},     {"heart", Heart}, {"gear", GearIcon},
                       {"lock", Lock},       {"castle", Castle},       {"play", Play},   {"back", Back},
                       {"restart", Restart}, {"skip", Skip},           {"power", Power}, {"star", StarIcon},
                       {"gift", Gift},       {"spin", Spin},           {"shop", Shop},   {"sound", Sound},
                       {"music", Music},     {"vibration", Vibration}, {"close", Close}, {"check", CheckMark},
                       {"video", Video},     {"meter", Meter}};

}  // namespace

// Collects the names on the first call, in table order, and returns the same list from then on, so
// callers may keep the reference.
const std::vector<const char*>& UiIconNames() {
  static const std::vector<const char*> names = [] {
    std::vector<const char*> v;
    for (const Icon& i : kIcons) v.push_back(i.name);
    return v;
  }();
  return names;
}

// Compares text, not pointers, and upper and lower case differ. It asks the table rather than the
// library, so it gives the right answer even before RegisterUiIcons has run.
bool IsUiIcon(std::string_view name) {
  for (const Icon& i : kIcons)
    if (name == i.name) return true;
  return false;
}

void RegisterUiIcons() {
  static bool done = false;
  // The flag alone would leave a cleared library empty. The marker is registered after the icons,
  // so finding it means an earlier call went through the whole table.
  if (done && SpriteLibrary::Find("ui-registered")) return;
  done = true;
  for (const Icon& i : kIcons) {
    auto s = std::make_shared<VectorSprite>();
    i.draw(*s);
    SpriteLibrary::Register(i.name, s);
  }
  // A marker so a cleared library (tests) gets the icons again.
  auto marker = std::make_shared<VectorSprite>();
  // No size and no colour, so the marker shows nothing even if something draws it.
  marker->Rect({0, 0}, {0, 0}, Color::Clear());
  SpriteLibrary::Register("ui-registered", marker);
}

}  // namespace tb
