/*
 * Runs the home screen from layout to scene change and draws the hero who stands in it. Bind finds
 * the nodes and adds the hero, Start folds the widgets away and then plays the appear sequence,
 * and the button handlers open popups or leave for another scene. The saved record from HomeRecord
 * is the shared state: level, skin and weapon are read from it, and flags such as isWin and
 * lastScene are left in it for later scenes. The hero is a separate figure outside the canvas,
 * which LateUpdate keeps aligned with a UI rectangle. Callers cope with a null record, mostly by
 * falling back to level 0 and item 0.
 */
#include "game/ui/FormHome.h"

#include "game/ui/PopupChallengeMenu.h"

#include <spdlog/spdlog.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/actors/AttackAnimations.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameClips.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/shop/ButtonGiftCoin.h"
#include "game/ui/ScreenRules.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"

namespace tb {

namespace {

// Null until the data manager exists and holds a saved record. The pointer leads into the
// manager's own data, so writing through it changes the saved record itself.
Data* HomeRecord() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}

void ShowNode(const Ref<Node>& n, bool on) {
  if (Node* p = n.get()) p->SetActive(on);
}

}  // namespace

// ------------------------------------------------------------------ progress marker

void ProgressCastle::Init(int s) {
  state = s;
  // The old pulse loops without end, so it has to stop before the scales are reset; otherwise it
  // would go on writing to the first look.
  if (progressCastleTweener) progressCastleTweener.Kill();
  for (size_t i = 0; i < objCastle.size(); ++i)
    if (Node* n = objCastle[i].get()) {
      // The state doubles as an index: state 2 shows objCastle[2] and hides the others, and a
      // state outside the list hides them all.
      n->SetActive(static_cast<int>(i) == s);
      n->SetLocalScale({1, 1, 1});
    }
  // The current marker alone pulses, growing to 1.2 in half a second and shrinking back in the
  // next.
  if (s == 0 && !objCastle.empty() && objCastle[0])
    progressCastleTweener = tween::Scale(objCastle[0].get(), 1.2f, 0.5f)
                                .SetEase(tween::Ease::Linear)
                                .SetLoops(-1, tween::LoopType::Yoyo)
                                .SetLink(objCastle[0].get());
}

// ------------------------------------------------------------------ home screen

void FormHome::Bind(UiBinder& b) {
  b.Bind(objButtonSettings, "ButtonSettings");
  b.Bind(titleTransform, "Title");
  b.Bind(levelText, "LevelBadge/Text");
  b.Bind(buttonStartTransform, "ButtonStart");
  b.Bind(objDailyRewardNoti, "Left/ButtonDailyReward/Noti");
  b.Bind(objLuckySpinNoti, "Right/ButtonLuckySpin/Noti");
  b.Bind(objMyCastleUnlock, "Right/ButtonMyCastle/Unlock");
  b.Bind(objMyCatleLock, "Right/ButtonMyCastle/Lock");
  b.Bind(objChallengeUnlock, "Right/ButtonChallenge/Unlock");
  b.Bind(objChallengeLock, "Right/ButtonChallenge/Lock");
  b.Bind(challengeLevelText, "Right/ButtonChallenge/LevelText");
  // The order of these paths sets the order in the lists. The handlers don't use the indices,
  // because clicks are bound by path further down.
  for (const char* p : {"Left/ButtonShop", "Left/ButtonDailyReward"}) {
    leftButtonTransform.emplace_back();
    b.Bind(leftButtonTransform.back(), p);
  }
  for (const char* p : {"Right/ButtonLuckySpin", "Right/ButtonMyCastle", "Right/ButtonChallenge"}) {
    rightButtonTransform.emplace_back();
    b.Bind(rightButtonTransform.back(), p);
  }
  for (int i = 0; i < 6; ++i) {
    const std::string base = "Progress/Castle" + std::to_string(i);
    Ref<Node> marker;
    b.Bind(marker, base);
    std::vector<Ref<Node>> looks(3);
    b.Bind(looks[0], base + "/Current");
    b.Bind(looks[1], base + "/Coming");
    b.Bind(looks[2], base + "/Passed");
    // A checking pass only tests the layout's paths, so no component may be added then. A marker
    // that was not found is passed over.
    if (b.checking() || !marker) continue;
    auto* pc = marker->AddComponent<ProgressCastle>();
    pc->objCastle = looks;
    progressCastles.emplace_back(pc);
  }
  Ref<RectTransform> spot;
  b.Bind(spot, "HeroSpot");
  const nlohmann::json& data = b.Data();
  // The offset is optional scene data. A missing key keeps the default of 440, and so does a value
  // of the wrong type, which is also reported as a data error.
  if (data.contains("sideButtonOffset")) {
    if (!data["sideButtonOffset"].is_number())
      b.DataError("sideButtonOffset", "expected a number of canvas units");
    else
      sideButtonOffset = data["sideButtonOffset"].get<float>();
  }
  b.OnClick("ButtonStart", this, [this] { ButtonStart(); });
  b.OnClick("ButtonSettings", this, [this] { ButtonSettings(); });
  b.OnClick("Left/ButtonShop", this, [this] { ButtonShop(); });
  b.OnClick("Left/ButtonDailyReward", this, [this] { ButtonDailyReward(); });
  b.OnClick("Right/ButtonLuckySpin", this, [this] { ButtonLuckySpin(); });
  b.OnClick("Right/ButtonMyCastle", this, [this] { ButtonMyCastle(); });
  b.OnClick("Right/ButtonChallenge", this, [this] { ButtonChallenge(); });
  // Both calls create objects in the scene, so they wait for a real bind.
  if (!b.checking() && spot) AddHomePlayer(spot.get());
  if (!b.checking()) AddGiftCoinButton(node(), ButtonGiftCoin::Place::Home);
}

