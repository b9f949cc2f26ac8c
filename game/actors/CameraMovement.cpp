#include "game/actors/CameraMovement.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/BattleHost.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/DataManager.h"

namespace tb {

namespace {

constexpr float kFloorWidth = 1.45f;
constexpr float kNarrowSize = 6;     // a grid no wider than the view at this size cannot be zoomed
constexpr float kRowMargin = 0.25f;  // room kept beside the hero's row in the play framing

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Spherical interpolation of two points seen as vectors from the origin: the
// direction turns by a share of the angle between them and the length is
// interpolated linearly.
Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  const float la = a.Length(), lb = b.Length();
  if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
  const Vec3 ua = a / la, ub = b / lb;
  const float cosAngle = std::clamp(Dot(ua, ub), -1.0f, 1.0f);
  Vec3 ortho = ub - ua * cosAngle;
  const float orthoLength = ortho.Length();
  if (orthoLength < 1e-6f) return Lerp(a, b, t);  // same or opposite directions
  ortho = ortho / orthoLength;
  const float angle = std::acos(cosAngle) * t;
  return (ua * std::cos(angle) + ortho * std::sin(angle)) * Lerp(la, lb, t);
}

// The slerp bends the path through depth as well; a follow held at the bounds
// would otherwise drift the camera's z a little every frame.
Vec3 AtCamDepth(Vec3 p) { return {p.x, p.y, CameraMovement::kCamZ}; }

// Equal up to float rounding of values around the view's width.
bool NearlyEqual(float a, float b) {
  return std::fabs(a - b) <= std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-5f);
}

const Data* SavedRecord(const ChallengeLevelManager* builder) {
  if (!builder || !builder->dataManager || !builder->dataManager->dataSaved) return nullptr;
  return &*builder->dataManager->dataSaved;
}

}  // namespace

void CameraMovement::Awake() {
  SingletonBehaviour::Awake();
  followSpeed = 2;
  isFollowTarget = true;
  // The scene-start values are set here rather than in Start: the battle core may
  // compute the bounds (and lock control) from a Start that runs before ours.
  minZoom = 5;
  maxZoom = 8;
  isFollowTarget = false;
  isStart = false;
  startControlCam = true;
  canZoom = true;
  isFollowPlayerNoClamp = false;
  if (node()) cam = node()->GetComponent<OrthoCamera>();
}

void CameraMovement::Start() {
  if (!cam) cam = OrthoCamera::Main();
  if (!cam) spdlog::warn("CameraMovement: no \"{}\" in the scene", OrthoCamera::MainName);
}

OrthoCamera* CameraMovement::Cam() {
  if (!cam) cam = OrthoCamera::Main();
  return cam.get();
}

float CameraMovement::orthographicSize() const { return cam ? cam->orthographicSize : 0.0f; }

void CameraMovement::SetOrthographicSize(float size) {
  if (OrthoCamera* c = Cam()) c->orthographicSize = size;
}

Vec3 CameraMovement::position() const { return cam ? cam->node()->position() : Vec3{}; }

void CameraMovement::SetPosition(Vec3 p) {
  if (OrthoCamera* c = Cam()) c->node()->SetPosition(p);
}

