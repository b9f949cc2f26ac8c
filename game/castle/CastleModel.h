// The castle meta-game's rules as plain objects: the shown castle bound to its
// saved tree, floors and their unlock buttons, places, the three character
// kinds, dragging, coin production, the idle reward, the castle tutorial and the
// screen's arrows and back button. The castle screen draws these objects and
// feeds them the pointer; tests and the economy report drive them directly.
//
// Time is the manager's own clock (CastleClock), advanced by Update(dt); every
// timed step of the rules (20-coin steps, the one-second hold, production ticks,
// coin flights, delayed poses) is a delayed call on it. The save record is the
// DataManager's live record: castle objects hold pointers into its castle tree,
// which is sized in full before anything is bound so the pointers stay valid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/content/CastleData.h"
#include "game/foundation/Data.h"

namespace tb {

class DataManager;
class CastleManager;
class CastleTower;
class CastleFloor;
class CastlePlace;

/// Delayed calls on a clock of their own; a call may schedule or cancel others.
class CastleClock {
 public:
  using Id = uint64_t;
  Id After(double delay, std::function<void()> task);
  /// Drops the call (if still pending) and clears the id.
  void Cancel(Id& id);
  bool Pending(Id id) const;
  /// Runs every call due within dt, in time order (ties in scheduling order).
  void Advance(double dt);
  double now() const { return now_; }

 private:
  struct Entry {
    double at;
    Id id;
    std::function<void()> task;
  };
  std::vector<Entry> entries_;
  double now_ = 0;
  Id next_ = 1;
};

/// A coin icon flying for show (the coins themselves are counted by the rules).
struct CoinFlight {
  CastlePoint from, to;
  bool fromCounter = false, toCounter = false;  // the coin counter's icon instead of a world point
  double spawnSeconds = 0, flightSeconds = 0.5;
  bool outExpo = false;  // the pop over a producer's head; otherwise linear
};

/// What the castle asks of the rest of the game.
struct CastleHost {
  DataManager* data = nullptr;
  /// Rewarded advertisement: exactly one of the two callbacks, possibly at once.
  std::function<void(const std::string& nameEvent, std::function<void()> onFinish, std::function<void()> onFail)>
      rewardedAd;
  /// Interstitial (the facade applies its own capping); onFinish also when none is shown.
  std::function<void(const std::string& placement, std::function<void()> onFinish)> interstitial;
  /// Sounds, pulses and flying coins, for the screen to play: "sound:collect", "vibrate", ...
  std::function<void(const std::string& what)> feedback;
  /// Local seconds (the game's clock).
  std::function<double()> now;
  /// Flying coin icons, for the screen to draw.
  std::function<void(const CoinFlight&)> flyCoin;

  /// The running game's services: the data manager instance, the advertising facade, the clock.
  static CastleHost Game();
};

enum class CharacterKind { Blue, Black, Girl };
enum class PlaceKind { Black, Girl, Blue };

/// The place kind of each index on every floor.
PlaceKind PlaceKindAt(int placeID);

/// A character of the castle screen. Positions are of its feet, in world units.
class CharacterBase {
 public:
  CharacterBase(CastleManager& manager, CharacterKind kind, CastlePoint position);

  CharacterKind kind;
  CastlePoint position;
  float yaw = 0;  // 0 or 180 (facing left)
  CastleFloor* currentFloor = nullptr;
  CastlePlace* currentPlace = nullptr;
  CastlePoint prevPosition;
  bool isFirst = true;
  bool active = true;
  bool pickable = true;  // its pick-up collider
  bool leaving = false;
  // The animation playing.
  std::string animation;
  bool animationLoop = false;
  float animationSpeed = 1;
  /// Time on the manager's clock when the animation started (for drawing).
  double animationStart = 0;

  void Start();
  void OnPickUp();
  void OnDropDown(CastleFloor* floor);
  void JumpUp();
  void JumpDown();
  void Dance();
  void Idle();
  void Run();

  // Black characters only.
  void StartSpawnCoinRoutine();
  void StopSpawnCoinRoutine();
  bool producing() const { return spawnCoinRoutine_ != 0; }
  void Leave();

  /// Whether a touch at `p` picks this character.
  bool Hit(CastlePoint p) const;
  /// Drops every pending call of this character (it is being destroyed).
  void CancelAll();

 private:
  void SetAnimation(const char* name, bool loop, float speed);
  void PoseAfterDrop();
  void ProduceTick();
  void MoveTo(CastlePoint to, double seconds, std::function<void()> done);
  friend class CastleManager;