// Passes the stored references through the clone map so that a copied form addresses its own
// children. A new Ref member has to be added here as well.
void FormHome::RemapRefs(const CloneMap& m) {
  for (Ref<Node>* r : {&objButtonSettings, &objMyCastleUnlock, &objMyCatleLock, &objDailyRewardNoti, &objLuckySpinNoti,
                       &buttonStartTransform, &titleTransform, &bgTransform, &objChallengeLock, &objChallengeUnlock,
                       &objChallengeMenu})
    m.Remap(*r);
  for (auto& r : leftButtonTransform) m.Remap(r);
  for (auto& r : rightButtonTransform) m.Remap(r);
  for (auto& r : progressCastles) m.Remap(r);
  m.Remap(levelText);
  m.Remap(challengeLevelText);
}

// The order matters: the widgets are first put in their hidden pose, then the sequences that lead
// from that pose to the resting one are built. Playing first would leave nothing to animate.
void FormHome::Start() {
  isStart = false;
  // Where the appear sequence starts from: folded buttons, the title at nothing, flat markers.
  if (objButtonSettings) objButtonSettings->SetLocalScale({0, 1, 1});
  if (titleTransform) titleTransform->SetLocalScale({0, 0, 1});
  for (auto& pc : progressCastles)
    if (pc) pc->node()->SetLocalScale({1, 0, 1});
  // The side buttons wait off-screen, left ones to the left, right ones to the right.
  for (auto& r : leftButtonTransform)
    if (r) r->SetLocalPosition({-sideButtonOffset, r->localPosition().y, 0});
  for (auto& r : rightButtonTransform)
    if (r) r->SetLocalPosition({sideButtonOffset, r->localPosition().y, 0});
  // On this first call the marker sequence does not exist yet, so only the button sequence starts
  // here; the markers get theirs further down.
  ButtonAppearAnimation();
  if (Node* start = buttonStartTransform.get())
    startPulse_ =
        tween::Scale(start, 1.3f, 1.0f).SetEase(tween::Ease::Linear).SetLoops(-1, tween::LoopType::Yoyo).SetLink(start);
  Data* d = HomeRecord();
  const int level = d ? d->level : 0;
  // The stored level counts from zero, so a record of 4 reads "Level 5" and still shows the castle
  // locked, while 5 reads "Level 6" and unlocks it.
  if (levelText) levelText->text = "Level " + std::to_string(level + 1);
  ShowNode(objMyCastleUnlock, level > 4);
  ShowNode(objMyCatleLock, level <= 4);
  ShowNode(objChallengeUnlock, true);
  ShowNode(objChallengeLock, false);
  if (challengeLevelText) challengeLevelText->node()->SetActive(false);
  // Init resets the scale of the looks inside a marker, not of the marker node, so the markers
  // stay flat until their sequence unfolds them.
  for (size_t i = 0; i < progressCastles.size(); ++i)
    if (progressCastles[i]) progressCastles[i]->Init(ProgressMarkerState(level, static_cast<int>(i)));
  if (progressCastleSequence) {
    progressCastleSequence.PlayForward();
  } else {
    // Appended steps run one after another, so six markers unfold from first to last in 0.6
    // seconds. Auto-kill is off because the same sequence is later played backwards and forwards
    // again.
    progressCastleSequence = tween::NewSequence();
    for (auto& pc : progressCastles)
      if (pc) progressCastleSequence.Append(tween::ScaleY(pc->node(), 1, 0.1f).SetEase(tween::Ease::Linear));
    progressCastleSequence.SetAutoKill(false).SetLink(this);
  }
  if (d && d->isOpenShop) {
    // The request is used up before the popup opens, so the next visit to the home screen does not
    // open the shop again.
    d->isOpenShop = false;
    if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::Shop);
  }
  UpdateNoti();
}

