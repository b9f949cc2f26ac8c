/*
 * Draws the castle scene from the rules model, feeds the pointer into that model and mirrors its
 * state into a form and a popup. CastleWorld owns the CastleManager: Start builds it once castles
 * and a save record exist, Update passes on the pointer and then steps it, and Draw paints what it
 * holds. The form and the popup reach it through CastleWorld::instance on each update or click, so
 * both cope with a world or model that isn't there. The model answers through two host callbacks,
 * Feedback for sounds and vibration and flyCoin for coins, which wait in flights_ until Draw has
 * played them out.
 */
#include "game/castle/CastleScreen.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/render/Font.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/AttackAnimations.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

constexpr Color kInk = Color::Hex(0x1B2230);
constexpr Color kGrass = Color::Hex(0x7CC35B), kGrassDark = Color::Hex(0x5DA243), kDirt = Color::Hex(0xC9A26B);
constexpr Color kCoin = Color::Hex(0xF2C21F), kCoinDark = Color::Hex(0xC99A0E), kAd = Color::Hex(0xFF8A1F);
constexpr float kFigureHeight = 0.85f;

// Blends linearly from a to b, alpha included. t is not clamped, so callers keep it in 0..1:
// Mix(look.wall, kInk, 0.08f) is the wall colour moved 8% of the way to ink.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Maps the model's feedback strings to sounds, vibration and UI calls. The string is traced before
// it is matched, so one that fits no branch, or a sound without a SoundManager, still leaves its
// event in the trace.
void Feedback(const std::string& what) {
  Trace::Event("castle", {{"what", what}});
  SoundManager* s = SoundManager::Exists() ? SoundManager::instance : nullptr;
  if (what == "vibrate") {
    if (DataManager::Exists() && DataManager::instance->dataSaved && DataManager::instance->dataSaved->isVibra)
      vibration::Vibrate();
  } else if (what == "currency_ui") {
    if (UIManager::Exists()) UIManager::instance->UpdateCurrencyUI(0);
  } else if (s && what == "sound:collect") {
    s->CollectSound();
  } else if (s && what == "sound:reward") {
    s->RewardSound();
  } else if (s && what == "sound:click") {
    s->ClickButton();
  } else if (s && what == "sound:click_popup") {
    s->ClickPopup();
  } else if (what == "block_input:off") {
    if (UIManager::Exists()) UIManager::instance->BlockInput(false);
  }
}

void Label(DrawList& l, const std::string& text, Vec2 at, float size, Color c, float outline = 0.05f) {
  Font* f = Font::Get(FontFace::Black);
  // Without the font the text is skipped and the shapes around it are still drawn.
  if (!f) return;
  TextStyle st;
  st.size = size;
  st.color = c;
  st.outlineWidth = outline;
  st.outlineColor = kInk;
  st.richText = false;
  l.AddText(*f, text, at, st);
}

void DrawCoin(DrawList& l, Vec2 c, float r) {
  // The discs are stacked from the largest down, and the outline adds 0.03 to r, so a coin of
  // radius 0.17 covers 0.2.
  l.AddCircle(c, r + 0.03f, kInk);
  l.AddCircle(c, r, kCoinDark);
  l.AddCircle(c, r * 0.78f, kCoin);
}

void DrawLock(DrawList& l, Vec2 c, float s) {
  // The shackle is two half rings on one centre: the ink one is 0.22 s thick and the grey one 0.12
  // s, so ink shows along both edges. The body comes after them and has to stay on top.
  l.AddArc({c.x, c.y + s * 0.35f}, s * 0.32f, 0, 180, kInk, s * 0.22f);
  l.AddArc({c.x, c.y + s * 0.35f}, s * 0.32f, 0, 180, Color::Hex(0xB8C2CF), s * 0.12f);
  l.AddRoundedRect({c.x - s * 0.5f - 0.03f, c.y - s * 0.4f - 0.03f}, {c.x + s * 0.5f + 0.03f, c.y + s * 0.35f + 0.03f},
                   s * 0.14f, kInk);
  l.AddRoundedRect({c.x - s * 0.5f, c.y - s * 0.4f}, {c.x + s * 0.5f, c.y + s * 0.35f}, s * 0.12f, kCoin);
  l.AddCircle({c.x, c.y}, s * 0.09f, kInk);
}

