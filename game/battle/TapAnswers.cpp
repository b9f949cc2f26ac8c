/*
 * Watches the battle from LateUpdate: it animates the recommended walls, then looks at this
 * frame's tap and answers it only if the controller did not take it. A refused tap is matched to a
 * wall or a blocked cell and goes to Shake; a tap made while the controller accepts none goes to
 * Ripple. The controller's acceptedTaps counter, compared with the last value seen here, tells a
 * taken tap from the rest.
 */
#include "game/battle/TapAnswers.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer2D.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvents.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/SoundManager.h"

namespace tb {

namespace {

constexpr float kShakeStep = 0.04f;   // seconds per swing
constexpr float kShakeReach = 0.07f;  // world units
constexpr float kRippleTime = 0.45f;
constexpr float kPulseRate = 1.4f;  // glows per second
constexpr int kRippleLayer = 40;    // over the tower and the actors

}  // namespace

// The square is half-open, so a point on a shared side belongs to one cell only: with
// floorDistance 2 and cells starting at x 0 and 2, x = 2 falls in the second.
ChallengeFloor* TapAnswers::CellAt(Vec2 world) {
  if (!ChallengeLevelManager::Exists()) return nullptr;
  const ChallengeLevelManager* b = ChallengeLevelManager::instance;
  const float fd = b->floorDistance;
  for (const auto& row : b->floors)
    for (const auto& cell : row) {
      if (!cell) continue;
      const Vec3 p = cell->node()->position();  // the cell's lower-left corner
      if (world.x >= p.x && world.x < p.x + fd && world.y >= p.y && world.y < p.y + fd) return cell.get();
    }
  return nullptr;
}

void TapAnswers::LateUpdate() {
  ChallengeCoreGameManager* ctrl = ChallengeCoreGameManager::Exists() ? ChallengeCoreGameManager::instance : nullptr;
  if (!ctrl) return;

  // The hint walls breathe.
  pulseTime_ += Time::unscaledDeltaTime();
  // Swings between 0.4 and 1.0 on unscaled time. The scale below follows the same wave, from 0.94
  // at the dimmest to 1.06 at the brightest.
  const float glow = 0.7f + 0.3f * std::sin(pulseTime_ * kPulseRate * 2 * 3.14159265f);
  if (ChallengeLevelManager::Exists())
    for (const Ref<ChallengeWall>& w : ChallengeLevelManager::instance->allWalls) {
      if (!w || !w->recommend || !w->isRecommend) continue;
      if (auto* r = w->recommend->GetComponent<ShapeRenderer>()) r->color = Color::White().WithAlpha(glow);
      const float s = 1 + 0.06f * (glow - 0.7f) / 0.3f;
      w->recommend->SetLocalScale({s, s, 1});
    }

  // Compared and stored before any of the tap tests can return. Stored later, a tap taken in this
  // frame would still look new at the next press and swallow its answer.
  const bool accepted = ctrl->acceptedTaps != acceptedSeen_;
  acceptedSeen_ = ctrl->acceptedTaps;
  if (!Input::GetMouseButtonDown(0) || UiEvents::PointerConsumed() || accepted || !ctrl->outcome().empty()) return;
  OrthoCamera* cam = OrthoCamera::Main();
  if (!cam) return;
  const Vec2 screen = Input::mousePosition();
  const Vec3 world = cam->ScreenPointToWorld({screen.x, screen.y, 0});

  if (ctrl->acceptsTap()) {
    // Waiting for a tap, and this one was refused: say which wall or cell said no.
    Node* refused = nullptr;
    // WallAt takes screen pixels, CellAt world units. The wall is asked first, and a tap on a cell
    // that is not blocked gets no answer.
    if (ChallengeWall* wall = ctrl->WallAt(screen))
      refused = wall->node();
    else if (ChallengeFloor* cell = CellAt(world.xy()); cell && cell->isBlocked)
      refused = cell->node();
    if (!refused) return;
    Shake(refused);
    if (SoundManager::Exists()) SoundManager::instance->ClickClose();
    Trace::Event("tap_refused", {{"x", world.x}, {"y", world.y}});
    return;
  }
  // The opening or an encounter is running: the tap was seen, not taken.
  Ripple(world);
}

void TapAnswers::Shake(Node* target) {
  // A second shake during the first would take a swung-out position as home and leave the node
  // displaced.
  if (!target || tween::IsTweening(target)) return;
  ++shakes;
  const Vec3 home = target->localPosition();
  tween::NewSequence()
      .Append(tween::LocalMoveX(target, home.x + kShakeReach, kShakeStep))
      .Append(tween::LocalMoveX(target, home.x - kShakeReach, kShakeStep * 2))
      .Append(tween::LocalMoveX(target, home.x + kShakeReach * 0.5f, kShakeStep * 1.5f))
      .Append(tween::LocalMoveX(target, home.x, kShakeStep))
      .SetTarget(target)
      .SetLink(target)
      .OnKill([ref = Ref<Node>(target), home] {
        // Puts back the exact position, also when the 0.22 second swing is cut short. The Ref
        // covers a node that is already gone.
        if (ref) ref->SetLocalPosition(home);
      });
}

void TapAnswers::Ripple(Vec3 world) {
  ++ripples;
  Node* n = CreateNode("TapRipple");
  n->SetPosition({world.x, world.y, 0});
  n->SetLocalScale({0.3f, 0.3f, 1});
  auto* r = n->AddComponent<ShapeRenderer>();
  r->sortingLayer = kRippleLayer;
  r->shape.Ring({0, 0}, 0.24f, 0.32f, Color::White()).Ring({0, 0}, 0.2f, 0.24f, Color::Hex(0x1B2230).WithAlpha(0.35f));
  r->color = Color::White().WithAlpha(0.9f);
  Ref<ShapeRenderer> ref = r;
  // Growth and fade share one duration, so the node is destroyed by the fade's OnComplete just as
  // the ring reaches full size and zero alpha.
  tween::Scale(n, 1.0f, kRippleTime).SetEase(tween::Ease::OutCubic).SetLink(n);
  tween::To([ref] { return ref ? ref->color.a : 0.0f; },
            [ref](float a) {
              if (ref) ref->color = ref->color.WithAlpha(a);
            },
            0.0f, kRippleTime)
      .SetLink(n)
      .OnComplete([n] { Destroy(n); });
}

}  // namespace tb
