#include "app/App.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <utility>

#include "app/EconomyTool.h"
#include "app/LevelsTool.h"
#include "app/Options.h"
#include "app/Prefs.h"
#include "app/SoundsTool.h"
#include "app/UiTool.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/CanvasMath.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInput.h"
#include "engine/net/Connectivity.h"
#include "engine/net/Http.h"
#include "engine/platform/CpuTime.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Memory.h"
#include "engine/platform/Platform.h"
#include "engine/render/Font.h"
#include "engine/render/FrameStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/storage/DataDir.h"
#include "engine/storage/Log.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawListSink.h"
#include "engine/ui/UiEvents.h"
#include "game/content/Assets.h"
#include "game/foundation/GameClips.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"
#include "game/services/ServicesConfig.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiScreen.h"

namespace tb {

namespace {
double Millis(uint64_t from, uint64_t to) {
  return 1000.0 * static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool sceneLoaded = false;  // set by the scene observer, cleared once the frame is over

// The GL driver allocates and frees a frame's worth of geometry every frame; what it frees stays
// resident until handed back, and a bigger level leaves more behind.
constexpr int kReleaseEveryFrames = 300;
int framesSinceRelease = 0;

#if defined(__SANITIZE_ADDRESS__)
#define TB_LEAK_CHECKED_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TB_LEAK_CHECKED_EXIT 1
#endif
#endif

// The end of a game run: every save is committed, the log and the trace are flushed and closed,
// the clips and rigs are done; what may still run (idle pools, requests in flight) would only be
// aborted. Tearing down the statics after that (freeing each cache, unloading some sixty
// libraries) just delays the exit by a few milliseconds, so the process leaves at once.
// Sanitizer builds take the long way: their leak check runs at exit.
void LeaveNow(int code) {
#if defined(TB_LEAK_CHECKED_EXIT) || defined(__EMSCRIPTEN__)  // a page is never left this way
  (void)code;
#else
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
#endif
}

void ReleaseFreeMemory() {
  framesSinceRelease = 0;
  ReturnFreeMemory();
}

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr double kHeadlessLimitSeconds = 600.0;  // a headless run that never ends is stopped

// What a run keeps from frame to frame.
struct PlayRun {
  Options o;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<AudioDevice> audio;
  std::shared_ptr<ScriptedInput> script;
  std::unique_ptr<Renderer> renderer;
  UiDrawListSink uiSink;
  int64_t shotFrame = -1;
  bool shotTaken = false;
  bool scriptEnded = false;
  bool devicesPending = false;  // the audio and rumble devices open after the first frame
  std::future<void> rigs;       // the rig preload, started after the first frame unless it already runs
  uint64_t last = 0;
  uint64_t headlessPacedAt = 0;  // when the last paced headless frame began (0: none)
  int64_t presentedFrames = 0;   // window runs: frames shown
  int exitCode = 0;
  FrameStats stats;     // --stats
  double submitMs = 0;  // this frame's submits
  uint64_t frameStart = 0;
  double mainCpuAt = 0, processCpuAt = 0;  // CPU clocks at frameStart

  void DrawFrame();
  bool Frame();  // false once the run is over
  int Finish();  // tears the run down; its exit status
};
// The advertising, analytics and consent services read their switches and settings before the first scene.
bool SetUpServices(const Options& o, const std::string& dataDir) {
  ServicesRun::Reset();
  ServicesRun& run = ServicesRun::Get();
  run.adsFill = o.adsFill;
  run.adsAuto = o.adsAuto;
  run.offline = o.offline;
  run.remoteConfigUrl = o.remoteConfigUrl;
  run.analyticsUrl = o.analyticsUrl;
  run.geoIpUrl = o.geoipUrl;
  run.dataDir = dataDir;
  // A battle played by the program itself takes every offer at once, unless advertisements were asked for.
  run.marketing = (o.autoplay || !o.taps.empty()) && !o.adsFill && !o.adsAuto;
  if (o.offline) SetNetworkAvailableOverride(false);
  std::string error;
  if (!LoadServicesSettings(AssetsDir(), o.adsConfig, error)) {
    std::cerr << "towerbreaker: " << error << "\n";
    spdlog::error("{}", error);
    return false;
  }
  return true;
}

bool ServiceAddressInSettings(const SettingsStore& store) {
  const ServicesSettings& s = ServicesRun::Get().settings;
  return !s.remoteConfigUrl.empty() || !s.analyticsUrl.empty() || !s.geoIpUrl.empty() ||
         store.HasKey(kRemoteConfigUrlKey) || store.HasKey(kAnalyticsUrlKey) || store.HasKey(kGeoIpUrlKey);
}

// These start a battle at once; --autoplay alone does too unless a script leads the run through
// the screens, and in every case plays each battle the run reaches. In the browser, ?autoplay=1
// alone opens Home as any page does: the start tap is part of what it shows.
bool StartsInBattle(const Options& o) {
  return o.battle() &&
         (o.level || !o.levelFile.empty() || o.challenge || !o.taps.empty() || (o.script.empty() && !kBrowserPlatform));
}

std::future<void> PreloadRigs() {
  return std::async(std::launch::async, [dir = AssetsDir() + "/rigs"] { PreloadSkeletonFolder(dir); });
}

// What the content worker found: empty `what` when the game's content and every layout loaded.
struct ContentCheck {
  std::string what;  ///< "the game's content is" or "the UI layouts are"
  std::vector<std::string> errors;
};

ContentCheck LoadContentAndLayouts() {
  ContentCheck c;
  // The layouts' checks may look at the content, so they come second.
  if (!LoadGameContent(c.errors))
    c.what = "the game's content is";
  else if (!LoadUiContent(AssetsDir(), c.errors))
    c.what = "the UI layouts are";
  return c;
}

int Play(const Options& o) {
  // For a battle at once the clips render on worker threads while the content loads and the
  // platform opens; a run that opens on the screens renders them after its first frame.
  if (StartsInBattle(o)) StartBuildingGameClips();
  // Every way out of the run, early ones included, waits for a rendering under way: a worker
  // still writing while the program's statics are torn down crashed refused starts (status 139).
  struct ClipsDone {
    ~ClipsDone() { FinishBuildingGameClips(); }
  } clipsDone;
  const std::string dataDir = ResolveDataDir(o.dataDir);
  InitLogging(dataDir);
  // One game per data folder: a second one would save its record over the first one's.
  const std::unique_ptr<DataDirLock> folderLock = DataDirLock::Acquire(dataDir);
  if (folderLock->status() == DataDirLock::Status::Busy) {
    spdlog::error("{}; not starting", folderLock->error());
    std::cerr << "towerbreaker: " << folderLock->error() << "; not starting\n";
    return 1;
  }
  if (!folderLock->held()) spdlog::warn("{}", folderLock->error());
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
  // Rigs are parsed on workers, for a battle at once while the content, the settings and the
  // window come up (a battle built before they are done waits only for the files it still
  // lacks); a run that opens on the screens parses them after its first frame.
  std::future<void> rigs;
  if (StartsInBattle(o)) rigs = PreloadRigs();
  // A service address on the command line means a request in the first frames: the HTTP
  // library loads meanwhile (addresses from the settings are known only after the join below).
  const bool addressGiven = !o.remoteConfigUrl.empty() || !o.analyticsUrl.empty() || !o.geoipUrl.empty();
  if (addressGiven && !o.offline) WarmUpHttp();
  // The content and the layouts are read and checked on a worker while the window opens, the
  // slowest step of start-up; nothing below touches them before the join.
  std::future<ContentCheck> content = std::async(std::launch::async, LoadContentAndLayouts);
  // Opening (or creating) the settings store waits on the disk; it too overlaps the window.
  std::future<std::unique_ptr<SettingsStore>> settings =
      std::async(std::launch::async, [dataDir] { return SettingsStore::Open(dataDir); });

  std::shared_ptr<ScriptedInput> script;
  if (!o.script.empty()) {
    std::string scriptError;
    script = ScriptedInput::Load(o.script, scriptError);
    if (!script) {
      std::cerr << "--script: " << scriptError << "\n";
      return 2;
    }
  }

  std::string error;
  PlatformConfig cfg;
  cfg.headless = o.headless;
  cfg.width = o.width;
  cfg.height = o.height;
  auto platform = Platform::Create(cfg, error);
  // A malformed install stops here, before any scene, with every problem found.
  if (const ContentCheck loaded = content.get(); !loaded.what.empty()) {
    for (const std::string& e : loaded.errors) {
      std::cerr << e << "\n";
      spdlog::error("{}", e);
    }
    std::cerr << "towerbreaker: " << loaded.what << " malformed; not starting\n";
    return 2;
  }
  SettingsStore::SetCurrent(settings.get());
  // After the join: the layouts' checks must not see the services' switches change under them.
  if (!SetUpServices(o, dataDir)) return 2;
  if (!o.offline && ServiceAddressInSettings(SettingsStore::Current())) WarmUpHttp();
  if (!platform) {
    spdlog::error("{}", error);
    std::cerr << "towerbreaker: " << error << "\n";
    return 1;
  }

  if (o.battle()) {
    BattleLaunch& launch = BattleLaunch::Get();
    launch = BattleLaunch{};
    launch.active = StartsInBattle(o);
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
      // Checked like the shipped levels: weapon and skin ids must name loaded ones.
      LevelLimits limits = kGameLevelLimits;
      limits.weaponCount = static_cast<int>(Content().weapons.allWeapons.size());
      limits.bodySkinCount = static_cast<int>(Content().bodyData.skinDatas.size());
      if (text) level = ContentLoader::ParseLevel(*text, o.levelFile, limits, errors);
      if (!level) {
        for (const std::string& e : errors) std::cerr << "--level-file: " << e << "\n";
        return 2;
      }
      launch.levelFile = *level;
    }
    launch.taps = o.taps;
    launch.autoplay = o.autoplay;
    launch.quitAfterOutcome = launch.active && o.headless && !o.frames;
  }

  RegisterGameScenes();
  const std::string first = o.scene.empty() ? FirstSceneName() : o.scene;
  if (!SceneManager::IsRegistered(first)) {
    std::cerr << "--scene: unknown scene '" << first << "'; known scenes:";
    for (auto& n : SceneManager::RegisteredNames()) std::cerr << " " << n;
    std::cerr << "\n";
    return 2;
  }

  Application::SetScreenSize(platform->width(), platform->height());
  Screen::SetSize(platform->width(), platform->height(), platform->pointWidth(), platform->pointHeight());
  spdlog::info("towerbreaker {} starting: {} {}x{}, data in {}", TB_VERSION,
               o.headless ? "headless" : platform->videoDriver(), platform->width(), platform->height(), dataDir);

  // Everything the frames use lives in `run`, on the heap: in a browser the frames come after
  // this function's stack is gone.
  auto run = std::make_shared<PlayRun>();
  run->o = o;
  run->platform = std::move(platform);
  run->script = std::move(script);
  run->rigs = std::move(rigs);

  // Headless runs open no audio device; clips still play silently so their lengths hold.
  // A window run opens it and the rumble devices after the first frame: their probing must not
  // delay the window.
  AudioOptions audioOptions;
  audioOptions.mode = AudioMode::Silent;
  run->audio = std::make_unique<AudioDevice>(audioOptions);
  AudioDevice* audio = run->audio.get();
  if (!o.audioOut.empty() && !audio->RecordTo(o.audioOut)) {
    std::cerr << "--audio-out: cannot write " << o.audioOut << "\n";
    return 1;
  }
  AudioSource::SetPlayObserver([](const AudioSource& source, const AudioClip& clip) {
    Trace::Event("sound", {{"clip", clip.name}, {"source", source.node() ? source.node()->name : std::string()}});
  });
  run->devicesPending = !o.headless;
  Engine::hooks().pause = [audio](bool paused) { audio->SetPaused(paused); };
  Haptics::SetObserver([](const char* kind) { Trace::Event("vibrate", {{"kind", kind}}); });

  // One input path: SDL events in a window, the script in headless runs, both queued for the frame.
  PlatformEventHook() = [](const SDL_Event& e) { Input::FeedSdlEvent(e); };
  Input::SetPressObserver([](int button, Vec2 p) {
    const Vec2 c = ScreenToCanvasExpand(p, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    Trace::Event("press", {{"button", button}, {"x", p.x}, {"y", p.y}, {"canvasX", c.x}, {"canvasY", c.y}});
  });
  if (run->script) {
    run->script->SetWorldToScreen([](Vec2 world) {
      Scene* s = SceneManager::active();
      if (!s) return world;
      const Vec3 p = s->Service<RenderWorld>().camera.WorldToScreenPoint({world.x, world.y, 0});
      return Vec2{p.x, p.y};
    });
    PlayRun* r = run.get();
    run->script->SetOnFinished([r] { r->scriptEnded = true; });
    run->script->SetNodeFinder(FindTappableNode);
    run->script->SetSceneName([] {
      Scene* s = SceneManager::active();
      return s && SceneManager::pendingLoad().empty() ? s->name() : std::string();
    });
    run->script->SetOnFailed([](const std::string& why) {
      std::cerr << "--script: " << why << "\n";
      Application::Quit(1);
    });
    Input::AddSource(run->script);
  }
  Engine::hooks().beginFrame = [] {
    Input::BeginFrame();
    UiEvents::Process();
  };

  run->renderer = Renderer::Wrap(run->platform->renderer());
  run->shotFrame = o.screenshotFrame.value_or(o.frames.value_or(-1));
  Engine::hooks().render = [r = run.get()]() {
    const bool shotDue = !r->o.screenshot.empty() && !r->shotTaken && Time::frameCount() == r->shotFrame;
    // Software rasterising costs tens of ms; headless runs draw only the frames they keep.
    if (r->o.headless && !shotDue) return;
    r->DrawFrame();
    if (shotDue) {
      r->shotTaken = true;
      if (r->renderer->Screenshot(r->o.screenshot))
        spdlog::info("screenshot of frame {} written to {}", r->shotFrame, r->o.screenshot);
      else
        spdlog::error("cannot write the screenshot {}", r->o.screenshot);
    }
  };

  SceneManager::LoadSceneNow(first);

  run->last = run->frameStart = SDL_GetPerformanceCounter();
  run->mainCpuAt = ThreadCpuMs();
  run->processCpuAt = ProcessCpuMs();
  return RunFrameLoop([run] { return run->Frame(); }, [run] { return run->Finish(); });
}

void PlayRun::DrawFrame() {
  // A full-strength fade hides everything: the frame is its colour (the run's first frame is one).
  if (Color cover; UiOpaqueCover(cover)) {
    renderer->SetClearColor(cover);
    renderer->Clear();
    return;
  }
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
  renderer->Submit(std::move(uiSink.list));
  if (o.stats) stats.Draw(*renderer);
  submitMs += Millis(t0, SDL_GetPerformanceCounter());
}

bool PlayRun::Frame() {
  float dt = kHeadlessFrame;
  if (!o.headless) {
    if (!platform->PumpEvents()) return false;
    const uint64_t now = SDL_GetPerformanceCounter();
    dt = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency()));
    last = now;
    if (dt > 0.1f) dt = 0.1f;  // a stall (debugger, drag) must not fast-forward the game
    Application::SetScreenSize(platform->width(), platform->height());
    Screen::SetSize(platform->width(), platform->height(), platform->pointWidth(), platform->pointHeight());
  }
  // A headless frame runs far faster than its 1/60 s, which would let the game's clock run
  // ahead of an answer still on the network and give up on it: while a request is out, each
  // frame takes its time.
  if (o.headless && HttpRequestsInFlight() > 0) {
    const double due = static_cast<double>(headlessPacedAt) + kHeadlessFrame * SDL_GetPerformanceFrequency();
    const double now = static_cast<double>(SDL_GetPerformanceCounter());
    if (headlessPacedAt && now < due)
      SDL_Delay(static_cast<Uint32>((due - now) * 1000 / SDL_GetPerformanceFrequency()));
    headlessPacedAt = SDL_GetPerformanceCounter();
  } else {
    headlessPacedAt = 0;
  }
  const uint64_t calls0 = renderer->drawCalls(), tris0 = renderer->triangles();
  const uint64_t t0 = SDL_GetPerformanceCounter();
  submitMs = 0;
  Engine::Frame(dt);
  audio->Update(dt);
  const uint64_t tf = SDL_GetPerformanceCounter();
  renderer->Flush();  // the frame's lists are drawn here, over the kept picture
  const uint64_t t1 = SDL_GetPerformanceCounter();
  submitMs += Millis(tf, t1);
  platform->Present();
  renderer->EndFrame();
  if (o.stats) {
    const uint64_t t2 = SDL_GetPerformanceCounter();
    FrameSample f;
    f.frameMs = Millis(frameStart, t2);
    f.gameMs = Millis(t0, t1) - submitMs;
    f.submitMs = submitMs;
    f.presentMs = Millis(t1, t2);
    const double mainCpu = ThreadCpuMs(), processCpu = ProcessCpuMs();
    if (mainCpu >= 0 && mainCpuAt >= 0 && processCpu >= 0 && processCpuAt >= 0) {
      f.mainCpuMs = mainCpu - mainCpuAt;
      f.processCpuMs = processCpu - processCpuAt;
    }
    mainCpuAt = mainCpu;
    processCpuAt = processCpu;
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
    renderer->ReleaseFrameBuffers();
    uiSink.list.ReleaseMemory();
    ReleaseFreeMemory();
  } else if (renderer->TakeReleasedMemory() || (!o.headless && ++framesSinceRelease >= kReleaseEveryFrames)) {
    ReleaseFreeMemory();
  }

