/*
 * Builds screens and popups without a window to check their geometry, draw them to a PNG or print
 * their node tree. RunUi loads the content, then hands over to Check, Render or Tree; all three
 * get their nodes from Show, which loads a new scene and runs it past the opening animations. They
 * share global state (screen size, active scene, banner override), so they work on one screen at a
 * time, and RunUi shuts the scene down at the end.
 */
#include "app/UiTool.h"

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <iostream>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawListSink.h"
#include "engine/ui/UiEvents.h"
#include "game/content/Assets.h"
#include "game/services/AdScreens.h"
#include "game/services/AdsManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiPreview.h"
#include "game/ui/UiScreen.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

// The shapes every screen must hold: a 9:16 phone, a tall 9:19.5 phone and a 3:4 tablet.
struct Shape {
  int w, h;
};
// Check prints these sizes as fixed text in its summary, so a change here needs one there too.
constexpr Shape kShapes[] = {{1080, 1920}, {1080, 2340}, {1440, 1920}};
constexpr float kOpeningSeconds = 1.5f;  // popups pop in within 0.8 s, fades within 0.3 s

bool LoadAll(const Options& o) {
  if (!o.assets.empty()) SetAssetsDir(o.assets);
  std::vector<std::string> errors;
  bool ok = LoadGameContent(errors);
  // The load stands left of && so that it runs even after the game content failed, and the errors
  // of both are printed together.
  ok = LoadUiContent(AssetsDir(), errors) && ok;
  for (const std::string& e : errors) std::cerr << e << "\n";
  return ok;
}

// One screen or popup built into a fresh scene at a screen size, its openings played.
Node* Show(const std::string& name, int w, int h, std::string& error) {
  Screen::SetSize(w, h);
  Application::SetScreenSize(w, h);
  Engine::Reset();
  Node* root = nullptr;
  // The builder refers to locals of Show, so it has to run within LoadSceneNow below, where it
  // also sets `root`. A null root after the load counts as failure.
  SceneManager::Register("UiPreview", [&](Scene& scene) {
    scene.Service<RenderWorld>().camera.backgroundColor = UiTheme::Current().Palette("sky");
    root = BuildUiPreview(name, error);
  });
  if (!SceneManager::LoadSceneNow("UiPreview") || !root) return nullptr;
  Ref<Node> keep(root);
  for (int i = 0; i < static_cast<int>(kOpeningSeconds * 60); ++i) Engine::Frame(1.0f / 60.0f);
  return keep.get();
}

// One screen or popup at one shape, as players without and with the bottom banner see it.
int CheckOne(const std::string& name, const Shape& s) {
  int problems = 0;
  const std::string at = name + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
  const float banner = AdScreens::StripHeight();
  for (const bool withBanner : {false, true}) {
    UIManager::bannerRoomOverride = withBanner ? banner : 0;
    // Set before Show and read again after it, so the banner check applies only if building the
    // screen left it set.
    AdsManager::bannerAsked = true;  // as after a change to a screen that shows it
    std::string error;
    Node* root = Show(name, s.w, s.h, error);
    if (!root) {
      std::cout << "FAIL " << name << ": " << error << "\n";
      ++problems;
      // Leaving by break, not return, still reaches the reset of bannerRoomOverride after the
      // loop. A screen that fails in the first pass counts as one problem for this shape, not two.
      break;
    }
    std::vector<std::string> found;
    if (!withBanner) {
      found = CheckUiGeometry(root, at);
    } else {
      if (AdsManager::bannerAsked && UIManager::Exists() &&
          UIManager::BannerRoomFor(UIManager::instance->scene()) > 0) {
        // The screen or popup keeps the banner up: the moved layout must hold too, clear of the strip.
        found = CheckUiGeometry(root, at + " with the banner");
        for (std::string& p : CheckClearOf(root, BottomStrip(root, banner), "banner", at))
          found.push_back(std::move(p));
      }
      // Screens that show the medium rectangle instead keep a slot for it.
      LayOutUi();
      if (const Node* slot = AdScreens::MrecSlot(); slot && slot->activeInHierarchy()) {
        const Rect mrec = AdScreens::MrecRectIn(slot->GetComponent<RectTransform>()->CanvasRect());
        for (std::string& p : CheckClearOf(root, mrec, "medium rectangle", at)) found.push_back(std::move(p));
      }
    }
    for (const std::string& p : found) std::cout << "FAIL " << p << "\n";
    problems += static_cast<int>(found.size());
  }
  UIManager::bannerRoomOverride = -1;
  return problems;
}