float CameraMovement::aspect() const {
  if (cam) return cam->aspect();
  return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

void CameraMovement::LateUpdate() {
  OrthoCamera* c = Cam();
  if (!c) return;
  bool controlling = false;
  if (isStart) {
    if (isFollowTarget) {
      if (ChallengePlayer::Exists()) FollowPlayer();
    } else if (startControlCam) {
      controlling = true;
      // A finger already held when control arrives drags from where it is now.
      if (!wasControlling_) touchStart = GetWorldPosition(0);
      GetTouch();
      if (canZoom) {
        ZoomCamera();
      } else {
        // A wheel turn is answered; a pinch is left alone, its fingers may go on dragging.
        const float wheel = Input::mouseScrollDelta().y;
        if (wheel != 0) ZoomRefused(wheel);
      }
      DragTouch();
    }
  }
  wasControlling_ = controlling;
  c->SyncRenderCamera();
}

// ---- Bounds ----

CamLimit CameraMovement::CamLimitOf(const ChallengeLevelScriptable& level, float aspect) {
  CamLimit lim;
  lim.minY = -6;
  float n = static_cast<float>(level.yNumFloor);
  if (level.challengeType == ChallengeType::KILL_GIANT_BOSS) n += 0.5f * static_cast<float>(level.xNumFloor);
  lim.maxY = std::max(6.0f, kFloorWidth * n + 3.5f);
  const float narrow = kNarrowSize * aspect;
  const float w = std::max(kFloorWidth * (0.5f * static_cast<float>(level.xNumFloor) + 1), narrow);
  lim.minX = -w;
  lim.maxX = w;
  lim.canZoom = !NearlyEqual(-w, -narrow);
  return lim;
}

void CameraMovement::SetUpCamLimit(const ChallengeLevelScriptable& level) {
  const CamLimit lim = CamLimitOf(level, aspect());
  minX = lim.minX;
  maxX = lim.maxX;
  minY = lim.minY;
  maxY = lim.maxY;
  if (!lim.canZoom) canZoom = false;
}

void CameraMovement::NewSetUpCamLimit() {
  const ChallengeLevelManager* builder = ChallengeLevelManager::Exists() ? ChallengeLevelManager::instance : nullptr;
  const Data* data = SavedRecord(builder);
  if (!data) {
    spdlog::error("CameraMovement: no level list or save record for the camera bounds");
    return;
  }
  const int count = static_cast<int>(builder->challengeLevels.size());
  const int index = data->level < count ? data->level : data->realLevel;
  if (index >= 0 && index < count)
    SetUpCamLimit(builder->challengeLevels[static_cast<size_t>(index)]);
  else
    spdlog::error("CameraMovement: level {} out of range ({} levels); bounds unchanged", index, count);
  if (data->level == 0) startControlCam = false;
}

void CameraMovement::NewSetUpCamLimitChallenge() {
  const ChallengeLevelManager* builder = ChallengeLevelManager::Exists() ? ChallengeLevelManager::instance : nullptr;
  const Data* data = SavedRecord(builder);
  if (!data) {
    spdlog::error("CameraMovement: no level list or save record for the camera bounds");
    return;
  }
  const int count = static_cast<int>(builder->challengeLevels.size());
  const int index = data->challengeLevel;
  if (index < 0 || index >= count) {
    spdlog::error("CameraMovement: challenge level {} out of range ({} levels); bounds unchanged", index, count);
    return;
  }
  SetUpCamLimit(builder->challengeLevels[static_cast<size_t>(index)]);
}

// ---- Clamping ----

float CameraMovement::BottomHudShare() {
  const BattleHost* host = RegisteredBattleHost();
  return host ? std::clamp(host->BottomHudShare(), 0.0f, 0.5f) : 0.0f;
}

float CameraMovement::TopHudShare() {
  const BattleHost* host = RegisteredBattleHost();
  return host ? std::clamp(host->TopHudShare(), 0.0f, 0.5f) : 0.0f;
}

std::optional<float> CameraMovement::TowerTop() {
  const ChallengeLevelManager* b = ChallengeLevelManager::Exists() ? ChallengeLevelManager::instance : nullptr;
  if (!b) return std::nullopt;
  std::optional<float> top;
  auto grow = [&top](float y) { top = std::max(top.value_or(y), y); };
  for (const auto& row : b->floors)
    for (const Ref<ChallengeFloor>& cell : row)
      if (cell) grow(cell->node()->position().y + b->floorDistance);
  if (!top) return std::nullopt;
  // What stands on the roof, from what it draws (labels and pointers stand above the rigs).
  if (Node* roof = b->floorAboveAll.get(); roof && roof->activeInHierarchy()) {
    auto box = [&grow](const Renderer2D& r, const Bounds2D& local) {
      const Mat4 m = r.DrawTransform();
      for (Vec2 corner : {local.min, local.max, Vec2{local.min.x, local.max.y}, Vec2{local.max.x, local.min.y}})
        grow(m.MultiplyPoint({corner, 0}).y);
    };
    for (SpriteRenderer* r : roof->GetComponentsInChildren<SpriteRenderer>())
      if (r->isActiveAndEnabled() && r->sprite && !r->sprite->empty()) box(*r, r->sprite->bounds());
    for (ShapeRenderer* r : roof->GetComponentsInChildren<ShapeRenderer>())
      if (r->isActiveAndEnabled() && !r->shape.empty()) box(*r, r->shape.bounds());
    for (TextRenderer* r : roof->GetComponentsInChildren<TextRenderer>())
      if (r->isActiveAndEnabled() && !r->text.empty()) box(*r, r->LocalBounds());
  }
  return top;
}

Vec3 CameraMovement::ClampCamera(Vec3 p) const {
  const float s = orthographicSize(), a = aspect();
  const float xLow = minX + s * a, xHigh = maxX - s * a;
  const float x = xLow > xHigh ? 0.0f : std::clamp(p.x, xLow, std::max(xLow, xHigh));
  const float y = std::clamp(p.y, minY + s, std::max(minY + s, maxY - s));
  return {x, y, p.z};
}

Vec3 CameraMovement::ClampCameraWithOrthoSize(Vec3 p, float s) const {
  const float a = aspect();
  const float xLow = minX + s * a, xHigh = maxX - s * a;
  const float x = std::clamp(p.x, xLow, std::max(xLow, xHigh));
  const float y = std::clamp(p.y, minY + s, std::max(minY + s, maxY - s));
  return {x, y, p.z};
}

// ---- Following ----

void CameraMovement::FollowPlayer() {
  if (!ChallengePlayer::Exists()) return;
  targetTransform = ChallengePlayer::instance->node();
  const Vec3 to = PlayFraming(targetTransform->position());
  SetPosition(ClampCamera(AtCamDepth(Slerp(position(), to, followSpeed * Time::deltaTime()))));
}

Vec3 CameraMovement::PlayFraming(Vec3 hero, float* size) const {
  float s = size ? *size : orthographicSize();
  const float a = aspect();
  Vec3 at{hero.x + 0.5f, hero.y + 1.5f, kCamZ};
  // The row the hero stands in, from its open-able cells' sides.
  float rowMin = 0, rowMax = 0;
  bool row = false;
  const ChallengeLevelManager* b = ChallengeLevelManager::Exists() ? ChallengeLevelManager::instance : nullptr;
  const ChallengeFloor* standing = ChallengePlayer::Exists() ? ChallengePlayer::instance->currentFloor.get() : nullptr;
  if (b && standing && standing->yFloor >= 0 && standing->yFloor < static_cast<int>(b->floors.size())) {
    for (const Ref<ChallengeFloor>& cell : b->floors[static_cast<size_t>(standing->yFloor)]) {
      if (!cell || cell->isBlocked) continue;
      const float left = cell->node()->position().x;
      rowMin = row ? std::min(rowMin, left) : left;
      rowMax = row ? std::max(rowMax, left + b->floorDistance) : left + b->floorDistance;
      row = true;
    }
  }
  if (row && a > 0) {
    const float need = (rowMax - rowMin) * 0.5f + kRowMargin;
    if (size) s = std::max(s, need / a);
    const float hw = s * a;
    const float lo = rowMax + kRowMargin - hw, hi = rowMin - kRowMargin + hw;
    at.x = lo <= hi ? std::clamp(at.x, lo, hi) : (rowMin + rowMax) * 0.5f;
  }
  if (size) *size = s;
  // The tower's top clear of the top HUD's buttons, without losing the hero's row at the bottom.
  const float topHud = TopHudShare();
  if (topHud > 0 && standing) {
    if (const std::optional<float> top = TowerTop()) {
      const float under = *top + kRowMargin - s + 2 * s * topHud;
      const float rowBottom = standing->node()->position().y;
      const float keepsRow = rowBottom - kRowMargin + s - 2 * s * BottomHudShare();
      at.y = std::max(at.y, std::min(under, keepsRow));
    }
  }
  // Inside the level's bounds when the view fits in them; centred when it is wider.
  const float xLow = minX + s * a, xHigh = maxX - s * a;
  if (xLow > xHigh)
    at.x = 0;
  else
    at.x = std::clamp(at.x, xLow, xHigh);
  at.y = std::clamp(at.y, minY + s, std::max(minY + s, maxY - s));
  return at;
}

void CameraMovement::FollowNoClamp() {
  if (!ChallengePlayer::Exists()) return;
  targetTransform = ChallengePlayer::instance->node();
  const Vec3 hero = targetTransform->position();
  SetPosition(AtCamDepth(Slerp(position(), {hero.x, hero.y, kCamZ}, followSpeed * Time::deltaTime())));
}

void CameraMovement::FollowTarget(Node* target) {
  OrthoCamera* c = Cam();
  if (!target || !c) {
    spdlog::warn("CameraMovement: FollowTarget without a target or a camera");
    return;
  }
  // The look owns the camera until the battle core starts following again.
  isStart = false;
  const Vec3 at = target->position();
  tween::Move(c->node(), {at.x, at.y, kCamZ}, 1.5f);
  OrthoSizeTo(c, 3, 1.5f).SetLink(this).OnComplete([this] { LookBackAtHero(); });
}

void CameraMovement::LookBackAtHero() {
  if (ChallengePlayer::Exists()) targetTransform = ChallengePlayer::instance->node();
  tween::DelayedCall(1, [this] {
    OrthoCamera* c = Cam();
    if (!c) return;
    Vec3 to = position();
    if (targetTransform) {
      const Vec3 hero = targetTransform->position();
      to = {hero.x, hero.y + 1.5f, kCamZ};
    }
    tween::Move(c->node(), to, 2);
    OrthoSizeTo(c, 6, 2).SetLink(this).OnComplete([] {
      if (ChallengeCoreGameManager::Exists())
        ChallengeCoreGameManager::instance->FollowTargetStartFollowPlayer();
      else
        spdlog::warn("CameraMovement: no battle controller to hand the camera back to");
    });
  }).SetLink(this);
}

// ---- Player control ----

void CameraMovement::ZoomRefused(float direction) {
  OrthoCamera* c = Cam();
  if (!c || bounce_.IsActive()) return;
  ++zoomBounces;
  Ref<OrthoCamera> camRef = c;
  const float size = c->orthographicSize;
  // A small give the way the finger asked, then an elastic return.
  const float give = size * (direction > 0 ? 0.04f : -0.04f);
  auto get = [camRef] { return camRef ? camRef->orthographicSize : 0.0f; };
  auto set = [camRef](float v) {
    if (camRef) camRef->orthographicSize = v;
  };
  bounce_ = tween::NewSequence()
                .Append(tween::To(get, set, size + give, 0.08f).SetEase(tween::Ease::OutQuad))
                .Append(tween::To(get, set, size, 0.45f).SetEase(tween::Ease::OutElastic))
                .SetLink(this);
}

void CameraMovement::Zoom(float increment) {
  SetOrthographicSize(std::clamp(orthographicSize() - increment, minZoom, maxZoom));
  SetPosition(ClampCamera(position()));
}

std::vector<Touch> CameraMovement::LiveTouches() {
  std::vector<Touch> live;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) live.push_back(t);
  }
  return live;
}