// Lights the spin badge when the reset time passes while the screen is open. It never turns the
// badge off; UpdateNoti does that.
void FormHome::Update() {
  if (objLuckySpinNoti && DataManager::Exists() && DataManager::instance->spinResetTimestamp < Clock::NowSeconds())
    objLuckySpinNoti->SetActive(true);
}

// Builds the sequence on the first call and replays it on later ones. The nodes are activated
// first because SetActiveButton may have hidden them, or ButtonLuckySpin the settings button.
void FormHome::ButtonAppearAnimation() {
  SetActiveButton(true);
  ShowNode(buttonStartTransform, true);
  if (buttonSequence) {
    buttonSequence.PlayForward();
  } else {
    // Joined tweens run side by side: the buttons take 0.8 seconds and the title 0.5. The side
    // buttons travel to local x 0, their resting place, from the offset given in Start.
    buttonSequence = tween::NewSequence();
    if (objButtonSettings)
      buttonSequence.Join(tween::ScaleX(objButtonSettings.get(), 1, 0.8f).SetEase(tween::Ease::OutBack));
    for (auto* list : {&leftButtonTransform, &rightButtonTransform})
      for (auto& r : *list)
        if (r) buttonSequence.Join(tween::LocalMoveX(r.get(), 0, 0.8f).SetEase(tween::Ease::OutBack));
    if (titleTransform) buttonSequence.Join(tween::Scale(titleTransform.get(), 1, 0.5f).SetEase(tween::Ease::Linear));
    // Without this the finished sequence would be gone, and ButtonDisappearAnimation would have
    // nothing to play backwards.
    buttonSequence.SetAutoKill(false).SetLink(this);
  }
  if (progressCastleSequence) progressCastleSequence.PlayForward();
}

// Runs both sequences back to the folded pose. The nodes stay active, and the start button is not
// part of either sequence, so it keeps its place.
void FormHome::ButtonDisappearAnimation() {
  if (buttonSequence) buttonSequence.PlayBackwards();
  if (progressCastleSequence) progressCastleSequence.PlayBackwards();
}

void FormHome::SetActiveButton(bool active) {
  ShowNode(objButtonSettings, active);
  for (auto* list : {&leftButtonTransform, &rightButtonTransform})
    for (auto& r : *list) ShowNode(r, active);
}

void FormHome::UpdateNoti() {
  const Data* d = HomeRecord();
  if (objLuckySpinNoti && DataManager::Exists())
    objLuckySpinNoti->SetActive(DataManager::instance->spinResetTimestamp < Clock::NowSeconds());
  // Without a saved record the daily badge stays hidden, whereas the spin badge above needs only
  // the data manager.
  if (objDailyRewardNoti) objDailyRewardNoti->SetActive(d && !d->isTodayDailyCollected);
}

void FormHome::ButtonSettings() {
  ButtonFeedback();
  if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::Settings);
}