  if (auto q = Application::quitRequested()) {
    exitCode = *q;
    return false;
  }
  // A window counts what it showed: while it is paused (focus lost, hidden) the game's own
  // frame count stands still, and a measured run would never end.
  if (!o.headless) ++presentedFrames;
  if (o.frames && (o.headless ? Time::frameCount() : presentedFrames) >= *o.frames) return false;
  if (devicesPending) {
    devicesPending = false;
    audio->OpenDevice();
    Haptics::Open();
  }
  if (!rigs.valid()) {
    StartBuildingGameClips();
    rigs = PreloadRigs();
  }
  if (script && scriptEnded && !o.frames) return false;  // a scripted run ends with its script
  if (o.headless && !o.frames && Time::unscaledTime() >= kHeadlessLimitSeconds) {
    spdlog::error("headless run did not end by itself within {} s of game time; stopped", kHeadlessLimitSeconds);
    std::cerr << "towerbreaker: the headless run did not end by itself within " << kHeadlessLimitSeconds
              << " s of game time (10 minutes); stopped with status 1\n";
    exitCode = 1;
    return false;
  }
  return true;
}

int PlayRun::Finish() {
  if (rigs.valid()) rigs.wait();  // no worker may outlive the run
  if (!o.screenshot.empty() && !shotTaken) {
    // No frame matched (the run ended earlier): take the last one.
    if (o.headless) DrawFrame();
    if (renderer->Screenshot(o.screenshot))
      spdlog::info("screenshot of the last frame written to {}", o.screenshot);
    else
      spdlog::error("cannot write the screenshot {}", o.screenshot);
  }
  Engine::Quit();
  SceneManager::Shutdown();
  // Progress that is not on disk is a failed run, whatever else went right.
  if (const std::string saveError = SettingsStore::Current().LastSaveError(); !saveError.empty()) {
    spdlog::error("progress was not saved: {}", saveError);
    std::cerr << "towerbreaker: progress was not saved: " << saveError << "\n";
    if (exitCode == 0) exitCode = 1;
  }
  Engine::hooks() = {};
  PlatformEventHook() = nullptr;
  Input::Reset();
  UiEvents::Reset();
  Haptics::Close();
  AudioSource::SetPlayObserver(nullptr);
  if (!audio->FinishRecording()) {
    std::cerr << "--audio-out: writing " << o.audioOut << " failed\n";
    if (exitCode == 0) exitCode = 1;
  }
  renderer.reset();
  platform.reset();
  spdlog::info("towerbreaker ended after {} frames with status {}", Time::frameCount(), exitCode);
  // What the main thread cost over the whole run, start-up included: two runs of different
  // lengths give its cost a frame without the tools that would slow it down.
  if (const double cpu = ThreadCpuMs(); cpu >= 0) spdlog::info("main thread CPU: {:.1f} ms", cpu);
  Trace::Close();
  Log().flush();
  audio.reset();
  script.reset();
  return exitCode;
}
}  // namespace

int RunApp(int argc, char** argv) {
  ParseResult parsed = ParseOptions(argc, argv);
  if (!parsed.options) return parsed.exitCode;
  const Options& o = *parsed.options;
  if (o.command == "prefs") return RunPrefs(o);
  if (o.command == "levels") return RunLevels(o);
  if (o.command == "economy") return RunEconomy(o);
  if (o.command == "ui") {
    const int code = RunUi(o);
    SDL_Quit();
    return code;
  }
  if (o.command == "sounds") return RunSounds(o);
  const int code = Play(o);
  SDL_Quit();
  LeaveNow(code);
  return code;
}

}  // namespace tb
