// FrameStats: what a frame costs, for developers (`--stats`). The app feeds it the
// time of each part of every frame and the renderer's counts; it keeps half-second
// averages and draws them in the top-left corner, over everything else.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/render/DrawList.h"

namespace tb {

class Renderer;

struct FrameSample {
  double frameMs = 0;        // start of one frame to the start of the next
  double gameMs = 0;         // components, physics, tweens, scene walk and draw lists
  double submitMs = 0;       // handing the draw lists to the backend
  double presentMs = 0;      // showing the frame (waits for the display included)
  double mainCpuMs = -1;     // CPU the main thread used (negative: unknown)
  double processCpuMs = -1;  // CPU all threads used, the GL driver's included
  uint64_t drawCalls = 0;
  uint64_t triangles = 0;
};

class FrameStats {
 public:
  /// Adds one frame; the shown figures move on every half second of frame time (or 30 frames).
  void Add(const FrameSample& s);
  /// Lines as shown; empty before the first average is in.
  const std::array<std::string, 5>& lines() const { return lines_; }
  /// The panel for a target of width x height pixels.
  void Build(DrawList& list, int width, int height);
  /// Build and submit to the renderer.
  void Draw(Renderer& renderer);

  /// Resident size of this process in MiB (0 where it cannot be read).
  static double ResidentMiB();

 private:
  void Publish();
  FrameSample sum_;
  int count_ = 0;
  int cpuCount_ = 0;  // frames with CPU figures
  double mainCpuSum_ = 0, processCpuSum_ = 0;
  std::array<std::string, 5> lines_;
  DrawList list_;
};

}  // namespace tb