// A floor: stone wall, a trim along its base, two windows, brick courses.
void DrawFloor(DrawList& l, const CastleFloor& f, const CastleLook& look, bool top) {
  const Vec2 half{f.size.x * 0.5f, f.size.y * 0.5f};
  const Vec2 lo{f.position.x - half.x, f.position.y - half.y}, hi{f.position.x + half.x, f.position.y + half.y};
  // The ink backing sticks out 0.05 on both sides, but above the wall only on the top floor; on
  // the others it ends level with the wall.
  l.AddRect({lo.x - 0.05f, lo.y}, {hi.x + 0.05f, hi.y + (top ? 0.05f : 0)}, kInk);
  l.AddRect(lo + Vec2{0.03f, 0}, hi - Vec2{0.03f, 0},
            LinearGradient::Vertical(lo, hi, Mix(look.wall, kInk, 0.08f), look.wall));
  const Color brick = Mix(look.wall, kInk, 0.14f);
  // Rows 1 to 3 put the courses at a quarter, a half and three quarters of the height, leaving out
  // the base and the top edge.
  for (int row = 1; row < 4; ++row) {
    const float y = lo.y + f.size.y * static_cast<float>(row) / 4;
    l.AddLine({lo.x + 0.05f, y}, {hi.x - 0.05f, y}, brick, 0.025f, false);
  }
  // Arrow slits at the ends, clear of the places.
  for (float dx : {-0.44f, 0.44f}) {
    const Vec2 c{f.position.x + dx * f.size.x, f.position.y + 0.12f};
    l.AddRoundedRect({c.x - 0.06f, c.y - 0.2f}, {c.x + 0.06f, c.y + 0.2f}, 0.06f, Mix(look.wall, kInk, 0.55f));
  }
  // The base trim goes on last so that it covers the wall's lower edge. Its ink strip is 0.12 tall
  // and the coloured one 0.08, which leaves 0.02 of ink above and below.
  l.AddRect({lo.x - 0.05f, lo.y}, {hi.x + 0.05f, lo.y + 0.12f}, kInk);
  l.AddRect({lo.x - 0.02f, lo.y + 0.02f}, {hi.x + 0.02f, lo.y + 0.1f}, look.trim);
}

// A roof: battlements along the top floor and a pointed cap with a flag.
void DrawRoof(DrawList& l, CastlePoint base, float width, const CastleLook& look, float time) {
  const float w = width * 0.5f;
  for (int i = 0; i < 5; ++i) {
    // Each battlement sits in the middle of one fifth of the width less a 0.05 margin per side.
    // For a width of 3 the fifths are 0.58 wide and the centres run from -1.16 to 1.16 around
    // base.x.
    const float x = base.x - w + 0.05f + (width - 0.1f) * (static_cast<float>(i) + 0.5f) / 5;
    l.AddRect({x - 0.17f, base.y}, {x + 0.17f, base.y + 0.28f}, kInk);
    l.AddRect({x - 0.13f, base.y}, {x + 0.13f, base.y + 0.24f}, look.wall);
  }
  const Vec2 cap[] = {
      {base.x - w * 0.78f, base.y + 0.22f}, {base.x + w * 0.78f, base.y + 0.22f}, {base.x, base.y + 1.0f}};
  // The outline is a separate, slightly larger triangle, so it must be filled before the cap. A
  // change to the cap's corners needs the same change here.
  const Vec2 capOutline[] = {{base.x - w * 0.78f - 0.07f, base.y + 0.18f},
                             {base.x + w * 0.78f + 0.07f, base.y + 0.18f},
                             {base.x, base.y + 1.07f}};
  l.AddConvexPolygon(capOutline, kInk);
  l.AddConvexPolygon(cap,
                     LinearGradient::Vertical({0, base.y}, {0, base.y + 1.0f}, Mix(look.roof, kInk, 0.15f), look.roof));
  l.AddLine({base.x, base.y + 1.0f}, {base.x, base.y + 1.35f}, kInk, 0.05f);
  // Only the flag's tip moves, up and down by at most 0.04; the two corners at the pole stay put.
  const float wave = std::sin(time * 4) * 0.04f;
  const Vec2 flag[] = {
      {base.x + 0.02f, base.y + 1.34f}, {base.x + 0.36f, base.y + 1.26f + wave}, {base.x + 0.02f, base.y + 1.15f}};
  l.AddConvexPolygon(flag, look.trim);
}