// Goes through 3 shapes and 2 banner states for each name, so 10 names mean 60 builds when none
// fails.
int Check() {
  int problems = 0;
  const std::vector<std::string> names = UiPreviewNames();
  for (const std::string& name : names)
    for (const Shape& s : kShapes) problems += CheckOne(name, s);
  std::cout << UiLayouts::Names().size() << " layouts, " << names.size() << " screens and popups checked at 1080x1920, "
            << "1080x2340 and 1440x1920, without and with the banner, " << problems << " problems\n";
  return problems ? 1 : 0;
}

int Render(const std::string& name, const std::string& out, int w, int h) {
  std::string error;
  PlatformConfig cfg;
  cfg.headless = true;
  cfg.width = w;
  cfg.height = h;
  auto platform = Platform::Create(cfg, error);
  if (!platform) {
    std::cerr << "ui render: " << error << "\n";
    return 1;
  }
  Node* root = Show(name, w, h, error);
  if (!root) {
    std::cerr << "ui render: " << error << "\n";
    return 1;
  }
  auto renderer = Renderer::Wrap(platform->renderer());
  UiDrawListSink sink;
  Scene* s = SceneManager::active();
  // The world goes first and the UI list after it, so that the UI is drawn over the scene's
  // background; the screenshot has to wait for both.
  s->Service<RenderWorld>().Render(*s, *renderer);
  DrawUi(sink);
  renderer->Submit(sink.list);
  if (!renderer->Screenshot(out)) {
    std::cerr << "ui render: cannot write " << out << "\n";
    return 1;
  }
  std::cout << "wrote " << out << " (" << w << "x" << h << ")\n";
  return 0;
}

int Tree(const std::string& name) {
  std::string error;
  Node* root = Show(name, 1080, 1920, error);
  if (!root) {
    std::cerr << "ui tree: " << error << "\n";
    return 1;
  }
  std::cout << UiTreeText(root);
  return 0;
}

}  // namespace

// The options write into the Values behind the shared pointer, which the returned copy points to
// as well, so their targets stay valid after the return. The caller has to hold on to that copy
// until parsing is over.
UiCommand AddUiCommand(CLI::App& app) {
  UiCommand c;
  auto v = c.values;
  c.ui = app.add_subcommand("ui", "UI tools: check, draw and list the screens and popups");
  c.ui->require_subcommand(1);
  c.ui->fallthrough();  // --assets may follow
  c.check = c.ui->add_subcommand("check", "Validate every layout and check every screen on three screen shapes");
  c.render = c.ui->add_subcommand("render", "Draw a screen or popup, after its opening animations, as a PNG");
  c.render->add_option("NAME", v->name, "Screen, popup or layout name")->required();
  c.render->add_option("--out", v->out, "PNG file to write")->required();
  c.render->add_option("--width", v->width, "Width in pixels")->check(CLI::Range(120, 4096));
  c.render->add_option("--height", v->height, "Height in pixels")->check(CLI::Range(120, 4096));
  c.tree = c.ui->add_subcommand("tree", "Print the node paths of a screen or popup");
  c.tree->add_option("NAME", v->name, "Screen, popup or layout name")->required();
  // An option such as --assets belongs to the top-level app, so it must be able to climb from
  // these to `ui` and on from there.
  for (CLI::App* sub : {c.check, c.render, c.tree}) sub->fallthrough();
  return c;
}

void ReadUiCommand(const UiCommand& c, Options& o) {
  if (!c.ui->parsed()) return;
  o.command = "ui";
  const auto& v = *c.values;
  if (c.check->parsed()) o.action = "check", o.args = {};
  // Sizes become text because args holds strings. RunUi reads them back by position, so without
  // size flags the last two are "1080" and "1920".
  if (c.render->parsed())
    o.action = "render", o.args = {v.name, v.out, std::to_string(v.width), std::to_string(v.height)};
  if (c.tree->parsed()) o.action = "tree", o.args = {v.name};
}

int RunUi(const Options& o) {
  Application::SetHeadless(true);
  spdlog::set_level(spdlog::level::warn);
  if (!LoadAll(o)) {
    std::cerr << "towerbreaker: the UI layouts are malformed\n";
    return 2;
  }
  int code = 1;
  if (o.action == "check") code = Check();
  if (o.action == "render") code = Render(o.args[0], o.args[1], std::stoi(o.args[2]), std::stoi(o.args[3]));
  if (o.action == "tree") code = Tree(o.args[0]);
  // Teardown waits for the tool to finish, since the node it got from Show belongs to the active
  // scene.
  SceneManager::Shutdown();
  Engine::Reset();
  return code;
}

}  // namespace tb
