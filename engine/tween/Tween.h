// Tweens, sequences and delayed calls: values that change over time, driven by
// the frame loop (after routines) through Engine::hooks().tweens.
//
//   using namespace tb::tween;
//   Move(node, {2, 0, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   LocalRotate(spinner, {0, 0, -360}, 1.5f, RotateMode::FastBeyond360).SetLoops(-1).SetEase(Ease::Linear);
//   Scale(button, 1.12f, 0.5f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::Linear);
//   Jump(hero, landing, 1.0f, 1, 0.6f).SetEase(Ease::InOutSine).OnComplete(Land);
//   Fade(sprite, 0, 0.3f);                      // sprite implements IColorTarget
//   To([&] { return cam.size; }, [&](float v) { cam.size = v; }, 7, 1);
//   Int(100, 160, 0.8f, [&](int v) { label.SetText(v); });
//   DelayedCall(0.2f, [=] { hero->JumpDown(); }, /*ignoreTimeScale=*/true).SetLink(hero);
//   NewSequence().Append(Move(a, p, 0.3f)).Join(Scale(a, 2, 0.3f)).AppendInterval(0.1f)
//                .AppendCallback(Hit).Insert(0.5f, Fade(b, 0, 0.2f));
//
// Defaults: a tween plays once, at once, on scaled game time, with Ease::OutQuad
// (sequences: Ease::Linear), and is killed when it completes (SetAutoKill(false)
// keeps it for Restart / PlayBackwards). Start values are read from the target
// when the tween starts, after its delay, so a tween appended after another in a
// sequence starts where the first one ended.
//
// Lifetime: a tween on a node (and one linked to an object with SetLink or
// SetTarget) ends silently once that object is destroyed: none of its callbacks
// run. A scene load kills every tween (Engine::hooks().beforeSceneLoad). KillAll
// and Kill(target) end tweens at once.
//
// Handles (`Tween`, `Sequence`) are small values carrying a slot index and a
// generation: keeping one after its tween died is safe, every call on it then
// does nothing and queries answer "not active". Tweens inside a sequence are
// driven by it: their own timing setters and play controls are ignored.
//
// Loops: SetLoops(n) plays n times, -1 forever; LoopType::Yoyo plays every other
// loop backwards, LoopType::Incremental adds the change again each loop.
// Rotations take the shortest way per axis (RotateMode::Fast) unless
// RotateMode::FastBeyond360 is given, which goes the whole way (0 -> 720 spins twice).
//
// Callbacks: OnStart (once, when play first begins after the delay), OnUpdate
// (every step, after the value is set), OnStepComplete (each loop completed
// forwards), OnComplete (end reached forwards, also by Complete()), OnKill.
// A tween played backwards to its start stops there (stays alive, no callback).
//
// Costs: tweens live in a chunked pool (stable addresses, no per-frame
// allocation); node moves, scales, rotations and jumps are typed updates with
// no std::function call; callbacks and getter/setter tweens use std::function.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace tb {
class Node;
}

namespace tb::tween {

enum class LoopType : uint8_t { Restart, Yoyo, Incremental };
enum class RotateMode : uint8_t { Fast, FastBeyond360 };

/// Anything with a colour that tweens may change (sprites, texts, opacity groups).
class IColorTarget {
 public:
  virtual ~IColorTarget() = default;
  virtual Color GetColor() const = 0;
  virtual void SetColor(Color c) = 0;
};

class Tween;
class Sequence;

/// The fluent settings and controls shared by tweens and sequences.
template <class Self>
class TweenApi {
 public:
  /// Ease of the whole tween; `param` is the back overshoot or elastic amplitude.
  Self& SetEase(Ease ease, float param = 0, float period = 0);
  /// Ease by an authored curve (copied and shared).
  Self& SetEase(const Curve& curve);
  Self& SetEase(std::shared_ptr<const Curve> curve);
  /// Number of plays (-1: forever) and how each loop starts.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart);
  Self& SetDelay(float seconds);
  /// true: runs on real time, untouched by the game's time scale.
  Self& SetUpdate(bool ignoreTimeScale);
  /// The end value is an offset from the start value.
  Self& SetRelative(bool relative = true);
  /// Turns the tween around: the target jumps to the given value now and tweens back to where it was.
  Self& From();
  /// false keeps the tween after it completes, for Restart, PlayBackwards and Goto.
  Self& SetAutoKill(bool autoKill);
  /// The tween ends silently once `owner` is destroyed; Kill(owner) ends it too.
  Self& SetLink(const Object* owner);
  /// The object Kill(target) and IsTweening(target) match; also a lifetime link.
  Self& SetTarget(const Object* target);
  /// Plays `speed` times faster (0 freezes it).
  Self& SetSpeed(float speed);

  Self& OnStart(std::function<void()> fn);
  Self& OnUpdate(std::function<void()> fn);
  Self& OnStepComplete(std::function<void()> fn);
  Self& OnComplete(std::function<void()> fn);
  Self& OnKill(std::function<void()> fn);

  void Pause();
  /// Resumes in the current direction.
  void Play();
  void TogglePause();
  /// From the start (with its delay again unless told otherwise), playing forwards.
  void Restart(bool includeDelay = true);
  /// Back to the start value, paused.
  void Rewind(bool includeDelay = true);
  /// Jumps to the end and runs OnComplete (a sequence's inner callbacks only with
  /// `withCallbacks`). No effect on endless loops.
  void Complete(bool withCallbacks = false);
  /// Ends the tween now (after completing it when asked).
  void Kill(bool complete = false);
  void PlayForward();
  void PlayBackwards();
  /// Sets the position in seconds (loops included, delay excluded).
  void Goto(float seconds, bool andPlay = false);

