#include "app/App.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <future>
#include <iostream>

#include "app/LevelsTool.h"
#include "app/Options.h"
#include "app/Prefs.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/render/Font.h"
#include "engine/render/FrameStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/storage/Log.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/CanvasMath.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawListSink.h"
#include "engine/ui/UiEvents.h"
#include "game/content/Assets.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"

namespace tb {

namespace {
double Millis(uint64_t from, uint64_t to) {
  return 1000.0 * static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool sceneLoaded = false;  // set by the scene observer, cleared once the frame is over

void ReleaseFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr double kHeadlessLimitSeconds = 600.0;  // a headless run that never ends is stopped

int Play(const Options& o) {
  const std::string dataDir = ResolveDataDir(o.dataDir);
  InitLogging(dataDir);
  if (!o.trace.empty() && !Trace::Open(o.trace)) return 1;
  AddLogHook([](spdlog::level::level_enum level, std::string_view text) {
    Trace::Event("log",
                 {{"level", std::string(spdlog::level::to_string_view(level).data())}, {"text", std::string(text)}});
  });
  SceneManager::SetLoadObserver([](const std::string& name) {
    Trace::Event("scene", {{"name", name}});
    sceneLoaded = true;
  });

  if (o.seed) Random::SetRunSeed(*o.seed);
  if (o.now) Clock::Set(static_cast<double>(*o.now));
  Clock::UseGameTime(o.headless && o.now.has_value());
  Application::SetHeadless(o.headless);

  if (!o.assets.empty()) SetAssetsDir(o.assets);
  // Rigs are parsed on workers while the content, the settings and the window come up; a
  // battle built before they are done waits only for the files it still lacks.
  auto rigs = std::async(std::launch::async, [dir = AssetsDir() + "/rigs"] { PreloadSkeletonFolder(dir); });
  std::vector<std::string> contentErrors;
  if (!LoadGameContent(contentErrors)) {
    for (const std::string& e : contentErrors) {
      std::cerr << e << "\n";
      spdlog::error("{}", e);
    }
    std::cerr << "towerbreaker: the game's content is malformed; not starting\n";
    return 2;
  }

  if (o.battle()) {
    BattleLaunch& launch = BattleLaunch::Get();
    launch = BattleLaunch{};
    launch.active = true;
    launch.mainGame = !o.challenge;
    if (o.level) launch.level = *o.level - 1;
    if (o.challenge) {
      const int count = static_cast<int>(Content().challengeLevels.size());
      if (*o.challenge > count) {
        std::cerr << "--challenge: " << *o.challenge << " is past the last challenge level (" << count << ")\n";
        return 2;
      }
      launch.challengeLevel = *o.challenge - 1;
    }
    if (!o.levelFile.empty()) {
      std::vector<std::string> errors;
      std::optional<std::string> text = ContentLoader::ReadText(o.levelFile, errors);
      std::optional<ChallengeLevelScriptable> level;
      if (text) level = ContentLoader::ParseLevel(*text, o.levelFile, kGameLevelLimits, errors);
      if (!level) {
        for (const std::string& e : errors) std::cerr << "--level-file: " << e << "\n";
        return 2;
      }
      launch.levelFile = *level;
    }
    launch.taps = o.taps;
    launch.autoplay = o.autoplay;
    launch.quitAfterOutcome = o.headless && !o.frames;
  }

  RegisterGameScenes();
  const std::string first = o.scene.empty() ? FirstSceneName() : o.scene;
  if (!SceneManager::IsRegistered(first)) {
    std::cerr << "--scene: unknown scene '" << first << "'; known scenes:";
    for (auto& n : SceneManager::RegisteredNames()) std::cerr << " " << n;
    std::cerr << "\n";
    return 2;
  }

  std::shared_ptr<ScriptedInput> script;
  if (!o.script.empty()) {
    std::string scriptError;
    script = ScriptedInput::Load(o.script, scriptError);
    if (!script) {
      std::cerr << "--script: " << scriptError << "\n";
      return 2;
    }
  }

  SettingsStore::SetCurrent(SettingsStore::Open(dataDir));

  std::string error;
  PlatformConfig cfg;
  cfg.headless = o.headless;
  cfg.width = o.width;
  cfg.height = o.height;
  auto platform = Platform::Create(cfg, error);
  if (!platform) {
    spdlog::error("{}", error);
    std::cerr << "towerbreaker: " << error << "\n";
    return 1;
  }
  Application::SetScreenSize(platform->width(), platform->height());
  Screen::SetSize(platform->width(), platform->height());
  spdlog::info("towerbreaker {} starting: {} {}x{}, data in {}", TB_VERSION,
               o.headless ? "headless" : platform->videoDriver(), platform->width(), platform->height(), dataDir);

  // Headless runs open no audio device; clips still play silently so their lengths hold.
  // A window run opens it after the first frame: the driver's probing must not delay the window.
  AudioOptions audioOptions;
  audioOptions.mode = AudioMode::Silent;
  AudioDevice audio(audioOptions);
  bool audioPending = !o.headless;
  Engine::hooks().pause = [&audio](bool paused) { audio.SetPaused(paused); };
  Haptics::SetObserver([](const char* kind) { Trace::Event("vibrate", {{"kind", kind}}); });
  if (!o.headless) Haptics::Open();

  // One input path: SDL events in a window, the script in headless runs, both queued for the frame.
  PlatformEventHook() = [](const SDL_Event& e) { Input::FeedSdlEvent(e); };
  Input::SetPressObserver([](int button, Vec2 p) {
    const Vec2 c = ScreenToCanvasExpand(p, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    Trace::Event("press", {{"button", button}, {"x", p.x}, {"y", p.y}, {"canvasX", c.x}, {"canvasY", c.y}});
  });
  bool scriptEnded = false;
  if (script) {
    script->SetWorldToScreen([](Vec2 world) {
      Scene* s = SceneManager::active();
      if (!s) return world;
      const Vec3 p = s->Service<RenderWorld>().camera.WorldToScreenPoint({world.x, world.y, 0});
      return Vec2{p.x, p.y};
    });
    script->SetOnFinished([&scriptEnded] { scriptEnded = true; });
    Input::AddSource(script);
  }
  Engine::hooks().beginFrame = [] {
    Input::BeginFrame();
    UiEvents::Process();
  };

  auto renderer = Renderer::Wrap(platform->renderer());
  UiDrawListSink uiSink;
  const int64_t shotFrame = o.screenshotFrame.value_or(o.frames.value_or(-1));
  bool shotTaken = false;
  FrameStats stats;
  double submitMs = 0;
  auto drawFrame = [&]() {
    Scene* s = SceneManager::active();
    RenderWorld* world = s ? &s->Service<RenderWorld>() : nullptr;
    if (world) world->Prepare(*s, *renderer);
    uint64_t t0 = SDL_GetPerformanceCounter();
    if (world)
      world->Present(*renderer);
    else
      renderer->Clear();
    submitMs += Millis(t0, SDL_GetPerformanceCounter());
    uiSink.Reset();
    DrawUi(uiSink);
    t0 = SDL_GetPerformanceCounter();
    renderer->Submit(uiSink.list);
    if (o.stats) stats.Draw(*renderer);
    submitMs += Millis(t0, SDL_GetPerformanceCounter());
  };
  Engine::hooks().render = [&]() {
    const bool shotDue = !o.screenshot.empty() && !shotTaken && Time::frameCount() == shotFrame;
    // Software rasterising costs tens of ms; headless runs draw only the frames they keep.
    if (o.headless && !shotDue) return;
    drawFrame();
    if (shotDue) {
      shotTaken = true;
      if (renderer->Screenshot(o.screenshot))
        spdlog::info("screenshot of frame {} written to {}", shotFrame, o.screenshot);
      else
        spdlog::error("cannot write the screenshot {}", o.screenshot);
    }
  };

  SceneManager::LoadSceneNow(first);

  int exitCode = 0;
  bool open = true;
  uint64_t last = SDL_GetPerformanceCounter();
  uint64_t frameStart = last;
  while (open) {
    float dt = kHeadlessFrame;
    if (!o.headless) {
      open = platform->PumpEvents();
      if (!open) break;
      const uint64_t now = SDL_GetPerformanceCounter();
      dt = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency()));
      last = now;
      if (dt > 0.1f) dt = 0.1f;  // a stall (debugger, drag) must not fast-forward the game
      Application::SetScreenSize(platform->width(), platform->height());
      Screen::SetSize(platform->width(), platform->height());
    }
    const uint64_t calls0 = renderer->drawCalls(), tris0 = renderer->triangles();
    const uint64_t t0 = SDL_GetPerformanceCounter();
    submitMs = 0;
    Engine::Frame(dt);
    audio.Update(dt);
    const uint64_t t1 = SDL_GetPerformanceCounter();
    platform->Present();
    renderer->EndFrame();
    if (o.stats) {
      const uint64_t t2 = SDL_GetPerformanceCounter();
      FrameSample f;
      f.frameMs = Millis(frameStart, t2);
      f.gameMs = Millis(t0, t1) - submitMs;
      f.submitMs = submitMs;
      f.presentMs = Millis(t1, t2);
      f.drawCalls = renderer->drawCalls() - calls0;
      f.triangles = renderer->triangles() - tris0;
      stats.Add(f);
      frameStart = t2;
    }
    if (sceneLoaded) {
      // The last scene's objects are gone, and its glyphs with its sizes: hand the freed pages
      // back so the size stays flat from level to level.
      sceneLoaded = false;
      Font::ReleaseAtlases();
      ReleaseFreeMemory();
    }

    if (auto q = Application::quitRequested()) {
      exitCode = *q;
      break;
    }
    if (o.frames && Time::frameCount() >= *o.frames) break;
    if (audioPending) {
      audioPending = false;
      audio.OpenDevice();
    }
    if (script && scriptEnded && !o.frames) break;  // a scripted run ends with its script
    if (o.headless && !o.frames && Time::unscaledTime() >= kHeadlessLimitSeconds) {
      spdlog::error("headless run did not end by itself within {} s of game time; stopped", kHeadlessLimitSeconds);
      std::cerr << "towerbreaker: the headless run did not end by itself within " << kHeadlessLimitSeconds
                << " s of game time (10 minutes); stopped with status 1\n";
      exitCode = 1;
      break;
    }
  }

  if (!o.screenshot.empty() && !shotTaken) {
    // No frame matched (the run ended earlier): take the last one.
    if (o.headless) drawFrame();
    if (renderer->Screenshot(o.screenshot))
      spdlog::info("screenshot of the last frame written to {}", o.screenshot);
    else
      spdlog::error("cannot write the screenshot {}", o.screenshot);
  }
  Engine::Quit();
  SceneManager::Shutdown();
  Engine::hooks() = {};
  PlatformEventHook() = nullptr;
  Input::Reset();
  UiEvents::Reset();
  Haptics::Close();
  renderer.reset();
  platform.reset();
  spdlog::info("towerbreaker ended after {} frames with status {}", Time::frameCount(), exitCode);
  Trace::Close();
  Log().flush();
  return exitCode;
}
}  // namespace

int RunApp(int argc, char** argv) {
  ParseResult parsed = ParseOptions(argc, argv);
  if (!parsed.options) return parsed.exitCode;
  const Options& o = *parsed.options;
  if (o.command == "prefs") return RunPrefs(o);
  if (o.command == "levels") return RunLevels(o);
  const int code = Play(o);
  SDL_Quit();
  return code;
}

}  // namespace tb
