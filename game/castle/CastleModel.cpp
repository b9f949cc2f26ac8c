/*
 * Runs the castle scene without drawing it: characters are dragged onto floors, floors are built
 * with coins or an advertisement, and black characters earn coins beside girls. CastleManager
 * turns pointer input into pick-ups and drops, which go through a floor to one of its places.
 * Places and floors write straight into the saved records, and a change is reported upward through
 * tower and castle to the manager, which may then open the next castle. Delays run on one
 * CastleClock that moves only in Update, and effects outside the model go through CastleHost.
 * Start has to run before pointer input, since it builds the castle.
 */
#include "game/castle/CastleModel.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "game/foundation/DataManager.h"
#include "game/services/AdsManager.h"

namespace tb {

// ---------------------------------------------------------------- clock

CastleClock::Id CastleClock::After(double delay, std::function<void()> task) {
  // Ids grow with each booking, and Advance uses them to break ties, so tasks due at the same
  // moment run in booking order. A negative delay counts as 0.
  const Id id = next_++;
  entries_.push_back({now_ + std::max(0.0, delay), id, std::move(task)});
  return id;
}

// Clears the caller's id as well, so cancelling twice does nothing. Id 0 stands for no task. An id
// whose task has already run matches no entry.
void CastleClock::Cancel(Id& id) {
  if (id == 0) return;
  const Id gone = id;
  id = 0;
  std::erase_if(entries_, [gone](const Entry& e) { return e.id == gone; });
}

bool CastleClock::Pending(Id id) const {
  return id != 0 && std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

// Runs the due tasks in time order, with now_ set to the task's own time, so a task that books its
// successor keeps its rhythm through a long frame. From time 0, a task repeating after 1 s runs at
// 1 and 2 when dt is 2.5, and the clock ends at 2.5.
void CastleClock::Advance(double dt) {
  const double end = now_ + std::max(0.0, dt);
  for (;;) {
    // The search starts afresh for each task, because the task before may have added or removed
    // entries. The 1e-9 lets a task run on time when summed frame times fall a rounding error
    // short.
    auto due = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->at <= end + 1e-9 &&
          (due == entries_.end() || it->at < due->at || (it->at == due->at && it->id < due->id)))
        due = it;
    if (due == entries_.end()) break;
    now_ = std::max(now_, due->at);
    // Taken out and erased before the call: the task may book or cancel others, which would
    // invalidate the iterator and the stored function.
    std::function<void()> task = std::move(due->task);
    entries_.erase(due);
    task();
  }
  now_ = end;
}

// ---------------------------------------------------------------- host

CastleHost CastleHost::Game() {
  // feedback and flyCoin are not bound here; the manager tests both before calling them.
  CastleHost h;
  h.data = DataManager::instance;
  h.rewardedAd = [](const std::string& nameEvent, std::function<void()> ok, std::function<void()> fail) {
    AdsManager::ShowRewardedAd(nameEvent, std::move(ok), std::move(fail));
  };
  h.interstitial = [](const std::string& placement, std::function<void()> done) {
    AdsManager::ShowInterstitial(placement, std::move(done));
  };
  h.now = [] { return Clock::NowSeconds(); };
  return h;
}

// The index in the template's place list decides who may stand there. CharacterBase::OnDropDown
// tries these same indices, 2 for the builder, 0 and 4 for black, 1 and 3 for girls, so the two
// must change together.
PlaceKind PlaceKindAt(int placeID) {
  switch (placeID) {
    case 0:
    case 4:
      return PlaceKind::Black;
    case 2:
      return PlaceKind::Blue;
    default:
      return PlaceKind::Girl;
  }
}

// ---------------------------------------------------------------- characters

CharacterBase::CharacterBase(CastleManager& manager, CharacterKind kind, CastlePoint position)
    : kind(kind), position(position), prevPosition(position), manager_(manager) {}

void CharacterBase::SetAnimation(const char* name, bool loop, float speed) {
  animation = name;
  animationLoop = loop;
  animationSpeed = speed;
  animationStart = manager_.clock.now();
}

// Relies on currentFloor being set already for characters restored onto a place; those on free
// spots have none and idle.
void CharacterBase::Start() {
  if (kind == CharacterKind::Blue) return;  // the builder neither dances nor idles at start
  if (currentFloor)
    Dance();
  else
    Idle();
}

void CharacterBase::JumpUp() {
  if (kind == CharacterKind::Girl)
    SetAnimation("drag", true, 1);  // she dangles while carried
  else
    SetAnimation("jump_up", false, 4);
}

void CharacterBase::JumpDown() {
  if (kind == CharacterKind::Girl)
    SetAnimation("idle", true, 1);
  else
    SetAnimation("jump_down", false, 3);
}

// A set isFirst makes one dance silent and is then used up, so characters restored with the castle
// need not all sound at once. Idle clears it too, so a character that began on a free spot is
// heard at its first dance.
void CharacterBase::Dance() {
  const bool silent = isFirst;
  isFirst = false;
  if (kind == CharacterKind::Girl) {
    if (!silent) manager_.Feedback("sound:dance_girl");
    SetAnimation("dance", true, 2);
    return;
  }
  SetAnimation("dance_club", true, 1);
  if (!silent) manager_.Feedback(kind == CharacterKind::Blue ? "sound:dance_blue" : "sound:dance_black");
}

void CharacterBase::Idle() {
  isFirst = false;
  SetAnimation("idle", true, 1);
}

void CharacterBase::Run() { SetAnimation("run", true, 1); }

// Lifts the character but leaves currentPlace and the place's filled record as they are, so nobody
// else can take the place during the drag and a failed drop can return there. The landing pose is
// cancelled because it would replace the carried animation.
void CharacterBase::OnPickUp() {
  manager_.clock.Cancel(pose_);
  prevPosition = position;
  // Taken off only if she stood on a place; both outcomes of OnDropDown put it back.
  if (kind == CharacterKind::Girl && currentPlace) --manager_.data().castleGirlDancingCount;
  JumpUp();
  if (kind == CharacterKind::Black) StopSpawnCoinRoutine();
}

void CharacterBase::PoseAfterDrop() {
  JumpDown();
  manager_.clock.Cancel(pose_);
  // Floor or no floor is decided when the 0.2 s have passed, not at the drop.
  pose_ = manager_.clock.After(0.2, [this] {
    pose_ = 0;
    if (currentFloor)
      Dance();
    else
      Idle();
  });
}

// Tries the places meant for this kind, the second only if the first refuses. A null floor is a
// miss. The character's own place still counts as filled, so a girl from place 1 dropped on her
// own floor moves to place 3 if that is free, and otherwise goes back.
void CharacterBase::OnDropDown(CastleFloor* floor) {
  bool placed = false;
  if (floor) {
    switch (kind) {
      case CharacterKind::Blue:
        placed = floor->PlaceCharacter(this, 2);
        break;
      case CharacterKind::Black:
        placed = floor->PlaceCharacter(this, 0) || floor->PlaceCharacter(this, 4);
        break;
      case CharacterKind::Girl:
        placed = floor->PlaceCharacter(this, 1) || floor->PlaceCharacter(this, 3);
        break;
    }
  }
  if (placed) {
    // With 3 dancing, moving a girl between floors gives 2 at the pick-up and 3 again here; a girl
    // from a free spot raises 3 to 4.
    if (kind == CharacterKind::Girl) ++manager_.data().castleGirlDancingCount;
  } else {
    // Back to exactly where and how it was before the pick-up.
    position = prevPosition;
    // The pick-up stopped his coin timer, so it starts again with a full second. The place's coin
    // count is kept, because the record was never emptied.
    if (kind == CharacterKind::Black && currentPlace) currentPlace->CheckSpawnCoin();
    if (kind == CharacterKind::Girl && currentPlace) ++manager_.data().castleGirlDancingCount;
  }
  PoseAfterDrop();
}

// Stopping first keeps a single chain of ticks per character, however often this is called.
void CharacterBase::StartSpawnCoinRoutine() {
  StopSpawnCoinRoutine();
  spawnCoinRoutine_ = manager_.clock.After(1.0, [this] { ProduceTick(); });
}

void CharacterBase::StopSpawnCoinRoutine() { manager_.clock.Cancel(spawnCoinRoutine_); }

void CharacterBase::ProduceTick() {
  spawnCoinRoutine_ = 0;
  // The next tick is booked first; leaving at this coin cancels it.
  spawnCoinRoutine_ = manager_.clock.After(1.0, [this] { ProduceTick(); });
  CastleFloor* floor = currentFloor;
  CastlePlace* place = currentPlace;
  // Without a girl the tick earns nothing, but the next one is already booked, so coins start
  // within a second of a girl arriving.
  if (!floor || !place || !floor->IsHasGirl()) return;
  manager_.Feedback("fly_coin:head");
  const CastlePoint head{position.x, position.y + 0.95f};
  manager_.FlyCoin({head, {head.x, head.y + 0.1f}, false, false, 0, 0.5, true});
  // This call may make the character leave, which cancels the tick booked above. The coin is still
  // paid by the floor afterwards, and only then are the links to floor and place dropped.
  place->OnBlackSpawnCoin();
  floor->OnSpawnCoin();
  if (leaving) {
    // It walked off its place with this coin.
    currentFloor = nullptr;
    currentPlace = nullptr;
  }
}

// Books the end of a straight move; Update fills in the positions between. A move still running is
// cancelled and its done never called.
void CharacterBase::MoveTo(CastlePoint to, double seconds, std::function<void()> done) {
  moving_ = true;
  moveFrom_ = position;
  moveTo_ = to;
  moveStart_ = manager_.clock.now();
  moveSeconds_ = seconds;
  manager_.clock.Cancel(motionDone_);
  motionDone_ = manager_.clock.After(seconds, [this, to, done = std::move(done)] {
    motionDone_ = 0;
    // Cleared before done runs, because done may start the next move, as Leave does.
    moving_ = false;
    position = to;
    if (done) done();
  });
}

// Empties the place in the record first, which also sets its coin count to 0 and lets another
// character in. currentPlace stays set until ProduceTick has finished with this coin.
void CharacterBase::Leave() {
  leaving = true;
  yaw = 0;
  pickable = false;
  if (currentPlace) {
    currentPlace->OnFillCharacter(false);
    currentPlace->currentCharacter = nullptr;
  }
  // Reused here for stopping the coin timer and the pending pose; for a black character it changes
  // no girl count.
  OnPickUp();
  leaveStep_ = manager_.clock.After(0.2, [this] {
    leaveStep_ = 0;
    JumpDown();
  });
  // Drops to y -3 in 0.5 s, then runs to x 10 in 10 s. After that the character is inactive but
  // stays in the manager's list until the castle is changed.
  MoveTo({position.x, -3.0f}, 0.5, [this] {
    Run();
    MoveTo({10.0f, position.y}, 10.0, [this] { active = false; });
  });
}

// The position is at the feet. Standing at (2, 1), the character is hit for x 1.7 to 2.3 and y
// 0.95 to 2.
bool CharacterBase::Hit(CastlePoint p) const {
  if (!active || !pickable) return false;
  return std::abs(p.x - position.x) <= 0.3f && p.y >= position.y - 0.05f && p.y <= position.y + 1.0f;
}

// Must run before a character is destroyed: the booked tasks hold a bare pointer to it.
void CharacterBase::CancelAll() {
  CastleClock& c = manager_.clock;
  c.Cancel(spawnCoinRoutine_);
  c.Cancel(pose_);
  c.Cancel(motionDone_);
  c.Cancel(leaveStep_);
  moving_ = false;
}

// ---------------------------------------------------------------- places

void CastlePlace::OnInit(CastleFloor* floor, int id, PlaceState* state) {
  // state points into the saved record, so writes through placeState change the save data
  // directly.
  myFloor = floor;
  placeID = id;
  placeState = state;
  CastleManager& m = floor->manager();
  if (!state->isFilled) return;
  // Put back the character the record says stands here.
  CharacterBase* c = nullptr;
  switch (kind) {
    case PlaceKind::Black:
      c = m.NewCharacter(CharacterKind::Black, Position());
      c->yaw = id == 0 ? 0.0f : 180.0f;
      break;
    case PlaceKind::Girl:
      c = m.NewCharacter(CharacterKind::Girl, Position());
      c->yaw = id == 1 ? 0.0f : 180.0f;
      break;
    case PlaceKind::Blue:
      // The builder exists once, owned by the manager, so he is moved here instead of created.
      c = m.stickBlue.get();
      c->position = Position();
      break;
  }
  // Linked by hand, not through PlaceCharacter, which refuses a filled place. This also keeps the
  // saved coin count, which OnFillCharacter would set back to 0.
  c->currentPlace = this;
  c->currentFloor = floor;
  currentCharacter = c;
  if (kind == PlaceKind::Black) CheckSpawnCoin();
  if (kind == PlaceKind::Blue) c->Dance();
}

CastlePoint CastlePlace::Position() const { return {myFloor->position.x + offset.x, myFloor->position.y + offset.y}; }

bool CastlePlace::PlaceCharacter(CharacterBase* character) {
  // Refusing before anything is touched leaves the character's old place intact, which OnDropDown
  // needs in order to try another place or send it back.
  if (placeState->isFilled) return false;
  // The old place is emptied in the record only once the new one is certain, so a character never
  // fills two.
  if (character->currentPlace) {
    CastlePlace* old = character->currentPlace;
    old->OnFillCharacter(false);
    if (old->currentCharacter == character) old->currentCharacter = nullptr;
  }
  currentCharacter = character;
  character->currentPlace = this;
  character->currentFloor = myFloor;
  character->position = Position();
  OnFillCharacter(true);
  // Places 3 and 4, right of the builder's place, face the other way.
  character->yaw = placeID >= 3 ? 180.0f : 0.0f;
  CheckSpawnCoin();
  return true;
}

void CastlePlace::OnFillCharacter(bool isFilled) {
  placeState->isFilled = isFilled;
  // Every new stay of a black character counts its coins from 0.
  if (kind == PlaceKind::Black) placeState->spawnedCoinCount = 0;
  myFloor->OnPlaceStateChange(placeID, placeState);
}

void CastlePlace::CheckSpawnCoin() {
  if (kind == PlaceKind::Black && currentCharacter) currentCharacter->StartSpawnCoinRoutine();
}

void CastlePlace::OnBlackSpawnCoin() {
  ++placeState->spawnedCoinCount;
  myFloor->OnPlaceStateChange(placeID, placeState);
  // The test is strict, so with a limit of 10 the character leaves with the 11th coin. The count
  // is saved before this, and leaving then resets it.
  if (placeState->spawnedCoinCount > CastleManager::kLeaveAfterCoins && currentCharacter) currentCharacter->Leave();
}

// ---------------------------------------------------------------- unlock button

void CastleFloorUnlockButton::OnInit(CastleFloor* floor, FloorState* state) {
  // The price alone picks the way to build: above 0 by coins, exactly 0 by advertisement. Coins
  // paid in an earlier visit show at once, since ShowCoinProgress adds coinAdded.
  myFloor = floor;
  floorState = state;
  objUseCoin = state->price > 0;
  objWatchAds = state->price == 0;
  if (state->price <= 0) {
    fillImageWatchAds = 0;
  } else {
    ShowCoinProgress(0);
  }
}

// v is the part of the current step not yet in coinAdded. With price 100, 40 paid and v 20, the
// text shows 40 left and the bar stands at 0.6.
void CastleFloorUnlockButton::ShowCoinProgress(int v) {
  const FloorState& s = *floorState;
  useCoinTMP = std::to_string(s.price - v - s.coinAdded);
  fillImageUseCoin = s.price > 0 ? static_cast<float>(v + s.coinAdded) / static_cast<float>(s.price) : 0;
}

void CastleFloorUnlockButton::StartFillUseCoin() {
  Data& d = manager_.data();
  const int missing = floorState->price - floorState->coinAdded;
  // Enough for all that is missing: paid in one go. With price 100, 40 paid and 75 coins, 60 are
  // taken and 15 remain.
  if (d.coin >= missing) {
    manager_.Feedback("vibrate");
    manager_.dataManager().ChangeCurrency(Currency::Coin, floorState->coinAdded - floorState->price);
    manager_.Feedback("currency_ui");
    myFloor->OnUnlock();
    return;
  }
  // Otherwise coins go in whole steps of 20: 75 coins give 3 steps and leave 15. As the player has
  // less than is missing, these steps cannot overpay the floor.
  if (d.coin >= 20) IEFlyCoinRoutine(d.coin / 20, 0.1f);
}

void CastleFloorUnlockButton::IEFlyCoinRoutine(int step, float flyTime) {
  if (step <= 0) {
    flyCoinRoutine_ = 0;
    return;
  }
  // Booked before the routine's own wait of equal length, so it has the lower id and the clock
  // charges this step before the next one starts.
  step_ = manager_.clock.After(flyTime, [this] {
    step_ = 0;
    CompleteStep();
  });
  stepStart_ = manager_.clock.now();
  stepSeconds_ = flyTime;
  manager_.Feedback("vibrate");
  manager_.Feedback("fly_coin:counter");
  manager_.FlyCoin({{}, myFloor->position, true, false, 0, flyTime, false});
  // The routine waits as long as the step runs; both end together and the step is charged first.
  flyCoinRoutine_ = manager_.clock.After(flyTime, [this, step, flyTime] {
    flyCoinRoutine_ = 0;
    IEFlyCoinRoutine(step - 1, flyTime);
  });
}

// Coins leave the player only here, at the end of a step. The same 20 goes into the floor's
// record, so the progress shown now matches what a later ShowCoinProgress(0) gives.
void CastleFloorUnlockButton::CompleteStep() {
  ShowCoinProgress(20);
  manager_.dataManager().ChangeCurrency(Currency::Coin, -20);
  manager_.Feedback("currency_ui");
  myFloor->OnAddingCoin(20);
}

// A step under way is charged in full at once, not given back. Cancel clears step_, so the clock
// cannot charge it a second time.
void CastleFloorUnlockButton::StopFillUseCoin() {
  if (step_ != 0) {
    manager_.clock.Cancel(step_);
    CompleteStep();
  }
  manager_.clock.Cancel(flyCoinRoutine_);
}

// The builder must be held over the floor for one second before the advertisement is asked for.
void CastleFloorUnlockButton::StartFillWatchAds() {
  manager_.clock.Cancel(fillDone_);
  fillExists_ = true;
  fillStart_ = manager_.clock.now();
  fillImageWatchAds = 0;
  fillDone_ = manager_.clock.After(1.0, [this] {
    fillDone_ = 0;
    fillImageWatchAds = 1;
    OnWatchAdsFilled();
  });
}

void CastleFloorUnlockButton::OnWatchAdsFilled() {
  manager_.data().rewardAdsButtonName = "castle_build";
  // The advertisement may answer after this button is gone. Destroy lets go of the shared flag,
  // the weak pointer expires, and the callbacks return before touching this or the manager.
  std::weak_ptr<bool> alive = alive_;
  CastleManager& m = manager_;
  auto onFinish = [alive, this, &m] {
    if (alive.expired()) return;
    CastleFloor* floor = myFloor;
    // Unlocking has to come before the drop below, because a locked floor refuses characters.
    floor->OnUnlock();  // also removes this button
    if (m.isDragging) {
      // Ends the drag here, so the player's later release does nothing.
      m.isDragging = false;
      m.currentCharacter->OnDropDown(floor);
    }
  };
  auto onFail = [alive, this, &m] {
    if (alive.expired()) return;
    if (m.isDragging) {
      m.isDragging = false;
      m.currentCharacter->OnDropDown(myFloor);  // still locked: the character goes back
    }
    RewindWatchAds();
  };
  // With no advertisement service the attempt counts as failed, and the bar goes back to empty.
  if (manager_.host.rewardedAd)
    manager_.host.rewardedAd("castle", onFinish, onFail);
  else
    onFail();
}

void CastleFloorUnlockButton::RewindWatchAds() {
  if (!fillExists_) return;
  manager_.clock.Cancel(fillDone_);
  fillImageWatchAds = 0;
}

void CastleFloorUnlockButton::StopFillWatchAds() { RewindWatchAds(); }

// Only the display moves here; coins are charged in CompleteStep. Halfway through a step, 10 of
// its 20 coins show as paid.
void CastleFloorUnlockButton::Refresh() {
  if (destroyed) return;
  const double t = manager_.clock.now();
  if (step_ != 0 && stepSeconds_ > 0)
    ShowCoinProgress(static_cast<int>(std::clamp((t - stepStart_) / stepSeconds_, 0.0, 1.0) * 20.0));
  if (fillDone_ != 0) fillImageWatchAds = static_cast<float>(std::clamp(t - fillStart_, 0.0, 1.0));
}

// Stops the button's tasks without freeing it: the manager owns it until the castle is changed. A
// second call does nothing, which matters because both OnUnlock and ResetOldCastle call this.
void CastleFloorUnlockButton::Destroy() {
  if (destroyed) return;
  destroyed = true;
  *alive_ = false;
  // Replacing the flag releases the old one, which expires the weak pointers held by advertisement
  // callbacks.
  alive_ = std::make_shared<bool>(false);
  manager_.clock.Cancel(step_);
  manager_.clock.Cancel(flyCoinRoutine_);
  manager_.clock.Cancel(fillDone_);
}

// ---------------------------------------------------------------- floors, towers, castle

CastleManager& CastleFloor::manager() const { return myTower->myCastle->manager; }

void CastleFloor::OnInit(CastleTower* tower, int id, FloorState* state) {
  myTower = tower;
  floorID = id;
  floorState = state;
  authored = &tower->authored->castleFloors[static_cast<size_t>(id)];
  position = authored->position;
  size = tower->myCastle->authored.floorSize;
  const auto count = authored->castlePlaces.size();
  // A record without places has never been set up and takes lock and price from the template.
  // Later visits use the saved values, even if the template's price has changed.
  if (state->placeStates.empty()) {
    state->isUnlocked = authored->isUnlocked;
    state->price = authored->price;
  }
  // A template that gained places after the save was made: the new places start empty.
  if (state->placeStates.size() < count) state->placeStates.resize(count);
  for (size_t k = 0; k < count; ++k) {
    auto place = std::make_unique<CastlePlace>(PlaceKindAt(static_cast<int>(k)));
    place->offset = authored->castlePlaces[k];
    castlePlaces.push_back(std::move(place));
  }
  // The places keep pointers into placeStates, so that list must not grow after this point.
  for (size_t k = 0; k < count; ++k) castlePlaces[k]->OnInit(this, static_cast<int>(k), &state->placeStates[k]);
  objLock = !state->isUnlocked;
  if (!state->isUnlocked) {
    CastleManager& m = manager();
    unlockButton = m.SpawnUnlockButton();
    unlockButton->OnInit(this, state);
  }
}

// The parameters are not needed further up: each level passes on its own id and record until the
// manager is reached.
void CastleFloor::OnPlaceStateChange(int, PlaceState*) { myTower->OnFloorStateChanged(floorID, floorState); }

void CastleFloor::OnAddingCoin(int coin) {
  floorState->coinAdded += coin;
  myTower->OnFloorStateChanged(floorID, floorState);
}

void CastleFloor::OnUnlock() {
  CastleManager& m = manager();
  m.Feedback("sound:collect");
  // Set before the report, because the report ends in CheckUnlockNextCastle, which reads this flag
  // and may find the castle complete.
  floorState->isUnlocked = true;
  myTower->OnFloorStateChanged(floorID, floorState);
  objLock = false;
  if (unlockButton) {
    unlockButton->Destroy();
    unlockButton = nullptr;
  }
}

void CastleFloor::StartFillBuildButton() {
  // Covers a floor already paid for in full during the same drag: its button is gone and there is
  // nothing to fill.
  if (floorState->isUnlocked || !unlockButton) return;
  if (floorState->price <= 0)
    unlockButton->StartFillWatchAds();
  else
    unlockButton->StartFillUseCoin();
}

void CastleFloor::StopFillBuildButton() {
  if (floorState->isUnlocked || !unlockButton) return;
  if (floorState->price > 0)
    unlockButton->StopFillUseCoin();
  else
    unlockButton->RewindWatchAds();
}

bool CastleFloor::PlaceCharacter(CharacterBase* character, int placeID) {
  if (!floorState->isUnlocked) return false;
  // Floors may have fewer than five places. On a floor with three, a drop that asks for place 3 or
  // 4 is refused here.
  if (placeID < 0 || placeID >= static_cast<int>(castlePlaces.size())) return false;
  return castlePlaces[static_cast<size_t>(placeID)]->PlaceCharacter(character);
}

// Reads the saved record, so a girl being dragged away counts as present until she lands
// elsewhere.
bool CastleFloor::IsHasGirl() const {
  auto filled = [&](size_t k) { return k < castlePlaces.size() && castlePlaces[k]->placeState->isFilled; };
  return filled(1) || filled(3);
}

void CastleFloor::OnSpawnCoin() { myTower->OnSpawnCoin(); }

bool CastleFloor::Contains(CastlePoint p) const {
  return std::abs(p.x - position.x) <= size.x * 0.5f && std::abs(p.y - position.y) <= size.y * 0.5f;
}

void CastleTower::OnInit(Castle* castle, int id, TowerState* state) {
  myCastle = castle;
  towerID = id;
  towerState = state;
  authored = &castle->authored.castleTowers[static_cast<size_t>(id)];
  const auto count = authored->castleFloors.size();
  // Sized before the floors take pointers into the list. It only grows, so floors already saved
  // keep their records.
  if (state->floorStates.size() < count) state->floorStates.resize(count);
  for (size_t j = 0; j < count; ++j) {
    castleFloors.push_back(std::make_unique<CastleFloor>());
    castleFloors.back()->OnInit(this, static_cast<int>(j), &state->floorStates[j]);
  }
}

void CastleTower::OnFloorStateChanged(int, FloorState*) { myCastle->OnTowerStateChange(towerID, towerState); }

void CastleTower::OnSpawnCoin() { SpawnCoin(); }

void CastleTower::SpawnCoin() {
  CastleManager& m = myCastle->manager;
  m.Feedback("fly_coin:roof");
  m.FlyCoin({authored->castleRoof.spawnCoinPosition, {}, false, true, 0.25, 0.5, false});
  // Spawn 0.25 s, flight 0.5 s: the coin counts when it lands.
  DataManager* dm = m.host.data;
  // Captures the data manager and the castle manager, not the tower, so the coin is still paid if
  // another castle is shown meanwhile.
  m.clock.After(0.75, [dm, &m] {
    dm->ChangeCurrency(Currency::Coin, 1);
    m.Feedback("currency_ui");
  });
}

void Castle::OnInit(int id, CastleState* state) {
  castleID = id;
  castleState = state;
  // Has to be read before the list is resized below, which would make a new castle look like a
  // visited one.
  const bool fresh = state->towerStates.empty();
  const auto count = authored.castleTowers.size();
  // Sized in full first: the towers keep pointers into this list.
  if (state->towerStates.size() < count) state->towerStates.resize(count);
  for (size_t i = 0; i < count; ++i) {
    castleTowers.push_back(std::make_unique<CastleTower>());
    castleTowers.back()->OnInit(this, static_cast<int>(i), &state->towerStates[i]);
  }
  // Only at the first showing, and only once all floors exist. On later visits the record of his
  // place brings the builder back.
  if (fresh) manager.stickBlue->OnDropDown(firstFloor());
}

void Castle::OnTowerStateChange(int, TowerState*) { manager.OnCastleStateChanged(castleID, castleState); }

// Returns null for a reference outside the castle, which OnDropDown treats as no floor.
CastleFloor* Castle::Floor(const CastleFloorRef& ref) const {
  if (ref.tower < 0 || ref.tower >= static_cast<int>(castleTowers.size())) return nullptr;
  const auto& floors = castleTowers[static_cast<size_t>(ref.tower)]->castleFloors;
  if (ref.floor < 0 || ref.floor >= static_cast<int>(floors.size())) return nullptr;
  return floors[static_cast<size_t>(ref.floor)].get();
}

// The roof's position is the middle of its lower edge; it counts as one floor wide and 1.4 high.
bool Castle::RoofContains(int towerID, CastlePoint p) const {
  const CastleTowerTemplate& t = authored.castleTowers[static_cast<size_t>(towerID)];
  const CastlePoint base = t.castleRoof.position;
  return std::abs(p.x - base.x) <= authored.floorSize.x * 0.5f && p.y >= base.y && p.y <= base.y + 1.4f;
}

// ---------------------------------------------------------------- idle reward

void IdleReward::Show() {
  CastleManager& m = manager_;
  Data& d = m.data();
  DataManager& dm = m.dataManager();
  visible = true;
  isClick = false;
  extraAdsReward = false;
  // The gift period swaps which pair of collect buttons is shown, the normal or the extra one.
  const bool gift = dm.IsGiftCoinPeriod();
  collectNormal = collectAds = !gift;
  collectNormalExtra = collectAdsExtra = gift;
  totalCastleTMP = fmt::format("You have {} castle", d.currentCastleUnlockedID + 1);
  // A clock set back before the castle was left adds nothing (never a negative idle time).
  const double elapsed = std::floor(m.Now() - dm.closeCastleTimestamp);
  // Capped while still a double, so a huge gap between the two times cannot overflow the
  // conversion.
  const int64_t add = elapsed > 0 ? static_cast<int64_t>(std::min(elapsed, 1e9)) : 0;
  // Time not collected earlier is kept and added to, up to 360 seconds: 300 stored and 200 away
  // give 360, shown as 06:00. With three castles open that pays 1080.
  d.castleTotalIdleTime = static_cast<int>(std::clamp<int64_t>(int64_t{d.castleTotalIdleTime} + add, 0, 360));
  totalIdleTimeTMP = fmt::format("Idle Time: {:02}:{:02}", d.castleTotalIdleTime / 60, d.castleTotalIdleTime % 60);
  reward = d.castleTotalIdleTime * (d.currentCastleUnlockedID + 1);
  rewardTMP = std::to_string(reward);
  countSeconds_ = 0;
}

// Changes only what is shown; the coins are paid separately. The text gets its final value at
// once, and RewardShown supplies the numbers between.
void IdleReward::CountUp(int to, double seconds) {
  countFrom_ = reward;
  countTo_ = to;
  countStart_ = manager_.clock.now();
  countSeconds_ = seconds;
  rewardTMP = std::to_string(to);
}

std::string IdleReward::RewardShown() const {
  if (countSeconds_ <= 0) return rewardTMP;
  // Counting from 100 to 200 in 0.7 s shows 150 after 0.35 s.
  const double k = std::clamp((manager_.clock.now() - countStart_) / countSeconds_, 0.0, 1.0);
  return std::to_string(countFrom_ + static_cast<int>(std::lround((countTo_ - countFrom_) * k)));
}

void IdleReward::Pay(int amount, bool fixed) {
  CastleManager& m = manager_;
  m.Feedback("block_input:off");
  if (fixed)
    m.dataManager().ChangeCurrencyFixed(Currency::Coin, amount);
  else
    m.dataManager().ChangeCurrency(Currency::Coin, amount);
  m.Feedback("block_input:off");
  // Locks out further claims until the next Show, and the idle time starts again from 0.
  isClick = true;
  m.data().castleTotalIdleTime = 0;
}

void IdleReward::CloseSoon(double delay) {
  CastleManager& m = manager_;
  // Even a delay of 0 goes through the clock, so after a button press the window closes at the
  // next Update. Until then it still blocks picking up characters.
  m.clock.After(delay, [this, &m] {
    visible = false;
    m.Feedback("currency_ui");
    m.Feedback("sound:reward");
  });
}

void IdleReward::ButtonCollectIdleReward() {
  if (isClick) return;
  manager_.Feedback("vibrate");
  Pay(reward, false);
  CloseSoon(0);
}

// Pays only when the advertisement reports success. Without a service, or if it fails, the window
// stays open and the plain collect button still works.
void IdleReward::ClaimWithAd(std::function<void()> pay) {
  if (isClick) return;
  CastleManager& m = manager_;
  m.Feedback("sound:click");
  m.Feedback("vibrate");
  m.data().rewardAdsButtonName = "castle_idle_claim";
  if (!m.host.rewardedAd) return;
  std::weak_ptr<bool> alive = alive_;
  m.host.rewardedAd(
      "castle",
      [this, alive, pay = std::move(pay)] {
        // isClick is tested again because the player may have collected without the advertisement
        // while waiting for it.
        if (alive.expired() || isClick) return;
        pay();
      },
      nullptr);
}

void IdleReward::ButtonCollectIdleRewardX2() {
  ClaimWithAd([this] {
    // Pays three times the reward shown: 360 becomes 1080.
    Pay(reward * 3, false);
    CloseSoon(0);
  });
}

void IdleReward::ButtonCollectIdleRewardExtra() {
  if (isClick) return;
  manager_.Feedback("vibrate");
  Pay(reward * 2, true);
  CountUp(reward * 2, 0.7);
  // Stays open 0.3 s after the count has finished, so the final number can be read.
  CloseSoon(0.7 + 0.3);
}

void IdleReward::ButtonCollectIdleRewardX2Extra() {
  ClaimWithAd([this] {
    extraAdsReward = true;
    Pay(reward * 6, true);
    CountUp(reward * 6, 1.0);
    CloseSoon(1.0 + 0.3);
  });
}

// ---------------------------------------------------------------- manager

CastleManager::CastleManager(const std::vector<CastleTemplate>& templates, CastleHost h, uint64_t seed)
    : host(std::move(h)), random(seed), templates_(templates) {
  // Created once and kept through castle changes, while black characters and girls are rebuilt for
  // each castle shown.
  stickBlue = std::make_unique<CharacterBase>(*this, CharacterKind::Blue, kBlueHome);
}

CastleManager::~CastleManager() = default;

// Needs host.data and its saved data to be present; neither is tested here.
Data& CastleManager::data() const { return *host.data->dataSaved; }

void CastleManager::Feedback(const std::string& what) const {
  if (host.feedback) host.feedback(what);
}

void CastleManager::FlyCoin(const CoinFlight& f) const {
  if (host.flyCoin) host.flyCoin(f);
}

bool CastleManager::IsTutorial() const { return data().isShowCastleTutorial; }

double CastleManager::Now() const { return host.now ? host.now() : Clock::NowSeconds(); }

CharacterBase* CastleManager::NewCharacter(CharacterKind kind, CastlePoint at) {
  auto& list = kind == CharacterKind::Girl ? stickGirls : stickBlacks;
  // Held by pointer, so addresses already handed to places stay valid as the list grows.
  list.push_back(std::make_unique<CharacterBase>(*this, kind, at));
  return list.back().get();
}

CastleFloorUnlockButton* CastleManager::SpawnUnlockButton() {
  unlockButtons.push_back(std::make_unique<CastleFloorUnlockButton>(*this));
  return unlockButtons.back().get();
}

void CastleManager::Start() {
  Data& d = data();
  // The form's start first: its title names the newest open castle, which is the one shown.
  currentCastleTMP = fmt::format("Castle {}", d.currentCastleUnlockedID + 1);
  if (!d.isShowCastleTutorial) idleReward.Show();

  // Remembers how this visit began. The saved flag is cleared when the tutorial ends, but this one
  // keeps interstitials away for the rest of the visit.
  isFirstPlay = d.isShowCastleTutorial;
  while (d.listCastleState.size() < templates_.size()) d.listCastleState.emplace_back();
  currentCastleID = std::clamp(d.currentCastleUnlockedID, 0, castleCount() - 1);
  ShowCastle(currentCastleID);
  // Catches a save whose newest castle was already complete, for example when a further template
  // has been added since.
  CheckUnlockNextCastle();
  UpdateArrow();
  // Runs after ShowCastle, which starts the characters already listed; the ones added here are
  // started by InitStick itself, so none is started twice.
  InitStick();
  if (d.isShowCastleTutorial) StartTutorial(d.castleTutorialIndex == 0 ? 1 : d.castleTutorialIndex);
  inter_ = clock.After(kInterstitialPeriod, [this] { PlayInterTick(); });
}

void CastleManager::ShowCastle(int id) {
  currentCastle = std::make_unique<Castle>(*this, templates_[static_cast<size_t>(id)]);
  currentCastle->OnInit(id, &data().listCastleState[static_cast<size_t>(id)]);
  // Started after all floors are built, so restored characters already know their floor and dance.
  for (auto& c : stickBlacks) c->Start();
  for (auto& c : stickGirls) c->Start();
}

void CastleManager::Update(double dt) {
  // The clock goes first: moves that end in this frame are finished exactly at their target, and
  // only those still running are interpolated below.
  clock.Advance(dt);
  const double t = clock.now();
  auto move = [t](CharacterBase& c) {
    if (!c.moving_ || c.moveSeconds_ <= 0) return;
    const float k = static_cast<float>(std::clamp((t - c.moveStart_) / c.moveSeconds_, 0.0, 1.0));
    c.position = {c.moveFrom_.x + (c.moveTo_.x - c.moveFrom_.x) * k, c.moveFrom_.y + (c.moveTo_.y - c.moveFrom_.y) * k};
  };
  // Only black characters walk by themselves, since Leave is what starts a move.
  for (auto& c : stickBlacks) move(*c);
  for (auto& b : unlockButtons) b->Refresh();
}

void CastleManager::OnCastleStateChanged(int id, CastleState*) {
  // Only the newest open castle can open another one; changes in older castles are ignored.
  if (id == data().currentCastleUnlockedID) CheckUnlockNextCastle();
}

void CastleManager::CheckUnlockNextCastle() {
  Data& d = data();
  // The last castle has no successor, and going past it would leave the template list.
  if (d.currentCastleUnlockedID >= castleCount() - 1) return;
  if (d.currentCastleUnlockedID < 0 || d.currentCastleUnlockedID >= static_cast<int>(d.listCastleState.size())) return;
  const CastleState& s = d.listCastleState[static_cast<size_t>(d.currentCastleUnlockedID)];
  // A castle never shown has no records yet, so nothing proves it complete.
  if (s.towerStates.empty()) return;
  for (const TowerState& t : s.towerStates) {
    if (t.floorStates.empty()) return;
    for (const FloorState& f : t.floorStates)
      if (!f.isUnlocked) return;
  }
  spdlog::info("Unlock next castle");
  // Opens one castle at a time. Its own records stay empty until it is shown, which stops the next
  // check.
  ++d.currentCastleUnlockedID;
  OnUnlockNextCastle();
}

void CastleManager::OnUnlockNextCastle() {
  objNewCastleNotification = true;
  nextCastleButtonPulsing = true;
  UpdateArrow();
}

void CastleManager::UpdateArrow() {
  objButtonNext = currentCastleID < data().currentCastleUnlockedID;
  objButtonPrev = currentCastleID > 0;
}

void CastleManager::ResetOldCastle() {
  // Tasks are cancelled before the lists are cleared, since they hold bare pointers to these
  // characters; the buttons below follow the same order.
  for (auto& c : stickBlacks) c->CancelAll();
  for (auto& c : stickGirls) c->CancelAll();
  stickBlacks.clear();
  stickGirls.clear();
  for (auto& b : unlockButtons) b->Destroy();
  unlockButtons.clear();
  if (isDragging) isDragging = false;
  currentCharacter = nullptr;
  prevFloor = nullptr;
  if (currentCastle) {
    currentCastle->active = false;
    // Kept, not destroyed. Coming back builds a new Castle from the same saved record instead of
    // showing this one again.
    hiddenCastles_.push_back(std::move(currentCastle));
  }
  // The builder outlives the castle, so his links are cut by hand. His place stays filled in the
  // save and takes him back when that castle is shown.
  stickBlue->CancelAll();
  stickBlue->position = kBlueHome;
  stickBlue->currentFloor = nullptr;
  stickBlue->currentPlace = nullptr;
}

void CastleManager::NextCastle() {
  // Stops at the newest open castle and at the end of the templates. The reset must come before
  // the id changes and the new castle is built, as building adds to the lists the reset clears.
  if (currentCastleID >= data().currentCastleUnlockedID || currentCastleID + 1 >= castleCount()) return;
  ResetOldCastle();
  ++currentCastleID;
  ShowCastle(currentCastleID);
  InitStick();
}

void CastleManager::PrevCastle() {
  if (currentCastleID <= 0) return;
  ResetOldCastle();
  --currentCastleID;
  ShowCastle(currentCastleID);
  InitStick();
}

void CastleManager::InitStick() {
  Data& d = data();
  const CastleTemplate& t = templates_[static_cast<size_t>(currentCastleID)];
  auto start = [](CharacterBase* c) { c->Start(); };
  if (d.isShowCastleTutorial) {
    // The tutorial uses exactly one black character and one girl, both at spot 2, so the spot
    // lists need at least three entries.
    start(NewCharacter(CharacterKind::Black, t.spawnBlackPositions[2]));
    start(NewCharacter(CharacterKind::Girl, t.spawnGirlPositions[2]));
    return;
  }
  for (int i = 0; i < kSpawnSpots; ++i)
    if (random.Range(0, 2) == 0)
      start(NewCharacter(CharacterKind::Black, t.spawnBlackPositions[static_cast<size_t>(i)]));
  // Girls owned but not dancing wait on the free spots: 7 owned and 3 dancing leave 4, limited to
  // kSpawnSpots. A result of 0 or less adds none.
  const int n = d.castleGirlCount - d.castleGirlDancingCount;
  for (int i = 0; i < std::min(n, kSpawnSpots); ++i)
    start(NewCharacter(CharacterKind::Girl, t.spawnGirlPositions[static_cast<size_t>(i)]));
}

void CastleManager::StartTutorial(int i) {
  Data& d = data();
  // The same step again, as after a drop that missed: only the hint hidden by the pick-up is shown
  // again.
  if (i == d.castleTutorialIndex && tutorialHintExists) {
    tutorialHintPlaying = true;  // its loop shows the step's overlay again
    if (i >= 1 && i <= 3) tutorialOverlay = i - 1;
    return;
  }
  if (i < 1 || i > 3) {
    spdlog::error("Tutorial index does not exists");
    d.castleTutorialIndex = i;
    tutorialOverlay = -1;
    return;
  }
  tutorialHintExists = true;
  tutorialHintPlaying = true;
  // Overlays count from 0, so step 2 shows overlay 1; -1 shows none.
  tutorialOverlay = i - 1;
  d.castleTutorialIndex = i;
}

// Finds the first of builder, girl and black character not yet on the tutorial floor and goes to
// that step. When all three stand there the tutorial ends for good, as the flag is in the saved
// data.
void CastleManager::AfterTutorialDrop() {
  Data& d = data();
  CastleFloor* target = currentCastle ? currentCastle->GetFloorTutorial() : nullptr;
  auto on = [target](const CharacterBase* c) { return c && c->currentFloor == target; };
  if (!on(stickBlue.get()))
    StartTutorial(1);
  else if (stickGirls.empty() || !on(stickGirls.front().get()))
    StartTutorial(2);
  else if (stickBlacks.empty() || !on(stickBlacks.front().get()))
    StartTutorial(3);
  else {
    d.isShowCastleTutorial = false;
    tutorialHintPlaying = false;
    tutorialHintExists = false;
    tutorialOverlay = -1;
  }
}

void CastleManager::StopAllSpawnCoinRoutine() {
  for (auto& c : stickBlacks) c->StopSpawnCoinRoutine();
}

// A null result has two meanings, told apart by hitSomething: true over a roof, false over empty
// air. Floors are searched first and bottom up, so on a shared edge the lower floor wins, and a
// floor wins over its roof.
CastleFloor* CastleManager::FloorAt(CastlePoint p, bool* hitSomething) const {
  if (hitSomething) *hitSomething = false;
  if (!currentCastle) return nullptr;
  for (auto& tower : currentCastle->castleTowers)
    for (auto& floor : tower->castleFloors)
      if (floor->Contains(p)) {
        if (hitSomething) *hitSomething = true;
        return floor.get();
      }
  for (size_t i = 0; i < currentCastle->castleTowers.size(); ++i)
    if (currentCastle->RoofContains(static_cast<int>(i), p)) {
      if (hitSomething) *hitSomething = true;
      return nullptr;
    }
  return nullptr;
}

void CastleManager::PointerDown(CastlePoint p) {
  if (isDragging || idleReward.visible) return;
  CharacterBase* hit = nullptr;
  // The character drawn in front wins: girls over blacks over the builder.
  for (auto it = stickGirls.rbegin(); !hit && it != stickGirls.rend(); ++it)
    if ((*it)->Hit(p)) hit = it->get();
  for (auto it = stickBlacks.rbegin(); !hit && it != stickBlacks.rend(); ++it)
    if ((*it)->Hit(p)) hit = it->get();
  if (!hit && stickBlue->Hit(p)) hit = stickBlue.get();
  if (!hit) return;
  isDragging = true;
  currentCharacter = hit;
  hit->OnPickUp();
  if (IsTutorial()) {
    tutorialHintPlaying = false;
    tutorialOverlay = -1;
  }
}

void CastleManager::PointerHeld(CastlePoint p) {
  if (!isDragging || !currentCharacter) return;
  // The character hangs kDragOffset below the pointer, while floors are looked up at the pointer
  // itself.
  currentCharacter->position = {p.x, p.y - kDragOffset};
  if (currentCharacter == stickBlue.get()) CheckFillBuildButton(p, false);
}

void CastleManager::PointerUp(CastlePoint p) {
  if (!isDragging || !currentCharacter) return;
  currentCharacter->position = {p.x, p.y - kDragOffset};
  if (currentCharacter == stickBlue.get()) CheckFillBuildButton(p, true);
  isDragging = false;
  CastleFloor* floor = FloorAt(p, nullptr);
  // During the tutorial other floors count as a miss, and the character returns to where it was
  // picked up.
  if (IsTutorial() && floor != currentCastle->GetFloorTutorial()) floor = nullptr;
  CharacterBase* c = currentCharacter;
  c->OnDropDown(floor);
  if (IsTutorial()) AfterTutorialDrop();
}

void CastleManager::CheckFillBuildButton(CastlePoint p, bool released) {
  if (released) {
    if (prevFloor) prevFloor->StopFillBuildButton();
    return;
  }
  bool hitSomething = false;
  CastleFloor* floor = FloorAt(p, &hitSomething);
  if (!hitSomething) return;  // a floor being built keeps being built
  if (IsTutorial() && floor != currentCastle->GetFloorTutorial()) return;
  // Over a roof: this stops the building, unlike empty air, which lets it go on.
  if (!floor) {
    if (prevFloor) prevFloor->StopFillBuildButton();
    prevFloor = nullptr;
    return;
  }
  // Called on every pointer move, so staying on one floor must not start its fill again.
  if (floor == prevFloor) return;
  floor->StartFillBuildButton();
  if (prevFloor) prevFloor->StopFillBuildButton();
  prevFloor = floor;
}

void CastleManager::PlayInterTick() {
  inter_ = 0;
  if (isFirstPlay) {
    inter_ = clock.After(kInterstitialPeriod, [this] { PlayInterTick(); });
    return;
  }
  PlayInterWhenIdle();
}

void CastleManager::PlayInterWhenIdle() {
  inter_ = 0;
  if (isDragging) {
    // Never interrupts a drag: looks again every half second until the character is released.
    inter_ = clock.After(0.5, [this] { PlayInterWhenIdle(); });
    return;
  }
  OfferInterstitial();
  // The next period runs from the offer, not from the moment the interstitial is closed.
  inter_ = clock.After(kInterstitialPeriod, [this] { PlayInterTick(); });
}

void CastleManager::OfferInterstitial() {
  auto done = [this] {
    if (isDragging && currentCharacter) currentCharacter->OnDropDown(currentCharacter->currentFloor);
  };
  if (host.interstitial)
    host.interstitial("castle", done);
  else
    done();
}

void CastleManager::ButtonNextCastle() {
  Feedback("sound:reward");
  Feedback("vibrate");
  objNewCastleNotification = false;
  NextCastle();
  // Read after the change; if NextCastle refused, the id and the title stay the same.
  currentCastleTMP = fmt::format("Castle {}", currentCastleID + 1);
  UpdateArrow();
}

void CastleManager::ButtonPrevCastle() {
  Feedback("sound:click");
  Feedback("vibrate");
  PrevCastle();
  currentCastleTMP = fmt::format("Castle {}", currentCastleID + 1);
  UpdateArrow();
}

SceneId CastleManager::ButtonBack() {
  Feedback("sound:click_popup");
  Feedback("vibrate");
  StopAllSpawnCoinRoutine();
  // The idle reward counts from this time at the next visit, taking over from the coin timers
  // stopped above.
  dataManager().closeCastleTimestamp = Now();
  clock.Cancel(inter_);
  // Only these two scenes are returned to; any other last scene leads to Home.
  switch (data().lastScene) {
    case SceneId::GameUI:
      return SceneId::GameUI;
    case SceneId::Challenge:
      return SceneId::Challenge;
    default:
      return SceneId::Home;
  }
}

}  // namespace tb