// The unlock button over a locked floor: the coins still missing with the poured share, or the
// advertisement bar.
void DrawUnlockButton(DrawList& l, const CastleFloor& f, const CastleFloorUnlockButton& b) {
  const Vec2 c{f.position.x, f.position.y + 0.14f};
  // The button takes 55% of the floor's width up to 1.5, so a floor 2 wide gets 1.1. Draw repeats
  // this formula to place the padlock on the button's corner, and the two must stay in step.
  const float w = std::min(1.5f, f.size.x * 0.55f), h = 0.5f;
  l.AddRoundedRect({c.x - w / 2 - 0.04f, c.y - h / 2 - 0.04f}, {c.x + w / 2 + 0.04f, c.y + h / 2 + 0.04f},
                   h / 2 + 0.04f, kInk);
  l.AddRoundedRect({c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2}, h / 2, Color::White());
  const float fill = b.objUseCoin ? b.fillImageUseCoin : b.fillImageWatchAds;
  // A share of 1% or less draws no bar. Above that the bar is at least h wide, so that its round
  // ends keep their shape: at w = 1.5 a share of 0.1 would give 0.15 and is raised to 0.5, and the
  // bar starts to grow only past one third.
  if (fill > 0.01f)
    l.AddRoundedRect({c.x - w / 2, c.y - h / 2},
                     {c.x - w / 2 + std::max(h, w * std::clamp(fill, 0.0f, 1.0f)), c.y + h / 2}, h / 2,
                     b.objUseCoin ? Color::Hex(0x7ED957) : Color::Hex(0xFFC069));
  if (b.objUseCoin) {
    DrawCoin(l, {c.x - w / 2 + 0.27f, c.y}, 0.17f);
    Label(l, b.useCoinTMP, {c.x + 0.15f, c.y}, 0.34f, Color::White(), 0.06f);
  } else {
    l.AddRoundedRect({c.x - w / 2 + 0.08f, c.y - 0.16f}, {c.x - w / 2 + 0.6f, c.y + 0.16f}, 0.08f, kAd);
    Label(l, "AD", {c.x - w / 2 + 0.34f, c.y}, 0.26f, Color::White(), 0.04f);
    Label(l, "HOLD", {c.x + 0.28f, c.y}, 0.3f, Color::White(), 0.06f);
  }
}

}  // namespace

// ---------------------------------------------------------------- world

CastleWorld::~CastleWorld() {
  // The pointer is cleared only if it still names this world, so a world that woke up later keeps
  // its place.
  if (instance == this) instance = nullptr;
}

// instance is set here, but model stays null until Start. Code that goes through instance has to
// test both.
void CastleWorld::Awake() {
  instance = this;
  sortingLayer = -5;
}

void CastleWorld::Start() {
  const auto& castles = Content().castles;
  // On this path model stays null for good, and Update, Draw, the form and the popup each return
  // early or fall back when they find it so.
  if (castles.empty() || !DataManager::Exists() || !DataManager::instance->dataSaved) {
    spdlog::error("Castle screen without castles or a save record");
    return;
  }
  CastleHost host = CastleHost::Game();
  // Both callbacks have to be in place before the host is moved into the manager.
  host.feedback = Feedback;
  // model is still null while the manager's constructor runs, hence the test: a coin launched at
  // that moment gets start time 0. By the time model->Start runs, the pointer is assigned and the
  // clock can be read.
  host.flyCoin = [this](const CoinFlight& f) { flights_.push_back({f, model ? model->clock.now() : 0}); };
  model = std::make_unique<CastleManager>(castles, std::move(host), Random::Make().engine()());
  model->Start();
  Trace::Event("castle", {{"what", "start"}, {"castle", model->currentCastleID}});
  // The flag is read after model->Start. PopupIdleReward::Update closes the popup again once the
  // flag goes false.
  if (model->idleReward.visible && UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::IdleReward, true);
}

void CastleWorld::OnApplicationQuit() {
  if (model) model->StopAllSpawnCoinRoutine();
}

