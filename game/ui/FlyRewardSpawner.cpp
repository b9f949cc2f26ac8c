/*
 * Flies pooled currency icons across the canvas and runs callbacks as they land. The launching
 * methods top up the pool, take an icon, place it and hand it to Launch, which records a flight
 * and starts its tween; Arrive returns the icon to the pool and fires the callback. Tweens refer
 * to a flight by its index in flights_, with iconCurrency_ running parallel to it, so both lists
 * are cleared only once every flight is done. AttachRewardSpawner creates the spawner and connects
 * it to ActorServices, which speaks in world positions.
 */
#include "game/ui/FlyRewardSpawner.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTweens.h"
#include "game/actors/ActorServices.h"
#include "game/foundation/SoundManager.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/UIManager.h"

namespace tb {

namespace {

const char* const kIconSprite[FlyRewardSpawner::kCurrencies] = {"coin", "diamond", "heart"};

// Converts the enum to a pool index; a value outside the table falls back to 0, the coin.
size_t Index(Currency c) {
  const int i = static_cast<int>(c);
  return i >= 0 && i < FlyRewardSpawner::kCurrencies ? static_cast<size_t>(i) : 0;
}

void Place(FlyReward* icon, Vec3 p) {
  if (RectTransform* rt = GetRect(icon->node())) rt->anchoredPosition = {p.x, p.y};
}

// The battle camera with its viewport set: headless runs set it only on the frames they draw.
bool Camera(Camera2D& out) {
  Scene* s = SceneManager::active();
  if (!s) return false;
  // Copied by value, so the viewport and height set below do not alter the render world's own
  // camera.
  out = s->Service<RenderWorld>().camera;
  out.SetViewport(Screen::width(), Screen::height());
  out.SetTargetHeight(Screen::height());
  return true;
}

}  // namespace

void FlyReward::Appear() {
  node()->SetActive(true);
  if (rewardSoundSrc && SoundManager::Exists()) PlayEffect(rewardSoundSrc.get(), SoundManager::instance->rewardSound);
}

void FlyRewardSpawner::Awake() {
  if (!myTransform) myTransform = Ref<Node>(node());
  listQueueFlyReward.assign(kCurrencies, {});
}

void FlyRewardSpawner::OnDestroy() {
  // A load that did not come through the screen manager: still credit what was in the air.
  for (Flight& f : flights_)
    if (!f.done && f.onArrive) {
      // Marked done and moved out before the call, so the same credit cannot be given twice.
      f.done = true;
      Callback fn = std::move(f.onArrive);
      fn();
    }
}

size_t FlyRewardSpawner::PoolSize(Currency currency) const {
  const size_t i = Index(currency);
  // The pools do not exist until Awake or the first top-up, hence the bounds check.
  return i < listQueueFlyReward.size() ? listQueueFlyReward[i].size() : 0;
}

void FlyRewardSpawner::AddToQueueIfNeeded(Currency currency, int count) {
  const size_t i = Index(currency);
  if (listQueueFlyReward.size() < kCurrencies) listQueueFlyReward.resize(kCurrencies);
  auto& pool = listQueueFlyReward[i];
  if (static_cast<int>(pool.size()) > count) return;
  // Only the shortfall is built: with 3 icons pooled and 5 wanted, 2 are made. They start inactive
  // and stay hidden until Appear.
  const int make = count - static_cast<int>(pool.size());
  for (int k = 0; k < make; ++k) {
    Node* n = CreateUiNode(std::string("Fly") + kIconSprite[i], myTransform ? myTransform.get() : node());
    GetRect(n)->sizeDelta = {96, 96};
    auto* img = n->AddComponent<Image>();
    img->spriteName = kIconSprite[i];
    img->raycastTarget = false;
    auto* fr = n->AddComponent<tb::FlyReward>();
    fr->rewardSoundSrc = Ref<AudioSource>(n->AddComponent<AudioSource>());
    n->SetActive(false);
    pool.emplace_back(fr);
  }
}

Ref<tb::FlyReward> FlyRewardSpawner::Take(Currency currency) {
  auto& pool = listQueueFlyReward[Index(currency)];
  while (!pool.empty() && !pool.front()) pool.pop_front();
  // Empty Refs at the front have been discarded by now. An exhausted pool gives an empty Ref,
  // which callers must test.
  if (pool.empty()) return {};
  Ref<tb::FlyReward> icon = pool.front();
  pool.pop_front();
  // Undoes any scale left from an earlier flight; FlyRewardSingleScale sets its own size after
  // this.
  icon->node()->SetLocalScale({1, 1, 1});
  iconCurrency_.resize(std::max<size_t>(iconCurrency_.size(), flights_.size() + 1));
  return icon;
}

// The icon must already stand at its origin, because only the destination is used here. The
// returned id lets the caller attach further tweens to the same flight, so that CompleteFlights
// can stop them as well.
size_t FlyRewardSpawner::Launch(Currency currency, Ref<tb::FlyReward> icon, Vec3 origin, Vec3 des, tween::Ease ease,
                                float wait, float flyTime, Callback onArrive) {
  const size_t id = flights_.size();
  flights_.push_back({icon, std::move(onArrive), {}, false});
  iconCurrency_.resize(flights_.size());
  iconCurrency_[id] = currency;
  (void)origin;
  Ref<FlyRewardSpawner> self(this);
  if (RectTransform* rt = icon ? GetRect(icon->node()) : nullptr) {
    tween::Tween move =
        tween::AnchorPosTo(rt, {des.x, des.y}, flyTime).SetEase(ease).SetDelay(wait).OnComplete([self, id] {
          if (self) self->Arrive(id);
        });
    flights_[id].tweens.push_back(move);
  } else {
    // With no icon to move, a plain timer of the same total length still delivers the callback: a
    // wait of 0.5 and a flight of 0.5 arrive after 1 second.
    flights_[id].tweens.push_back(tween::DelayedCall(wait + flyTime, [self, id] {
                                    if (self) self->Arrive(id);
                                  }).SetLink(this));
  }
  return id;
}

void FlyRewardSpawner::Arrive(size_t id) {
  // A flight lands once; a repeated call for a finished id does nothing.
  if (id >= flights_.size() || flights_[id].done) return;
  Flight& f = flights_[id];
  f.done = true;
  if (tb::FlyReward* icon = f.icon.get()) {
    icon->node()->SetActive(false);
    icon->node()->SetLocalScale({1, 1, 1});
    listQueueFlyReward[Index(iconCurrency_[id])].push_back(f.icon);
  }
  // Moved out of the flight because the clear below destroys f. It runs last, when the lists are
  // consistent again, since the callback may launch new flights.
  Callback fn = std::move(f.onArrive);
  bool all = true;
  // Finished entries stay in place while others are in the air, as erasing one would shift the ids
  // held by running tweens.
  for (const Flight& g : flights_) all = all && g.done;
  if (all) {
    flights_.clear();
    iconCurrency_.clear();
  }
  if (fn) fn();
}

// Lands everything at once, for instance before the canvas goes away. The tweens are killed first
// so that they cannot move or show an icon already back in the pool. Arrive may empty the list, so
// the loop uses an index and stops when nothing is left.
void FlyRewardSpawner::CompleteFlights() {
  for (size_t i = 0; i < flights_.size(); ++i) {
    if (flights_[i].done) continue;
    for (tween::Tween& t : flights_[i].tweens)
      if (t) t.Kill();
    Arrive(i);
    if (flights_.empty()) break;
  }
}

void FlyRewardSpawner::FlyRewardSingle(Currency currency, Vec3 origin, Vec3 des, float spawnTime, float flyTime,
                                       Callback action) {
  FlyRewardSingle(currency, origin, des, tween::Ease::InExpo, spawnTime, flyTime, std::move(action));
}

void FlyRewardSpawner::FlyRewardSingle(Currency currency, Vec3 origin, Vec3 des, tween::Ease ease, float spawnTime,
                                       float flyTime, Callback action) {
  AddToQueueIfNeeded(currency, 1);
  Ref<tb::FlyReward> icon = Take(currency);
  if (!icon) return;
  // The icon is placed and shown at once, then waits spawnTime at its origin before it moves.
  Place(icon.get(), origin);
  icon->Appear();
  Launch(currency, icon, origin, des, ease, std::max(0.0f, spawnTime), flyTime, std::move(action));
}

void FlyRewardSpawner::FlyRewardSingleScale(Currency currency, Vec3 origin, Vec3 des, Vec3 coinSize, float spawnTime,
                                            float flyTime, Callback action) {
  AddToQueueIfNeeded(currency, 1);
  Ref<tb::FlyReward> icon = Take(currency);
  if (!icon) return;
  Node* n = icon->node();
  n->SetLocalScale(coinSize);
  Place(icon.get(), origin);
  icon->Appear();
  const size_t id =
      Launch(currency, icon, origin, des, tween::Ease::InExpo, std::max(0.0f, spawnTime), flyTime, std::move(action));
  // Runs for the wait and the flight together, so the icon reaches its normal size as it lands.
  flights_[id].tweens.push_back(tween::Scale(n, 1.0f, spawnTime + flyTime).SetLink(n));
}

void FlyRewardSpawner::FlyReward(Currency currency, int count, Vec3 origin, Vec3 des, float spawnTime, float flyTime,
                                 Callback preAction, Callback postAction) {
  if (count <= 0) return;
  AddToQueueIfNeeded(currency, count);
  spawnTime = std::max(0.0f, spawnTime);
  flyTime = std::max(0.0f, flyTime);
  Ref<FlyRewardSpawner> self(this);
  for (int k = 0; k < count; ++k) {
    Ref<tb::FlyReward> icon = Take(currency);
    if (!icon) return;
    // Successive icons go to successive quadrants, which spreads the burst evenly around the
    // origin.
    const Vec2 off = RandomPositionInsideAnnulus(20, 40, k % 4);
    const Vec3 at{origin.x + off.x, origin.y + off.y, origin.z};
    Place(icon.get(), at);
    Callback arrive;
    if (k == 0)
      arrive = preAction;
    else if (k == count - 1)
      arrive = postAction;
    // Icons wait until the whole burst has appeared, then leave one after another. With count 5,
    // spawnTime 0.1 and flyTime 0.5, the first leaves at 0.5 and lands at 1.0, just as the second
    // leaves; the fifth leaves at 2.5 and lands at 3.0.
    const size_t id =
        Launch(currency, icon, at, des, tween::Ease::InExpo,
               static_cast<float>(count) * spawnTime + static_cast<float>(k) * flyTime, flyTime, std::move(arrive));
    // Without a spawn interval the first icon shows in this call; the others go through timers, k
    // * spawnTime apart.
    if (k == 0 && spawnTime <= 0) {
      icon->Appear();
    } else {
      flights_[id].tweens.push_back(tween::DelayedCall(static_cast<float>(k) * spawnTime, [icon] {
                                      if (icon) icon->Appear();
                                    }).SetLink(this));
    }
  }
}

Vec2 FlyRewardSpawner::RandomPositionInsideAnnulus(float inRadius, float outRadius, int quadrantIndex) {
  Vec2 v{0, 0};
  // Squared length against the inner radius itself: the hole is sqrt(inRadius) across.
  while (v.x * v.x + v.y * v.y < inRadius) {
    Vec2 p;
    // Draws points in the square until one falls in the unit circle, which gives an even spread
    // over the disc.
    do {
      p = {random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
    } while (p.x * p.x + p.y * p.y > 1);
    v = {p.x * outRadius, p.y * outRadius};
  }
  // The double modulo keeps negative indexes in range: -1 becomes 3. Taking absolute values first
  // leaves the choice of side to the quadrant entry alone.
  const Vec2 q = quadrant[((quadrantIndex % 4) + 4) % 4];
  return {std::fabs(v.x) * q.x, std::fabs(v.y) * q.y};
}

FlyRewardSpawner* AttachRewardSpawner(UIManager* m) {
  if (!m || !m->canvasForm) return nullptr;
  Node* n = CreateUiNode("FlyRewardSpawner", m->canvasForm->node());
  GetRect(n)->Stretch();
  auto* spawner = n->AddComponent<FlyRewardSpawner>();
  m->rewardSpawner = Ref<Component>(spawner);
  Ref<FlyRewardSpawner> ref(spawner);
  Ref<Canvas> canvas(m->canvasForm.get());
  // The service outlives any one screen, so it holds Refs and tests them on each call. When the
  // flight cannot be shown, arrived still runs at once, so the reward is not lost with the
  // picture.
  ActorServices::flyReward = [ref, canvas](Currency currency, Vec3 origin, Vec3 des, Vec3 size, float spawnTime,
                                           float flyTime, std::function<void()> arrived) {
    Camera2D cam;
    if (!ref || !canvas || !Camera(cam)) {
      if (arrived) arrived();
      return;
    }
    // World positions become canvas positions by way of the screen, as the icons live on the
    // canvas.
    auto toCanvas = [&](Vec3 w) {
      const Vec3 s = cam.WorldToScreenPoint(w);
      const Vec2 c = canvas->ScreenToCanvas({s.x, s.y});
      return Vec3{c.x, c.y, 0};
    };
    ref->FlyRewardSingleScale(currency, toCanvas(origin), toCanvas(des), size, spawnTime, flyTime, std::move(arrived));
  };
  Ref<UIManager> manager(m);
  ActorServices::currencyIconPosition = [manager, canvas](Currency currency) {
    Camera2D cam;
    if (!manager || !canvas || !Camera(cam)) return Vec3{};
    // Every currency except Diamond resolves to the coin counter. A counter without an icon offers
    // its own node as the target.
    CurrencyUI* counter = currency == Currency::Diamond ? manager->diamondUI.get() : manager->coinUI.get();
    Node* icon = counter ? (counter->iconTransform ? counter->iconTransform.get() : counter->node()) : nullptr;
    if (!icon) return Vec3{};
    const Rect r = GetRect(icon)->CanvasRect();
    // The reverse path: the centre of the icon's rectangle goes from canvas to screen to world, so
    // the result can be passed back as a flight's destination.
    const Vec2 s = canvas->CanvasToScreen({(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2});
    return cam.ScreenPointToWorld({s.x, s.y, 0});
  };
  ActorServices::updateCurrencyUI = [manager](float duration) {
    if (manager) manager->UpdateCurrencyUI(duration);
  };
  return spawner;
}

}  // namespace tb
