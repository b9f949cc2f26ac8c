#include <gtest/gtest.h>

#include "engine/platform/web/WebPlatform.h"

namespace tb {
namespace {

TEST(PortraitCanvasBox, FillsPortraitPagesAndCentresAColumnOnWideOnes) {
  struct Case {
    int pageW, pageH;
    int w, h;
  };
  const Case cases[] = {
      {360, 640, 360, 640},    // a phone held upright: the whole page
      {390, 844, 390, 844},    // taller than 9:16 still fills it
      {768, 1024, 768, 1024},  // an upright tablet
      {800, 1000, 562, 1000},  // wider than 3:4: a column
      {600, 600, 337, 600},    // square: the game keeps its phone shape
      {1280, 720, 405, 720},   // a desktop tab
      {700, 690, 388, 690},    // barely landscape
      {0, 0, 1, 1},            // a page not laid out yet never gives an empty canvas
      {3000, 1, 1, 1},         // a sliver stays at least a pixel wide
  };
  for (const Case& c : cases) {
    const CanvasBox box = PortraitCanvasBox(c.pageW, c.pageH);
    EXPECT_EQ(box.width, c.w) << c.pageW << "x" << c.pageH;
    EXPECT_EQ(box.height, c.h) << c.pageW << "x" << c.pageH;
  }
}

}  // namespace
}  // namespace tb