// Pointer events go in before the model's own step, so a press or drop counts in the same frame.
// Without a scene the pointer part is skipped and the model still advances.
void CastleWorld::Update() {
  if (!model) return;
  Scene* scene = node() ? node()->scene() : nullptr;
  if (scene) {
    Camera2D& camera = scene->Service<RenderWorld>().camera;
    // The castle stays framed above the banner's room, as it was laid out for the whole screen.
    FrameAboveBottomInset(camera, {0, 0}, kOrthographicSize);
    const Vec2 sp = Input::mousePosition();
    // Converted after the framing call above, since a point taken before it would be measured
    // against the camera's earlier framing.
    const Vec3 w = camera.ScreenPointToWorld({sp.x, sp.y, 0});
    const CastlePoint p{w.x, w.y};
    // A press that the UI has already consumed never reaches the castle, so a tap on a button
    // can't pick up the character behind it.
    if (Input::GetMouseButtonDown(0) && !UiEvents::PointerConsumed()) {
      model->PointerDown(p);
      // down_ follows whether the press really picked something up. A press that starts no drag
      // sends no PointerHeld or PointerUp afterwards.
      down_ = model->isDragging;
      if (down_) Trace::Event("castle", {{"what", "pick"}});
    } else if (down_ && !Input::GetMouseButton(0)) {
      model->PointerUp(p);
      down_ = false;
      Trace::Event("castle", {{"what", "drop"}, {"tutorial", model->data().castleTutorialIndex}});
    } else if (down_) {
      model->PointerHeld(p);
      if (!model->isDragging) down_ = false;  // dropped for it (an advertisement ended the drag)
    }
  }
  model->Update(Time::deltaTime());
}

// Builds a character's figure on first use and keeps it under the character's address, so
// characters must not move in memory while the world lives. Skeleton data is shared by all
// characters of one kind. If the rig can't be loaded, the figure comes back without a skeleton,
// which DrawCharacter tests for, and the next call tries again.
CastleWorld::Figure& CastleWorld::FigureFor(const CharacterBase& c) {
  Figure& f = figures_[&c];
  if (f.skeleton) return f;
  // rigs_ has three slots, so the kind's number must lie in 0..2; a further kind needs a larger
  // array.
  std::shared_ptr<const SkeletonData>& data = rigs_[static_cast<int>(c.kind)];
  if (!data) {
    std::string error;
    if (c.kind == CharacterKind::Girl) {
      data = LoadSkeletonData(AssetsDir() + "/rigs/girl.json", &error);
    } else {
      // The builder wears the hero's body skin; the producers are the dark stick men.
      Color colour = Color::Hex(0x3A3F4B);
      if (c.kind == CharacterKind::Blue) {
        colour = Color::Hex(0x3FA9F5);
        // The blue set above stays if there is no save or no skin carries the saved id. The colour
        // goes into the shared rig, so it is settled once per CastleWorld and not looked up on
        // later draws.
        if (DataManager::Exists() && DataManager::instance->dataSaved)
          for (const SkinData& s : DataManager::instance->bodyData.skinDatas)
            if (s.id == DataManager::instance->dataSaved->currentBodyId) colour = s.color;
      }
      std::vector<std::string> errors;
      if (auto doc = ReadJsonFile(AssetsDir() + "/rigs/hero.json", errors)) {
        nlohmann::json rig = *doc;
        data = MakeBodySkin(rig, colour, &error);
      }
    }
    if (!data) spdlog::error("Castle screen: no rig for a character: {}", error);
  }
  if (!data) return f;
  f.skeleton = std::make_unique<Skeleton>(data);
  f.skeleton->SetToSetupPose();
  f.skeleton->UpdateWorldTransform();
  // Measured once: the figure stands on its feet and is kFigureHeight tall.
  DrawList scratch;
  // The figure is drawn into a list that is never shown, at 100 times its size, and the 0.01
  // factors below undo that. With vertices from y = -20 to 150 the figure is 1.7 units tall, so
  // scale becomes 0.85 / 1.7 = 0.5 and footY -0.2.
  scratch.SetView(Mat4::TRS({0, 0, 0}, {0, 0, 0}, {100, 100, 1}));
  SkeletonDrawOptions shapes;
  shapes.discStamps = false;  // a stamp's quad reaches past its disc
  DrawSkeleton(scratch, *f.skeleton, shapes);
  float lo = 1e9f, hi = -1e9f;
  for (const Vertex& v : scratch.vertices()) {
    lo = std::min(lo, v.y);
    hi = std::max(hi, v.y);
  }
  // If the skeleton yields no vertices, lo stays above hi and the figure keeps scale 1 and footY
  // 0, which also avoids a division by zero.
  if (hi > lo) {
    f.scale = kFigureHeight / ((hi - lo) * 0.01f);
    f.footY = lo * 0.01f;
  }
  return f;
}

