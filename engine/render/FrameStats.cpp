/*
 * Averages frame timings and counts over a window and shows them as five lines of text in a panel.
 * Add sums samples until the window is full, then Publish formats the means and zeroes the sums,
 * so windows do not overlap. Build lays out the text last published and Draw submits it; until the
 * first Publish there is no panel.
 */
#include "engine/render/FrameStats.h"

#include <cstdio>

#include "engine/render/Font.h"
#include "engine/render/Renderer.h"

namespace tb {

namespace {
constexpr double kPublishMs = 500;
constexpr int kPublishFrames = 30;  // headless frames take no time; average those by count
}  // namespace

void FrameStats::Add(const FrameSample& s) {
  sum_.frameMs += s.frameMs;
  sum_.gameMs += s.gameMs;
  sum_.submitMs += s.submitMs;
  sum_.presentMs += s.presentMs;
  // A negative figure means the CPU time is unknown. Such a frame is left out here, so the CPU
  // means need their own divisor, cpuCount_.
  if (s.mainCpuMs >= 0 && s.processCpuMs >= 0) {
    mainCpuSum_ += s.mainCpuMs;
    processCpuSum_ += s.processCpuMs;
    ++cpuCount_;
  }
  sum_.drawCalls += s.drawCalls;
  sum_.triangles += s.triangles;
  ++count_;
  // Whichever limit comes first ends the window: 50 ms frames reach 500 ms after 10, while 10 ms
  // frames stop at 30.
  if (sum_.frameMs >= kPublishMs || count_ >= kPublishFrames) Publish();
}

void FrameStats::Publish() {
  // At least 1, as Add counts the frame before calling this. With 30 frames over 600 ms the first
  // line reads 50.0 fps and 20.00 ms.
  const double n = count_;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.1f fps  %.2f ms", sum_.frameMs > 0 ? 1000 * n / sum_.frameMs : 0, sum_.frameMs / n);
  lines_[0] = buf;
  std::snprintf(buf, sizeof buf, "game %.2f  submit %.2f  present %.2f ms", sum_.gameMs / n, sum_.submitMs / n,
                sum_.presentMs / n);
  lines_[1] = buf;
  if (cpuCount_ > 0)
    std::snprintf(buf, sizeof buf, "CPU main %.2f  all %.2f ms", mainCpuSum_ / cpuCount_, processCpuSum_ / cpuCount_);
  else
    std::snprintf(buf, sizeof buf, "CPU not known here");
  lines_[2] = buf;
  std::snprintf(buf, sizeof buf, "%.0f draw calls  %.0f triangles", static_cast<double>(sum_.drawCalls) / n,
                static_cast<double>(sum_.triangles) / n);
  lines_[3] = buf;
  std::snprintf(buf, sizeof buf, "resident %.1f MiB", ResidentMiB());
  lines_[4] = buf;
  sum_ = {};
  count_ = 0;
  cpuCount_ = 0;
  mainCpuSum_ = processCpuSum_ = 0;
}

void FrameStats::Build(DrawList& list, int width, int height) {
  list.Clear();
  // Local units are pixels from the bottom-left, y up, like the rest of the engine.
  list.SetView(Mat4::TRS({0, static_cast<float>(height), 0}, {}, {1, -1, 1}));
  list.SetSortKey({1 << 20, 0, 0});
  Font* font = Font::Get(FontFace::Bold);
  if (!font || lines_[0].empty()) return;
  // Follows the shorter side, but stays at 14 or more: at 1280 x 720 the text is 24 px, and the
  // box 408 wide and 168 high.
  const float size = std::max(14.0f, std::min(width, height) / 30.0f);
  const float lineH = size * 1.2f, pad = size * 0.5f;
  const float boxH = lineH * static_cast<float>(lines_.size()) + 2 * pad;
  const float boxW = size * 17;
  const float top = static_cast<float>(height);
  list.AddRoundedRect({0, top - boxH}, {boxW, top}, pad, Color{0.05f, 0.07f, 0.12f, 0.72f});
  TextStyle style;
  style.size = size;
  style.align = TextAlign::Left;
  style.vAlign = TextVAlign::Top;
  style.richText = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    style.color = i == 0 ? Color::Hex(0x7CFC8A) : Color::White();
    list.AddText(*font, lines_[i], {pad, top - pad - lineH * static_cast<float>(i)}, style);
  }
}

void FrameStats::Draw(Renderer& renderer) {
  Build(list_, renderer.width(), renderer.height());
  if (!list_.commands().empty()) renderer.Submit(list_);
}

double FrameStats::ResidentMiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  // The second field counts resident pages, taken as 4096 bytes each: 25600 pages give 100 MiB.
  return read == 2 ? static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0) : 0;
}

}  // namespace tb