void FormHome::ButtonDailyReward() {
  ButtonFeedback();
  if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::DailyReward);
}

void FormHome::ButtonLuckySpin() {
  ButtonFeedback();
  if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::LuckySpin);
  // The settings button stays hidden until ButtonAppearAnimation activates the buttons again.
  ShowNode(objButtonSettings, false);
  AdsManager::HideBanner();
  AdsManager::ShowMREC();
}

void FormHome::ButtonShop() {
  ButtonFeedback();
  if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::Shop);
}

void FormHome::ButtonChallenge() {
  // No vibration here: the menu slides in instead.
  if (SoundManager::Exists()) SoundManager::instance->ClickButton();
  // The sequences run backwards to clear the side buttons away; ButtonAppearAnimation brings them
  // back.
  ButtonDisappearAnimation();
  if (UIManager::Exists()) UIManager::instance->ShowPopup(std::string(kPopupChallengeMenu));
}

void FormHome::ButtonMyCastle() {
  ButtonFeedback(&SoundManager::ClickPopup);
  Data* d = HomeRecord();
  const int level = d ? d->level : 0;
  // A null record counts as level 0 and leaves here, which is why d can be used without a check
  // below. A tap on the locked castle gives feedback and nothing more.
  if (level <= 4) return;
  if (NoInternetBlocks(level)) {
    if (UIManager::Exists()) UIManager::instance->OpenPopupNointernet();
    return;
  }
  d->lastScene = SceneId::Home;
  GoToScene(ui::Scene::BuildCastle);
}

// The connection check comes before isStart is set, so a blocked tap leaves the button usable for
// another try. After an accepted tap, isStart swallows further taps during the half second before
// the scene changes, which would otherwise queue a second change.
void FormHome::ButtonStart() {
  Data* d = HomeRecord();
  const int level = d ? d->level : 0;
  if (NoInternetBlocks(level)) {
    ButtonFeedback(&SoundManager::ClickPopup);
    if (UIManager::Exists()) UIManager::instance->OpenPopupNointernet();
    return;
  }
  if (isStart) return;
  ButtonFeedback(&SoundManager::ClickPopup);
  if (HomePlayer::Exists()) HomePlayer::instance->StartGame();
  isStart = true;
  Ref<FormHome> self(this);
  tween::DelayedCall(
      0.5f,
      [self] {
        if (self) GoToScene(ui::Scene::GameUI);
      },
      true)
      .SetLink(this);
}

// Stores the result before changing scene, because HomePlayer::Start reads isWin on the level-end
// screen to choose between dancing and crying.
void FormHome::ButtonWin() {
  if (Data* d = HomeRecord()) d->isWin = true;
  GoToScene(ui::Scene::EndLevel);
}

void FormHome::ButtonLose() {
  if (Data* d = HomeRecord()) d->isWin = false;
  GoToScene(ui::Scene::EndLevel);
}

// ------------------------------------------------------------------ home hero

HomePlayer* AddHomePlayer(RectTransform* spot) {
  std::vector<std::string> errors;
  const std::string assets = AssetsDir();
  // The catalogues are loaded when either is missing from the scene; if both are there, they are
  // reused and the colour list is not built.
  if (!AnimConfig::Exists() || !SkinConfig::Exists()) {
    Node* cat = CreateNode("HeroCatalogue");
    auto* anims = cat->AddComponent<AnimConfig>();
    LoadAnimConfig(*anims, assets, errors);
    if (!PlayerAnimControl::Exists()) cat->AddComponent<PlayerAnimControl>();
    auto* skins = cat->AddComponent<SkinConfig>();
    std::vector<Color> colors;
    if (DataManager::Exists())
      for (const SkinData& s : DataManager::instance->bodyData.skinDatas) {
        if (s.id < 0) continue;
        // Colours are placed by skin id, not by record order. Records with ids 0 and 2 give three
        // entries, with slot 1 left white.
        if (static_cast<size_t>(s.id) >= colors.size()) colors.resize(static_cast<size_t>(s.id) + 1, Color::White());
        colors[static_cast<size_t>(s.id)] = s.color;
      }
    // With no usable skin record, one fallback colour keeps the list from being empty.
    if (colors.empty()) colors.push_back(Color::Hex(0x4FB3FF));
    LoadBodySkins(*skins, assets, colors, errors);
  }
  // Loading errors are logged and the hero is still created, so a faulty asset does not keep the
  // screen from opening.
  for (const std::string& e : errors) spdlog::error("home hero: {}", e);
  Node* n = CreateNode("HomePlayer");
  Node* rig = CreateNode("Skeleton", n);
  auto* hero = n->AddComponent<HomePlayer>();
  hero->skeletonAnim = Ref<SkeletonAnimation>(rig->AddComponent<SkeletonAnimation>());
  rig->AddComponent<SkeletonRenderer>()->sortingLayer = 1;
  hero->startAudio = Ref<AudioSource>(n->AddComponent<AudioSource>());
  // The spot is a reference to follow, not a parent: the hero is drawn in the world and copies the
  // rectangle's place and size.
  hero->spot = Ref<RectTransform>(spot);
  return hero;
}