// Draws one character and advances its skeleton by the frame's time as it does so. It must
// therefore run at most once per character and frame, or the animation would play too fast.
void CastleWorld::DrawCharacter(DrawList& list, const CharacterBase& c) {
  if (!c.active) return;
  Figure& f = FigureFor(c);
  if (!f.skeleton) return;
  // The start time is compared as well as the name, so that playing the same animation again
  // restarts it. An empty name is remembered but leaves the skeleton's current animation alone.
  if (f.animation != c.animation || f.started != c.animationStart) {
    f.animation = c.animation;
    f.started = c.animationStart;
    if (!c.animation.empty()) f.skeleton->SetAnimation(c.animation, c.animationLoop, c.animationSpeed);
  }
  f.skeleton->Update(Time::deltaTime());
  const float flip = c.yaw > 90 ? -1.0f : 1.0f;
  // A soft shadow under the feet.
  list.AddEllipse({c.position.x, c.position.y + 0.02f}, {0.28f, 0.06f}, Color{0, 0, 0, 0.18f});
  // The right-hand matrix applies first: it lifts the feet to y = 0 in the rig's own units, and
  // only then is the figure scaled, mirrored and moved to its position. In the other order footY
  // would have to be scaled too.
  list.PushTransform(Mat4::TRS({c.position.x, c.position.y, 0}, {0, 0, 0}, {flip * f.scale, f.scale, 1}) *
                     Mat4::TRS({0, -f.footY, 0}, {0, 0, 0}, {1, 1, 1}));
  DrawSkeleton(list, *f.skeleton);
  list.PopTransform();
}

