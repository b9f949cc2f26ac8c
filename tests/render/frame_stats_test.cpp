#include <gtest/gtest.h>

#include "engine/render/FrameStats.h"

namespace tb {
namespace {

TEST(FrameStats, AveragesWhatTheFramesCostAndDrawsInTheCorner) {
  FrameStats stats;
  DrawList list;
  stats.Build(list, 540, 960);
  EXPECT_TRUE(list.commands().empty()) << "nothing to show before the first average";
  // Two kinds of frame in turn: the figures are the means.
  for (int i = 0; i < 30; ++i) {
    FrameSample f;
    f.frameMs = i % 2 ? 20 : 10;
    f.gameMs = i % 2 ? 3 : 1;
    f.submitMs = 0.5;
    f.presentMs = i % 2 ? 12 : 6;
    f.drawCalls = i % 2 ? 50 : 30;
    f.triangles = 1000;
    // Frames whose CPU clocks could not be read leave the CPU means alone.
    if (i != 7 && i != 8) {
      f.mainCpuMs = i % 2 ? 4 : 2;
      f.processCpuMs = i % 2 ? 9 : 5;
    }
    stats.Add(f);
  }
  const auto& lines = stats.lines();
  EXPECT_EQ(lines[0], "66.7 fps  15.00 ms");
  EXPECT_EQ(lines[1], "game 2.00  submit 0.50  present 9.00 ms");
  EXPECT_EQ(lines[2], "CPU main 3.00  all 7.00 ms");
  EXPECT_EQ(lines[3], "40 draw calls  1000 triangles");
  EXPECT_NE(lines[4].find("resident "), std::string::npos);
  EXPECT_GT(FrameStats::ResidentMiB(), 1.0);
  stats.Build(list, 540, 960);
  ASSERT_FALSE(list.vertices().empty());
  for (const Vertex& v : list.vertices()) {
    EXPECT_LT(v.x, 540 * 0.75f);
    EXPECT_LT(v.y, 960 * 0.3f) << "stays in the top-left corner";
  }
}

}  // namespace
}  // namespace tb