void HomePlayer::RemapRefs(const CloneMap& m) {
  m.Remap(skeletonAnim);
  m.Remap(startAudio);
  m.Remap(spot);
}

void HomePlayer::Start() {
  // Has to come first: it picks the rig, weapon and idle animation, and the dance or crying below
  // then replaces that idle.
  LoadCurrentSkin();
  const Scene* s = SceneManager::active();
  const std::string name = s ? s->name() : "";
  if (name == ui::SceneName(ui::Scene::EndLevel) || name == ui::SceneName(ui::Scene::EndLevelChallenge)) {
    const Data* d = HomeRecord();
    if (d && d->isWin)
      DanceWin();
    else
      Cry();
  }
  // Places the hero at once, so he does not appear at the origin before the first regular update.
  LateUpdate();
}

void HomePlayer::LateUpdate() {
  // Stands on the bottom of his UI spot at its height, whatever the screen's shape.
  RectTransform* r = spot.get();
  Scene* s = SceneManager::active();
  if (!r || !s || !r->canvas()) return;
  // The camera's viewport is set when a frame is drawn; headless runs draw few of them.
  Camera2D cam = s->Service<RenderWorld>().camera;
  cam.SetViewport(Screen::width(), Screen::height());
  cam.SetTargetHeight(Screen::height());
  const Rect c = r->CanvasRect();
  Canvas* canvas = r->canvas();
  const Vec2 feet = canvas->CanvasToScreen({(c.min.x + c.max.x) * 0.5f, c.min.y});
  const Vec2 head = canvas->CanvasToScreen({(c.min.x + c.max.x) * 0.5f, c.max.y});
  // The bottom and top middle of the rectangle go from canvas to screen to world, and their
  // distance is the hero's height in world units. A height of 8.4 gives a scale of 2.
  const Vec3 wf = cam.ScreenPointToWorld({feet.x, feet.y, 0});
  const Vec3 wh = cam.ScreenPointToWorld({head.x, head.y, 0});
  const float height = wh.y - wf.y;
  node()->SetPosition({wf.x, wf.y, 0});
  // The hero rig stands about four of its units tall.
  const float scale = height / 4.2f;
  node()->SetLocalScale({scale, scale, 1});
  node()->SetActive(r->node()->activeInHierarchy());
}

// Swaps the skeleton data and keeps the old rig if the id has no asset. Callers follow it with
// ApplyWeapon, since the weapon is a skin set on the skeleton.
void HomePlayer::SetRig(int skinId) {
  if (!SkinConfig::Exists() || !skeletonAnim) return;
  if (auto data = SkinConfig::instance->GetSkinAsset(skinId)) skeletonAnim->SetSkeletonData(std::move(data));
}

void HomePlayer::ApplyWeapon(int weaponId) {
  if (!AnimConfig::Exists()) return;
  // Stored before the skeleton check, so a later idle matches the weapon even if there was no
  // skeleton to dress.
  currentWeapon = AnimConfig::instance->GetWeapon(weaponId);
  Skeleton* s = skeletonAnim ? skeletonAnim->skeleton() : nullptr;
  if (!s) return;
  s->SetSkin(AnimConfig::instance->GetWeaponSkin(weaponId));
  // The new skin's attachments show once the slots return to their setup pose. The current
  // animation is then applied again over that pose, and the world transforms are computed last
  // from the result.
  s->SetSlotsToSetupPose();
  s->ApplyAnimation();
  s->UpdateWorldTransform();
}