// Paints back to front, so the order of the blocks decides what covers what. Characters on their
// floors lie under the lock shading, while the carried one is drawn after it and stays visible
// over a locked floor. Movement here is timed by the model's clock, apart from the skeletons,
// which use the frame time.
void CastleWorld::Draw(DrawList& list) {
  if (!model || !model->currentCastle) return;
  const CastleManager& m = *model;
  const Castle& castle = *m.currentCastle;
  const CastleLook& look = castle.authored.look;
  const float time = static_cast<float>(m.clock.now());

  // Ground, with a path to the castle gate.
  list.AddRect({-12, -12}, {12, -3.0f}, LinearGradient::Vertical({0, -12}, {0, -3}, kGrassDark, kGrass));
  list.AddRect({-12, -3.12f}, {12, -3.0f}, kGrassDark);
  const Vec2 path[] = {{-0.7f, -3.0f}, {0.7f, -3.0f}, {1.6f, -9}, {-1.6f, -9}};
  list.AddConvexPolygon(path, Mix(kDirt, kGrass, 0.35f));
  for (float x : {-4.0f, -2.9f, 2.8f, 4.1f}) {
    list.AddCircle({x, -6.9f}, 0.32f, kGrassDark);
    list.AddCircle({x + 0.28f, -6.8f}, 0.26f, kGrassDark);
  }

  for (const auto& tower : castle.castleTowers) {
    const auto& floors = tower->castleFloors;
    // The last floor in the list gets the top edge, so a tower's floors are expected from the
    // bottom up.
    for (size_t j = 0; j < floors.size(); ++j) DrawFloor(list, *floors[j], look, j + 1 == floors.size());
    DrawRoof(list, tower->authored->castleRoof.position, castle.authored.floorSize.x, look, time);
  }
  // The tutorial's highlight around its floor.
  const CastleFloor* tutorialFloor = m.IsTutorial() ? castle.GetFloorTutorial() : nullptr;
  // A negative tutorialOverlay means there is nothing to point out, even while the tutorial runs.
  // pulse swings between 0 and 1, which takes the frame's alpha from 0.6 to 1.
  if (tutorialFloor && m.tutorialOverlay >= 0) {
    const float pulse = 0.5f + 0.5f * std::sin(time * 5);
    const Vec2 half{tutorialFloor->size.x * 0.5f + 0.08f, tutorialFloor->size.y * 0.5f + 0.08f};
    const Vec2 c{tutorialFloor->position.x, tutorialFloor->position.y};
    list.AddRoundedRectOutline(c - half, c + half, 0.12f, Color{1, 0.85f, 0.2f, 0.6f + 0.4f * pulse}, 0.09f);
  }

  // Characters on floors, then free ones, then the one carried.
  auto draw = [&](const CharacterBase& c) {
    // The carried character is left out here and drawn after the locks, which also keeps its
    // skeleton from being advanced twice in a frame.
    if (&c != m.currentCharacter || !m.isDragging) DrawCharacter(list, c);
  };
  draw(*m.stickBlue);
  for (const auto& c : m.stickBlacks) draw(*c);
  for (const auto& c : m.stickGirls) draw(*c);

  // Locks and unlock buttons over the locked floors.
  for (const auto& tower : castle.castleTowers)
    for (const auto& f : tower->castleFloors) {
      if (!f->objLock) continue;
      const Vec2 half{f->size.x * 0.5f, f->size.y * 0.5f};
      const Vec2 c{f->position.x, f->position.y};
      list.AddRect(c - half + Vec2{0.03f, 0.12f}, c + half - Vec2{0.03f, 0}, Color{0.1f, 0.13f, 0.2f, 0.45f});
      // A locked floor can be without a live button; then the padlock moves to the middle of the
      // floor. With a button on a floor 3 wide, bw is 1.5 and the padlock sits 0.73 to the right
      // of the centre.
      const bool button = f->unlockButton && !f->unlockButton->destroyed;
      if (button) DrawUnlockButton(list, *f, *f->unlockButton);
      // The padlock sits on the button's corner.
      const float bw = std::min(1.5f, f->size.x * 0.55f);
      DrawLock(list, button ? Vec2{c.x + bw / 2 - 0.02f, c.y + 0.38f} : Vec2{c.x, c.y + 0.1f}, 0.24f);
    }

  if (m.isDragging && m.currentCharacter) DrawCharacter(list, *m.currentCharacter);

  // Flying coins.
  const double now = m.clock.now();
  // A coin lives for its spawn time plus its flight time: started at 10 with 0.3 and 0.5 seconds,
  // it goes once the clock passes 10.8. Finished coins are removed before the loop, so it needs no
  // end check.
  std::erase_if(flights_, [now](const Flight& f) { return now > f.start + f.f.spawnSeconds + f.f.flightSeconds; });
  for (const Flight& fl : flights_) {
    const CoinFlight& f = fl.f;
    // t is negative while the coin is still appearing at its origin, and counts flight time from 0
    // after that.
    const double t = now - fl.start - f.spawnSeconds;
    const CastlePoint from = f.fromCounter ? kCounter : f.from, to = f.toCounter ? kCounter : f.to;
    float k = t < 0 ? 0.0f : static_cast<float>(std::clamp(t / f.flightSeconds, 0.0, 1.0));
    // This curve leaves fast and settles slowly: k = 0.5 already gives 1 - 2^-5, about 0.97. The
    // end is set to 1 outright because the formula alone stops just short of it, at about 0.999.
    if (f.outExpo) k = k >= 1 ? 1 : 1 - std::pow(2.0f, -10 * k);
    const Vec2 at{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k};
    // While appearing, a coin grows by 0.3 per second from 0.12, so after 0.2 seconds it measures
    // 0.18; in flight it is 0.2. Coins with outExpo keep 0.16 throughout.
    const float r = f.outExpo ? 0.16f : (t < 0 ? 0.12f + 0.3f * static_cast<float>(t + f.spawnSeconds) : 0.2f);
    DrawCoin(list, at, r);
  }

  // The tutorial's pointing hand: from the character to pick up to the floor, over and over.
  if (tutorialFloor && m.tutorialOverlay >= 0 && !m.isDragging) {
    // Overlay 0 points at the blue character, 1 at the first girl and any higher value at the
    // first black one. If that list is empty, who is null and no hand is drawn.
    const CharacterBase* who = m.tutorialOverlay == 0   ? m.stickBlue.get()
                               : m.tutorialOverlay == 1 ? (m.stickGirls.empty() ? nullptr : m.stickGirls[0].get())
                                                        : (m.stickBlacks.empty() ? nullptr : m.stickBlacks[0].get());
    if (who) {
      // The cycle lasts 1.5 seconds: the hand travels during the first and rests on the floor for
      // the remaining half, because k is held at 1.
      const float k = std::clamp(std::fmod(time, 1.5f) / 1.0f, 0.0f, 1.0f);
      // Eases both ends of the movement: k = 0.25 gives about 0.16, k = 0.5 gives 0.5.
      const float e = k * k * (3 - 2 * k);
      const Vec2 from{who->position.x, who->position.y + 0.5f},
          to{tutorialFloor->position.x, tutorialFloor->position.y};
      const Vec2 at = from + (to - from) * e;
      list.AddLine(from, to, Color{1, 1, 1, 0.5f}, 0.06f);
      list.AddCircle(at + Vec2{0.12f, -0.28f}, 0.26f, kInk);
      list.AddCircle(at + Vec2{0.12f, -0.28f}, 0.21f, Color::White());
      list.AddCapsule(at, at + Vec2{0.06f, -0.3f}, 0.09f, kInk);
      list.AddCapsule(at, at + Vec2{0.06f, -0.3f}, 0.05f, Color::White());
    }
  }
}