Vec3 CameraMovement::GetWorldPosition(float z) const {
  const std::vector<Touch> live = LiveTouches();
  const Vec2 screen = live.empty() ? Input::mousePosition() : live.front().position;
  // The view is orthographic: the ray through a pixel runs along z, so it meets
  // the plane of depth z straight under the pixel.
  return cam ? cam->ScreenPointToWorld({screen, z}) : Vec3{screen, z};
}

void CameraMovement::DragCamera() {
  GetTouch();
  DragTouch();
}

void CameraMovement::GetTouch() {
  bool fingerUp = false, fingerDown = false;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const TouchPhase ph = Input::GetTouch(i).phase;
    if (ph == TouchPhase::Ended || ph == TouchPhase::Canceled) fingerUp = true;
    if (ph == TouchPhase::Began) fingerDown = true;
  }
  const int live = static_cast<int>(LiveTouches().size());
  // A finger lifted while another stays: the drag goes on from the remaining one.
  if ((Input::GetMouseButtonUp(0) || fingerUp) && live >= 1) touchStart = GetWorldPosition(0);
  // A new gesture: the mouse button, or a first finger on an empty screen.
  if (Input::GetMouseButtonDown(0) || (fingerDown && live == 1)) {
    multiTouch = false;
    if (live <= 1) touchStart = GetWorldPosition(0);
  }
}