void HomePlayer::Play(const std::string& anim, bool loop) {
  Skeleton* s = skeletonAnim ? skeletonAnim->skeleton() : nullptr;
  if (!s || anim.empty()) return;
  if (PlayerAnimControl::Exists())
    PlayerAnimControl::instance->SetAnimation(*s, anim, loop, 1);
  else
    s->SetAnimation(anim, loop, 1);
}

// Returns to the idle after 0.6 seconds, with at most one return pending. A second weapon tried
// 0.4 seconds after the first moves the return to 1.0 second. The idle is looked up when the timer
// fires, so it fits the weapon held by then.
void HomePlayer::IdleLater() {
  if (idleLater_) idleLater_.Kill();
  Ref<HomePlayer> self(this);
  idleLater_ = tween::DelayedCall(
                   0.6f,
                   [self] {
                     if (self && AnimConfig::Exists())
                       self->Play(AnimConfig::instance->GetIdleAnim(self->currentWeapon).anim, true);
                   },
                   true)
                   .SetLink(this);
}

void HomePlayer::LoadCurrentSkin() {
  const Data* d = HomeRecord();
  currentSkinId = d ? d->currentBodyId : 0;
  SetRig(currentSkinId);
  ApplyWeapon(d ? d->currentWeaponId : 0);
  if (AnimConfig::Exists()) Play(AnimConfig::instance->GetIdleAnim(currentWeapon).anim, true);
}

void HomePlayer::UseWeapon(int weaponId) {
  ApplyWeapon(weaponId);
  // The dance loops, but IdleLater cuts it off after 0.6 seconds.
  if (AnimConfig::Exists()) Play(AnimConfig::instance->danceAnim.anim, true);
  IdleLater();
}

// The id is that of the weapon to show from now on, not of the one taken away. No dance is played.
void HomePlayer::RemoveItem(int weaponId) {
  ApplyWeapon(weaponId);
  IdleLater();
}

void HomePlayer::EquipWeapon(int weaponId) {
  ApplyWeapon(weaponId);
  if (AnimConfig::Exists()) Play(AnimConfig::instance->GetIdleAnim(currentWeapon).anim, true);
}

void HomePlayer::UseSkin(int skinId) {
  const Data* d = HomeRecord();
  // With a saved record the rig follows its currentBodyId, and skinId picks the rig only without
  // one. ChangeSkin below shows the given skin whatever is saved.
  SetRig(d ? d->currentBodyId : skinId);
  currentSkinId = skinId;
  ApplyWeapon(currentWeapon.weaponID);
  if (AnimConfig::Exists()) Play(AnimConfig::instance->danceAnim.anim, false);
  IdleLater();
}

void HomePlayer::ChangeSkin(int skinId) {
  SetRig(skinId);
  ApplyWeapon(currentWeapon.weaponID);
  currentSkinId = skinId;
}

// No return to idle is scheduled, since ButtonStart leaves the scene half a second later.
void HomePlayer::StartGame() {
  if (startAudio && SoundManager::Exists()) PlayEffect(startAudio.get(), SoundManager::instance->collectSound);
  if (AnimConfig::Exists()) Play(AnimConfig::instance->danceAnim.anim, false);
}

void HomePlayer::DanceWin() {
  if (AnimConfig::Exists()) Play(AnimConfig::instance->danceWinAnim.anim, true);
}

void HomePlayer::Cry() {
  if (AnimConfig::Exists()) Play(AnimConfig::instance->cryAnim.anim, true);
}

void HomePlayer::JumpUp() {
  if (AnimConfig::Exists()) Play(AnimConfig::instance->baseJumpUpAnim.anim, false);
}

void HomePlayer::JumpDown() {
  if (AnimConfig::Exists()) Play(AnimConfig::instance->baseJumpDownAnim.anim, false);
}

}  // namespace tb