// ---------------------------------------------------------------- form

void FormBuildCastle::Bind(UiBinder& b) {
  // These paths have to match the node names in the form's layout.
  b.Bind(currentCastleTMP, "TitleBadge/Text");
  b.Bind(objNewCastleNotification, "NewCastleNotice");
  b.Bind(objButtonNext, "ButtonNext");
  b.Bind(objButtonPrev, "ButtonPrev");
  b.OnClick("ButtonBack", this, [this] { ButtonBack(); });
  b.OnClick("ButtonNext", this, [this] { ButtonNextCastle(); });
  b.OnClick("ButtonPrev", this, [this] { ButtonPrevCastle(); });
}

// Lists the same four refs that Bind fills; a ref added there needs its line here as well.
void FormBuildCastle::RemapRefs(const CloneMap& m) {
  m.Remap(currentCastleTMP);
  m.Remap(objNewCastleNotification);
  m.Remap(objButtonNext);
  m.Remap(objButtonPrev);
}

// Copies the model's state into the nodes on every update, so the model needs no knowledge of the
// form.
void FormBuildCastle::Update() {
  CastleManager* m = CastleWorld::instance ? CastleWorld::instance->model.get() : nullptr;
  if (!m) return;
  if (currentCastleTMP) {
    std::string title = m->currentCastleTMP;
    // The parameter is unsigned char because toupper is undefined for negative values. It changes
    // one byte at a time, not whole UTF-8 characters.
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char ch) { return std::toupper(ch); });
    currentCastleTMP->text = title;
  }
  auto show = [](Ref<Node>& n, bool on) {
    // SetActive is called only when the state really changes, and an unbound ref is ignored.
    if (n && n->activeSelf() != on) n->SetActive(on);
  };
  // The notice grows in over 0.5 s when it appears.
  if (objNewCastleNotification) {
    // Has to be read before show changes the node, or the moment of appearing would be missed. In
    // that frame noticeShownAt_ becomes now and the scale 0; 0.1 seconds later it is 0.2.
    const bool wasShown = objNewCastleNotification->activeSelf();
    show(objNewCastleNotification, m->objNewCastleNotification);
    if (!wasShown && m->objNewCastleNotification) noticeShownAt_ = m->clock.now();
    const float k = static_cast<float>(std::clamp((m->clock.now() - noticeShownAt_) / 0.5, 0.0, 1.0));
    objNewCastleNotification->SetLocalScale({k, k, 1});
  }
  show(objButtonNext, m->objButtonNext);
  show(objButtonPrev, m->objButtonPrev);
  // A new castle waits: the next arrow pulses (to 1.2 and back over 0.75 s).
  if (objButtonNext) {
    // t runs from 0 to 2 in 1.5 seconds and is folded back at 1, giving an even rise and fall: at
    // 0.3 seconds t is 0.4 and the scale 1.08. When the pulsing stops, the scale returns to 1.
    const float t = static_cast<float>(std::fmod(m->clock.now(), 1.5) / 0.75);
    const float s = m->nextCastleButtonPulsing ? 1.0f + 0.2f * (t <= 1 ? t : 2 - t) : 1.0f;
    objButtonNext->SetLocalScale({s, s, 1});
  }
}

void FormBuildCastle::ButtonBack() {
  CastleManager* m = CastleWorld::instance ? CastleWorld::instance->model.get() : nullptr;
  const SceneId next = m ? m->ButtonBack() : SceneId::Home;
  // The cast goes through the bare number, so SceneId and ui::Scene must give the same scenes the
  // same values.
  GoToScene(static_cast<ui::Scene>(static_cast<int>(next)));
}