  CastleManager& manager_;
  CastleClock::Id spawnCoinRoutine_ = 0;
  CastleClock::Id pose_ = 0;
  CastleClock::Id motionDone_ = 0;
  CastleClock::Id leaveStep_ = 0;
  // A straight move in progress.
  bool moving_ = false;
  CastlePoint moveFrom_, moveTo_;
  double moveStart_ = 0, moveSeconds_ = 0;
};

class CastlePlace {
 public:
  CastlePlace(PlaceKind kind) : kind(kind) {}
  PlaceKind kind;
  CastleFloor* myFloor = nullptr;
  int placeID = 0;
  PlaceState* placeState = nullptr;
  CharacterBase* currentCharacter = nullptr;
  CastlePoint offset;  // from the floor's centre

  void OnInit(CastleFloor* floor, int id, PlaceState* state);
  CastlePoint Position() const;
  bool PlaceCharacter(CharacterBase* character);
  void OnFillCharacter(bool isFilled);
  void CheckSpawnCoin();
  void OnBlackSpawnCoin();
};

class CastleFloorUnlockButton {
 public:
  CastleFloorUnlockButton(CastleManager& manager) : manager_(manager) {}
  CastleFloor* myFloor = nullptr;
  FloorState* floorState = nullptr;
  bool objUseCoin = false;
  bool objWatchAds = false;
  std::string useCoinTMP;
  float fillImageUseCoin = 0;
  float fillImageWatchAds = 0;
  bool destroyed = false;

  void OnInit(CastleFloor* floor, FloorState* state);
  void StartFillUseCoin();
  void StopFillUseCoin();
  void StartFillWatchAds();
  void StopFillWatchAds();
  /// Rewinds the one-second fill to empty, paused.
  void RewindWatchAds();
  /// Keeps the fills and the text in step with the running animations.
  void Refresh();
  /// Whether a 20-coin step or the pouring routine runs.
  bool pouring() const { return flyCoinRoutine_ != 0 || step_ != 0; }
  void Destroy();

 private:
  void IEFlyCoinRoutine(int step, float flyTime);
  void CompleteStep();
  void OnWatchAdsFilled();
  void ShowCoinProgress(int v);

  CastleManager& manager_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The running 20-coin step (fillUseCoinBarTweener) and the routine's next step (flyCoinRoutine).
  CastleClock::Id step_ = 0;
  double stepStart_ = 0;
  float stepSeconds_ = 0;
  CastleClock::Id flyCoinRoutine_ = 0;
  // The one-second fill (fillWatchAdsBarTweener): exists once made; runs from fillStart_.
  bool fillExists_ = false;
  CastleClock::Id fillDone_ = 0;
  double fillStart_ = 0;
};

class CastleFloor {
 public:
  CastleTower* myTower = nullptr;
  int floorID = 0;
  FloorState* floorState = nullptr;
  const CastleFloorTemplate* authored = nullptr;
  std::vector<std::unique_ptr<CastlePlace>> castlePlaces;
  CastleFloorUnlockButton* unlockButton = nullptr;
  bool objLock = false;
  CastlePoint position;
  CastlePoint size;

  void OnInit(CastleTower* tower, int id, FloorState* state);
  FloorState& FloorStateRef() { return *floorState; }
  void OnPlaceStateChange(int placeID, PlaceState* placeState);
  void OnAddingCoin(int coin);
  void OnUnlock();
  void StartFillBuildButton();
  void StopFillBuildButton();
  bool PlaceCharacter(CharacterBase* character, int placeID);
  bool IsHasGirl() const;
  void OnSpawnCoin();
  bool Contains(CastlePoint p) const;
  CastleManager& manager() const;
};

class CastleTower {
 public:
  class Castle* myCastle = nullptr;
  int towerID = 0;
  TowerState* towerState = nullptr;
  const CastleTowerTemplate* authored = nullptr;
  std::vector<std::unique_ptr<CastleFloor>> castleFloors;

  void OnInit(Castle* castle, int id, TowerState* state);
  void OnFloorStateChanged(int floorID, FloorState* floorState);
  void OnSpawnCoin();
  /// Roof: the coins of this tower's producers fly from here to the counter.
  void SpawnCoin();
};

class Castle {
 public:
  Castle(CastleManager& manager, const CastleTemplate& authored) : manager(manager), authored(authored) {}
  CastleManager& manager;
  const CastleTemplate& authored;
  int castleID = 0;
  CastleState* castleState = nullptr;
  std::vector<std::unique_ptr<CastleTower>> castleTowers;
  bool active = true;