  /// The tween still exists (not killed).
  bool IsActive() const;
  /// Active, not paused, not complete.
  bool IsPlaying() const;
  bool IsComplete() const;
  bool IsBackwards() const;
  /// Seconds played, without the delay; with includeLoops false, inside the current loop.
  float Elapsed(bool includeLoops = true) const;
  /// Seconds of one loop, or of all loops (-1 when endless).
  float Duration(bool includeLoops = true) const;
  int CompletedLoops() const;
  float Delay() const;

  uint32_t index() const { return index_; }
  uint32_t generation() const { return generation_; }
  explicit operator bool() const { return IsActive(); }

 protected:
  TweenApi() = default;
  TweenApi(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  Self& self() { return static_cast<Self&>(*this); }

  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0 never names a live tween
};

class Tween : public TweenApi<Tween> {
 public:
  Tween() = default;
  Tween(uint32_t index, uint32_t generation) : TweenApi(index, generation) {}
  Tween(const Sequence& s);  // NOLINT: a sequence is a tween
};

class Sequence : public TweenApi<Sequence> {
 public:
  Sequence() = default;
  Sequence(uint32_t index, uint32_t generation) : TweenApi(index, generation) {}

  /// After everything added so far.
  Sequence& Append(Tween t);
  /// At the same time as the tween appended or inserted last.
  Sequence& Join(Tween t);
  /// At `seconds` from the sequence's start.
  Sequence& Insert(float seconds, Tween t);
  Sequence& AppendInterval(float seconds);
  /// Moves everything added so far later by `seconds`.
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float seconds, std::function<void()> fn);
};

inline Tween::Tween(const Sequence& s) : TweenApi(s.index(), s.generation()) {}

extern template class TweenApi<Tween>;
extern template class TweenApi<Sequence>;

// ---- Node transforms (the node is the tween's target and lifetime link) ----

/// World position.
Tween Move(Node* node, Vec3 to, float duration);
Tween MoveX(Node* node, float to, float duration);
Tween MoveY(Node* node, float to, float duration);
Tween MoveZ(Node* node, float to, float duration);
Tween LocalMove(Node* node, Vec3 to, float duration);
Tween LocalMoveX(Node* node, float to, float duration);
Tween LocalMoveY(Node* node, float to, float duration);
Tween LocalMoveZ(Node* node, float to, float duration);
/// Local scale.
Tween Scale(Node* node, Vec3 to, float duration);
Tween Scale(Node* node, float uniform, float duration);
Tween ScaleX(Node* node, float to, float duration);
Tween ScaleY(Node* node, float to, float duration);
/// Euler angles in degrees, world or local.
Tween Rotate(Node* node, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
Tween LocalRotate(Node* node, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
/// `numJumps` arcs of height `power` above the straight line to `to`; x and z move evenly.
Tween Jump(Node* node, Vec3 to, float power, int numJumps, float duration);
Tween LocalJump(Node* node, Vec3 to, float power, int numJumps, float duration);

// ---- Colours ----

/// The target is linked when it is also an Object (a component).
Tween ColorTo(IColorTarget* target, Color to, float duration);
Tween Fade(IColorTarget* target, float alpha, float duration);
Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration);
Tween Fade(std::function<Color()> get, std::function<void(Color)> set, float alpha, float duration);

// ---- Any value ----

/// From the getter's value when the tween starts to `to`, written through the setter.
Tween To(std::function<float()> get, std::function<void(float)> set, float to, float duration);
Tween To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float duration);
/// Calls `onValue` with the current value on every step.
Tween Float(float from, float to, float duration, std::function<void(float)> onValue);
/// Steps through whole numbers (rounded); `onValue` runs when the number changes, and with the first and last.
Tween Int(int from, int to, float duration, std::function<void(int)> onValue);

// ---- Time ----

/// Runs `fn` after `seconds` of game time (or real time).
Tween DelayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale = false);
Sequence NewSequence();

// ---- All tweens ----

/// Kills every tween; returns how many.
int KillAll(bool complete = false);
/// Drops every tween at once without running any callback (tests, shutdown).
void Clear();
/// Kills the tweens whose target or link is `target` (inside sequences too).
int Kill(const void* target, bool complete = false);
template <class T>
int Kill(const T* target, bool complete = false) {
  if constexpr (std::is_base_of_v<Object, T>) {
    return Kill(static_cast<const void*>(static_cast<const Object*>(target)), complete);
  } else {
    return Kill(static_cast<const void*>(target), complete);
  }
}
/// A live, playing tween has this target or link.
bool IsTweening(const void* target);
template <class T>
bool IsTweening(const T* target) {
  if constexpr (std::is_base_of_v<Object, T>) {
    return IsTweening(static_cast<const void*>(static_cast<const Object*>(target)));
  } else {
    return IsTweening(static_cast<const void*>(target));
  }
}
void PauseAll();
void PlayAll();
/// Live tweens, sequences' inner tweens included.
int ActiveCount();

/// Ease of new tweens (OutQuad unless changed).
void SetDefaultEase(Ease ease);
Ease DefaultEase();

/// Advances every tween; the frame loop calls this once per frame.
void Update(float deltaTime, float unscaledDeltaTime);
/// Hooks the manager into the frame loop; done on first use, safe to repeat.
void Install();

}  // namespace tb::tween