void FormBuildCastle::ButtonNextCastle() {
  if (CastleWorld::instance && CastleWorld::instance->model) CastleWorld::instance->model->ButtonNextCastle();
}

void FormBuildCastle::ButtonPrevCastle() {
  if (CastleWorld::instance && CastleWorld::instance->model) CastleWorld::instance->model->ButtonPrevCastle();
}

// ---------------------------------------------------------------- idle reward popup

void PopupIdleReward::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(totalCastleTMP, "Panel/TotalCastle");
  b.Bind(totalIdleTimeTMP, "Panel/IdleTime");
  b.Bind(rewardTMP, "Panel/Reward");
  b.Bind(extraAdsReward, "Panel/ExtraAdsReward");
  b.Bind(collectNormal, "Panel/CollectNormal");
  b.Bind(collectAds, "Panel/CollectAds");
  b.Bind(collectNormalExtra, "Panel/CollectNormalExtra");
  b.Bind(collectAdsExtra, "Panel/CollectAdsExtra");
  // The model is looked up at the moment of the click and not stored, so the handlers follow
  // whichever world is current and do nothing without one.
  auto model = [] { return CastleWorld::instance ? CastleWorld::instance->model.get() : nullptr; };
  b.OnClick("Panel/CollectNormal", this, [model] {
    if (auto* m = model()) m->idleReward.ButtonCollectIdleReward();
  });
  b.OnClick("Panel/CollectAds", this, [model] {
    if (auto* m = model()) m->idleReward.ButtonCollectIdleRewardX2();
  });
  b.OnClick("Panel/CollectNormalExtra", this, [model] {
    if (auto* m = model()) m->idleReward.ButtonCollectIdleRewardExtra();
  });
  b.OnClick("Panel/CollectAdsExtra", this, [model] {
    if (auto* m = model()) m->idleReward.ButtonCollectIdleRewardX2Extra();
  });
}

void PopupIdleReward::RemapRefs(const CloneMap& m) {
  // The base class handles its own refs first; the lines below cover only the fields this class
  // adds, apart from panelTransform.
  PopupBase::RemapRefs(m);
  m.Remap(totalCastleTMP);
  m.Remap(totalIdleTimeTMP);
  m.Remap(rewardTMP);
  m.Remap(extraAdsReward);
  m.Remap(collectNormal);
  m.Remap(collectAds);
  m.Remap(collectNormalExtra);
  m.Remap(collectAdsExtra);
}

void PopupIdleReward::Update() {
  CastleManager* m = CastleWorld::instance ? CastleWorld::instance->model.get() : nullptr;
  if (!m) return;
  const IdleReward& r = m->idleReward;
  if (totalCastleTMP) totalCastleTMP->text = r.totalCastleTMP;
  if (totalIdleTimeTMP) totalIdleTimeTMP->text = r.totalIdleTimeTMP;
  if (rewardTMP) rewardTMP->text = r.RewardShown();
  auto show = [](Ref<Node>& n, bool on) {
    if (n && n->activeSelf() != on) n->SetActive(on);
  };
  show(collectNormal, r.collectNormal);
  show(collectAds, r.collectAds);
  show(collectNormalExtra, r.collectNormalExtra);
  show(collectAdsExtra, r.collectAdsExtra);
  show(extraAdsReward, r.extraAdsReward);
  // The buttons never close the popup themselves; it closes here when the model clears visible.
  // isShowing keeps Close from being called on a popup that is already away.
  if (isShowing && !r.visible) Close();
}

// ---------------------------------------------------------------- scene

void BuildCastleWorld(Scene& scene) {
  // Sets the size before the first frame; CastleWorld::Update then frames the camera anew with the
  // same constant.
  scene.Service<RenderWorld>().camera.orthographicSize = CastleWorld::kOrthographicSize;
  CreateNode("CastleWorld")->AddComponent<CastleWorld>();
}

void RegisterCastleScreens() {
  // CastleWorld::Start shows its popup by the PopupType given here, so both must name the same
  // one.
  UiScreens::RegisterForm<FormBuildCastle>(ui::Scene::BuildCastle, "build_castle");
  UiScreens::RegisterPopup<PopupIdleReward>(ui::PopupType::IdleReward, "popup_idle_reward");
}

}  // namespace tb