  void OnInit(int id, CastleState* state);
  void OnTowerStateChange(int towerID, TowerState* towerState);
  CastleFloor* Floor(const CastleFloorRef& ref) const;
  CastleFloor* firstFloor() const { return Floor(authored.firstFloor); }
  CastleFloor* GetFloorTutorial() const { return Floor(authored.floorTutorial); }
  /// The roof's base box of a tower (a floor-layer collider that carries no floor).
  bool RoofContains(int towerID, CastlePoint p) const;
};

/// The idle-reward idleReward.
class IdleReward {
 public:
  explicit IdleReward(CastleManager& manager) : manager_(manager) {}
  bool visible = false;
  bool isClick = false;
  int reward = 0;
  std::string totalCastleTMP, totalIdleTimeTMP, rewardTMP;
  bool collectNormal = false, collectAds = false, collectNormalExtra = false, collectAdsExtra = false;
  bool extraAdsReward = false;

  void Show();
  /// The reward text as shown now: the gift-period claims count it up to the amount paid.
  std::string RewardShown() const;
  void ButtonCollectIdleReward();
  void ButtonCollectIdleRewardX2();
  void ButtonCollectIdleRewardExtra();
  void ButtonCollectIdleRewardX2Extra();

 private:
  void Pay(int amount, bool fixed);
  void CloseSoon(double delay);
  void CountUp(int to, double seconds);
  /// The two advertisement claims: feedback, the rewarded advertisement, then `pay` if still here.
  void ClaimWithAd(std::function<void()> pay);
  CastleManager& manager_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // an answer may outlive the popup
  int countFrom_ = 0, countTo_ = 0;
  double countStart_ = 0, countSeconds_ = 0;
};

class CastleManager {
 public:
  /// The blue character's spot off every castle.
  static constexpr CastlePoint kBlueHome{-0.85f, -3.0f};
  static constexpr float kDragOffset = 0.25f;
  static constexpr double kInterstitialPeriod = 40;
  static constexpr int kLeaveAfterCoins = 180;  // leaves at the coin after this many

  CastleManager(const std::vector<CastleTemplate>& templates, CastleHost host, uint64_t seed);
  ~CastleManager();
  CastleManager(const CastleManager&) = delete;
  CastleManager& operator=(const CastleManager&) = delete;

  /// The screen's start: the form's (title, idle-reward idleReward), then the manager's.
  void Start();
  void Update(double dt);

  // The touch, in world units: down, every held frame, up.
  void PointerDown(CastlePoint p);
  void PointerHeld(CastlePoint p);
  void PointerUp(CastlePoint p);

  void CheckUnlockNextCastle();
  void NextCastle();
  void PrevCastle();
  void ResetOldCastle();
  void InitStick();
  void StartTutorial(int i);
  void StopAllSpawnCoinRoutine();
  void OnCastleStateChanged(int id, CastleState* state);

  // The form's buttons.
  void ButtonNextCastle();
  void ButtonPrevCastle();
  /// Stops production, starts the idle time and names the screen to go to.
  SceneId ButtonBack();

  Data& data() const;
  DataManager& dataManager() const { return *host.data; }
  void Feedback(const std::string& what) const;
  void FlyCoin(const CoinFlight& f) const;
  bool IsTutorial() const;
  double Now() const;
  int castleCount() const { return static_cast<int>(templates_.size()); }
  CharacterBase* NewCharacter(CharacterKind kind, CastlePoint at);
  CastleFloorUnlockButton* SpawnUnlockButton();
  CastleFloor* FloorAt(CastlePoint p, bool* hitSomething) const;

  CastleHost host;
  CastleClock clock;
  Random random;
  int currentCastleID = 0;
  std::unique_ptr<Castle> currentCastle;
  std::unique_ptr<CharacterBase> stickBlue;
  std::vector<std::unique_ptr<CharacterBase>> stickBlacks;
  std::vector<std::unique_ptr<CharacterBase>> stickGirls;
  std::vector<std::unique_ptr<CastleFloorUnlockButton>> unlockButtons;
  bool isDragging = false;
  CharacterBase* currentCharacter = nullptr;
  CastleFloor* prevFloor = nullptr;
  bool isFirstPlay = false;

  // Tutorial presentation: the overlay shown (step - 1, or -1) and whether its hint loops.
  int tutorialOverlay = -1;
  bool tutorialHintPlaying = false;
  bool tutorialHintExists = false;

  // The form.
  std::string currentCastleTMP;
  bool objNewCastleNotification = false;
  bool nextCastleButtonPulsing = false;
  bool objButtonNext = false;
  bool objButtonPrev = false;
  IdleReward idleReward{*this};

 private:
  void ShowCastle(int id);
  void UpdateArrow();
  void OnUnlockNextCastle();
  void CheckFillBuildButton(CastlePoint p, bool released);
  void AfterTutorialDrop();
  void PlayInterTick();
  void PlayInterWhenIdle();
  void OfferInterstitial();

  const std::vector<CastleTemplate>& templates_;
  std::vector<std::unique_ptr<Castle>> hiddenCastles_;
  CastleClock::Id inter_ = 0;
};

}  // namespace tb