void CameraMovement::DragTouch() {
  if (multiTouch) return;
  if (UiEvents::PointerConsumed()) return;  // the gesture belongs to the UI
  const int live = static_cast<int>(LiveTouches().size());
  if (live == 1 || (Input::GetMouseButton(0) && live <= 1))
    SetPosition(ClampCamera(position() + (touchStart - GetWorldPosition(0))));
}

void CameraMovement::ZoomCamera() {
  const std::vector<Touch> live = LiveTouches();
  if (live.size() >= 2) {
    multiTouch = true;
    const Touch& t0 = live[0];
    const Touch& t1 = live[1];
    firstTouchPrevPos = t0.position - t0.deltaPosition;
    secondTouchPrevPos = t1.position - t1.deltaPosition;
    touchesPrevPosDifference = Distance(firstTouchPrevPos, secondTouchPrevPos);
    touchesCurPosDifference = Distance(t0.position, t1.position);
    // The size follows the ratio of the finger distances, so the world span
    // between the fingers stays the same whatever the screen's resolution.
    const float size = orthographicSize();
    zoomModifier = 0;
    if (touchesPrevPosDifference > 0 && touchesCurPosDifference > 0)
      zoomModifier =
          std::fabs(size * std::pow(touchesPrevPosDifference / touchesCurPosDifference, zoomModifierSpeed) - size);
    float next = size;
    if (touchesPrevPosDifference > touchesCurPosDifference)
      next = size + zoomModifier;
    else if (touchesPrevPosDifference < touchesCurPosDifference)
      next = size - zoomModifier;
    SetOrthographicSize(std::clamp(next, minZoom, maxZoom));
    SetPosition(ClampCamera(position()));
  }
  const float wheel = Input::mouseScrollDelta().y;
  if (wheel != 0) {
    SetOrthographicSize(std::clamp(orthographicSize() + wheel / 3, minZoom, maxZoom));
    SetPosition(ClampCamera(position()));
  }
}

}  // namespace tb
