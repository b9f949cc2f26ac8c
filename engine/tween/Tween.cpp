/*
 * Public face of the tween system, working on slots owned by the shared Manager. A maker allocates
 * a slot, fills in target, end value and duration, and returns a small handle of index and
 * generation. Later calls resolve that handle first, so one whose slot is gone has no effect.
 * Sequences take over the slots of their steps, and from then on a step's timing and playback
 * belong to the sequence. Install chains the Manager's update into the frame loop, which is what
 * moves the tweens on.
 */
#include "engine/tween/Tween.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/tween/TweenPool.h"

namespace tb::tween {

using detail::Kind;
using detail::kNone;
using detail::Manager;
using detail::Slot;

namespace {

Manager& M() { return Manager::Get(); }

// Chained into the frame loop's hooks; whatever was there keeps running first.
struct FrameHook {
  // The function that held the hook before, empty if there was none.
  std::function<void(float, float)> prev;
  void operator()(float dt, float unscaled) const {
    if (prev) prev(dt, unscaled);
    Manager::Get().Update(dt, unscaled);
  }
};
struct LoadHook {
  std::function<void()> prev;
  void operator()() const {
    if (prev) prev();
    Manager::Get().KillAll(false);  // a new screen starts with no tween of the old one
  }
};

// The start value is not read here; the slot only gets its end value. mask picks the axes to
// drive: 1 is x, 2 is y, 4 is z, 7 is all three. A null node yields an empty handle, so callers
// must resolve the result before touching a slot.
Tween NodeTween(Kind kind, Node* node, Vec3 end, float duration, uint8_t mask) {
  if (!node) {
    spdlog::warn("tween: no node to tween");
    return {};
  }
  const uint32_t i = M().Alloc(kind);
  Slot& s = M().At(i);
  s.node = node;
  // Stored as the Object address, as SetTarget does, so that the same object compares equal
  // whichever base pointer it came through.
  s.targetId = static_cast<const Object*>(node);
  s.targetAlive = node->AliveToken();
  s.end[0] = end.x;
  s.end[1] = end.y;
  s.end[2] = end.z;
  s.axisMask = mask;
  s.duration = std::max(0.0f, duration);
  return {i, s.generation};
}

Tween ColorObjTween(Kind kind, IColorTarget* target, Color end, float duration) {
  if (!target) {
    spdlog::warn("tween: no colour target");
    return {};
  }
  const uint32_t i = M().Alloc(kind);
  Slot& s = M().At(i);
  s.colorTarget = target;
  // A colour target need not be an Object. One that is not is identified by its interface address
  // and has no alive token to store.
  if (const auto* o = dynamic_cast<const Object*>(target)) {
    s.targetId = o;
    s.targetAlive = o->AliveToken();
  } else {
    s.targetId = target;
  }
  const float e[4] = {end.r, end.g, end.b, end.a};
  std::copy(e, e + 4, s.end);
  s.duration = std::max(0.0f, duration);
  return {i, s.generation};
}

// Hands back both the slot to fill and, through index, the number the handle needs. No target is
// set, so SetTarget has to supply one if the tween is to be found by target.
Slot& FnTween(Kind kind, float duration, uint32_t& index) {
  index = M().Alloc(kind);
  Slot& s = M().At(index);
  s.duration = std::max(0.0f, duration);
  return s;
}

}  // namespace

// ---- Settings and controls ----

#define TB_SLOT(...)                          \
  Slot* s = M().Resolve(index_, generation_); \
  if (!s) return __VA_ARGS__

// TB_SLOT declares s, or returns its argument when the handle is stale, so a chain of setters on a
// dead tween runs through harmlessly.
template <class Self>
Self& TweenApi<Self>::SetEase(Ease ease, float param, float period) {
  TB_SLOT(self());
  s->ease = ease;
  s->easeParam = param;
  s->easePeriod = period;
  // The last call wins: a curve set earlier is dropped in favour of the enum. Without extra data
  // there is no curve to drop.
  if (s->extra) s->extra->curve.reset();
  return self();
}

// Takes a copy, so the caller's curve may change or go away afterwards. The shared_ptr overload
// avoids the copy when many tweens use one curve.
template <class Self>
Self& TweenApi<Self>::SetEase(const Curve& curve) {
  return SetEase(std::make_shared<const Curve>(curve));
}

template <class Self>
Self& TweenApi<Self>::SetEase(std::shared_ptr<const Curve> curve) {
  TB_SLOT(self());
  s->X().curve = std::move(curve);
  return self();
}

template <class Self>
Self& TweenApi<Self>::SetLoops(int loops, LoopType type) {
  TB_SLOT(self());
  if (s->parent != kNone || s->started) return self();  // timing is fixed once nested or running
  // -5 is stored as -1 and 0 as 1, so a tween plays at least once.
  s->loops = loops < 0 ? -1 : std::max(1, loops);
  s->loopType = type;
  return self();
}

template <class Self>
Self& TweenApi<Self>::SetDelay(float seconds) {
  TB_SLOT(self());
  if (s->parent != kNone || s->started) return self();
  s->delay = std::max(0.0f, seconds);
  s->delayElapsed = 0;
  // A zero delay counts as already over, so there is no waiting phase to pass through.
  s->delayDone = s->delay <= 0;
  return self();
}

template <class Self>
Self& TweenApi<Self>::SetUpdate(bool ignoreTimeScale) {
  TB_SLOT(self());
  s->ignoreTimeScale = ignoreTimeScale;
  return self();
}

template <class Self>
Self& TweenApi<Self>::SetRelative(bool relative) {
  TB_SLOT(self());
  // Ignored once the start value is captured. Float and Int are captured on creation, so this
  // never affects them.
  if (!s->captured) s->relative = relative;
  return self();
}

template <class Self>
Self& TweenApi<Self>::From() {
  TB_SLOT(self());
  M().ApplyFrom(index_);
  return self();
}

template <class Self>
Self& TweenApi<Self>::SetAutoKill(bool autoKill) {
  TB_SLOT(self());
  s->autoKill = autoKill;
  return self();
}

template <class Self>
Self& TweenApi<Self>::SetLink(const Object* owner) {
  TB_SLOT(self());
  s->linkId = owner;
  s->linkAlive = owner ? owner->AliveToken() : nullptr;
  return self();
}

// Changes only the identity the tween is known by, along with its alive token; the node, colour
// target or functions it drives stay the same.
template <class Self>
Self& TweenApi<Self>::SetTarget(const Object* target) {
  TB_SLOT(self());
  s->targetId = target;
  s->targetAlive = target ? target->AliveToken() : nullptr;
  return self();
}

template <class Self>
Self& TweenApi<Self>::SetSpeed(float speed) {
  TB_SLOT(self());
  // A negative speed becomes 0 and does not reverse the tween; direction is the separate backwards
  // flag.
  s->speed = std::max(0.0f, speed);
  return self();
}

// Each setter replaces the function stored before rather than adding to it. On a DelayedCall,
// OnComplete therefore replaces the delayed function itself.
#define TB_CALLBACK(Name, field)                         \
  template <class Self>                                  \
  Self& TweenApi<Self>::Name(std::function<void()> fn) { \
    TB_SLOT(self());                                     \
    s->X().field = std::move(fn);                        \
    return self();                                       \
  }
TB_CALLBACK(OnStart, onStart)
TB_CALLBACK(OnUpdate, onUpdate)
TB_CALLBACK(OnStepComplete, onStepComplete)
TB_CALLBACK(OnComplete, onComplete)
TB_CALLBACK(OnKill, onKill)
#undef TB_CALLBACK

template <class Self>
void TweenApi<Self>::Pause() {
  TB_SLOT();
  // A nested step has no playback of its own, so pausing it is ignored; pause the sequence
  // instead.
  if (s->parent == kNone) s->playing = false;
}

template <class Self>
void TweenApi<Self>::Play() {
  TB_SLOT();
  if (s->parent != kNone) return;
  // A finished tween stays put until it is restarted or played backwards.
  if (s->complete && !s->backwards) return;
  // Played back to the beginning, there is nothing left to run. A tween that has not started is
  // also at 0, hence the started test.
  if (s->backwards && s->started && s->position <= 0) return;
  s->playing = true;
}

template <class Self>
void TweenApi<Self>::TogglePause() {
  if (IsPlaying()) {
    Pause();
  } else {
    Play();
  }
}

// Restart and Rewind share one Manager call and differ only in its last argument.
template <class Self>
void TweenApi<Self>::Restart(bool includeDelay) {
  TB_SLOT();
  M().Restart(index_, includeDelay, true);
}

template <class Self>
void TweenApi<Self>::Rewind(bool includeDelay) {
  TB_SLOT();
  M().Restart(index_, includeDelay, false);
}

template <class Self>
void TweenApi<Self>::Complete(bool withCallbacks) {
  TB_SLOT();
  M().Complete(index_, withCallbacks);
}

template <class Self>
void TweenApi<Self>::Kill(bool complete) {
  TB_SLOT();
  if (s->parent != kNone) return;  // its sequence owns it
  M().Kill(index_, complete);
}

template <class Self>
void TweenApi<Self>::PlayForward() {
  TB_SLOT();
  if (s->parent != kNone) return;
  s->backwards = false;
  // At the end there is nothing left to play forward; PlayBackwards applies the same rule at
  // position 0.
  s->playing = !s->complete;
}

template <class Self>
void TweenApi<Self>::PlayBackwards() {
  TB_SLOT();
  if (s->parent != kNone) return;
  s->backwards = true;
  s->playing = s->position > 0;
}

template <class Self>
void TweenApi<Self>::Goto(float seconds, bool andPlay) {
  TB_SLOT();
  M().Goto(index_, seconds, andPlay);
}

template <class Self>
bool TweenApi<Self>::IsActive() const {
  return M().Resolve(index_, generation_) != nullptr;
}

template <class Self>
bool TweenApi<Self>::IsPlaying() const {
  TB_SLOT(false);
  // Play and Pause ignore nested steps, so the state of the sequence answers for them.
  if (s->parent != kNone) {
    const Slot& top = M().At(s->parent);
    return top.playing && !top.complete;
  }
  return s->playing && !s->complete;
}

template <class Self>
bool TweenApi<Self>::IsComplete() const {
  TB_SLOT(false);
  return s->complete;
}

template <class Self>
bool TweenApi<Self>::IsBackwards() const {
  TB_SLOT(false);
  return s->backwards;
}

template <class Self>
float TweenApi<Self>::Elapsed(bool includeLoops) const {
  TB_SLOT(0.0f);
  if (includeLoops || s->duration <= 0) return static_cast<float>(s->position);
  // position counts through all loops. With a duration of 2 and 3 loops, position 5 gives 1, but
  // the end at 6 must give 2, where the remainder would be 0.
  if (s->position >= s->Full()) return s->duration;
  return static_cast<float>(std::fmod(s->position, double(s->duration)));
}

template <class Self>
float TweenApi<Self>::Duration(bool includeLoops) const {
  TB_SLOT(0.0f);
  if (!includeLoops) return s->duration;
  // -1 marks an endless tween, so callers must test for it before doing sums with the result.
  return s->Endless() ? -1.0f : static_cast<float>(s->Full());
}

template <class Self>
int TweenApi<Self>::CompletedLoops() const {
  TB_SLOT(0);
  // At the end the stored count is returned directly, so rounding in the division cannot lose a
  // loop. Before that, position 5 with duration 2 gives 2.
  if (s->position >= s->Full()) return s->loops;
  return s->duration > 0 ? static_cast<int>(s->position / s->duration) : 0;
}

template <class Self>
float TweenApi<Self>::Delay() const {
  TB_SLOT(0.0f);
  return s->delay;
}

// The member bodies are defined here, so the handle types are instantiated here for other source
// files to link against. A further handle type needs its own line.
template class TweenApi<Tween>;
template class TweenApi<Sequence>;

// ---- Sequences ----

namespace {
// A step the sequence refuses is dropped: playing it alone would surprise more.
void NestOrDrop(uint32_t seq, const Tween& t, double at) {
  Slot* c = M().Resolve(t.index(), t.generation());
  if (!c) return;
  // Left alone rather than killed, because the sequence that already holds it still needs it.
  if (c->parent != kNone) {
    spdlog::warn("tween: a step already belongs to a sequence");
    return;
  }
  if (!M().Nest(seq, t.index(), at)) M().Kill(t.index(), false, false);
}
}  // namespace

// Starts the step at the present end of the sequence. After 1 second of steps and
// AppendInterval(0.5), it starts at 1.5.
Sequence& Sequence::Append(Tween t) {
  TB_SLOT(*this);
  NestOrDrop(index_, t, s->duration);
  return *this;
}

// Starts together with the step inserted last, or at 0 in an empty sequence. Callbacks and
// appended intervals do not move that time.
Sequence& Sequence::Join(Tween t) {
  TB_SLOT(*this);
  NestOrDrop(index_, t, s->extra ? s->extra->lastInsertAt : 0);
  return *this;
}

Sequence& Sequence::Insert(float seconds, Tween t) {
  TB_SLOT(*this);
  NestOrDrop(index_, t, std::max(0.0f, seconds));
  return *this;
}

// Adds no item, only length, so the gap shows in where the next Append lands. Ignored once the
// sequence has started.
Sequence& Sequence::AppendInterval(float seconds) {
  TB_SLOT(*this);
  if (!s->started) s->duration += std::max(0.0f, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  TB_SLOT(*this);
  if (s->started || seconds <= 0) return *this;
  s->duration += seconds;
  if (s->extra) {
    // Everything moves together: with 0.5 seconds, items at 0 and 1 go to 0.5 and 1.5.
    // lastInsertAt moves too, or a later Join would start too early.
    for (auto& it : s->extra->items) it.at += seconds;
    s->extra->lastInsertAt += seconds;
  }
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  TB_SLOT(*this);
  return InsertCallback(s->duration, std::move(fn));
}

Sequence& Sequence::InsertCallback(float seconds, std::function<void()> fn) {
  TB_SLOT(*this);
  if (s->started) {
    spdlog::warn("tween: a sequence that has started takes no more steps");
    return *this;
  }
  seconds = std::max(0.0f, seconds);
  // kNone stands in for a child slot, since this item carries only a function.
  s->X().items.push_back(detail::SeqItem{seconds, kNone, 0, std::move(fn)});
  // A callback past the end stretches the sequence: at 3 in a 1-second sequence, the duration
  // becomes 3.
  s->duration = std::max(s->duration, seconds);
  return *this;
}

#undef TB_SLOT

// ---- Makers ----

Tween Move(Node* n, Vec3 to, float d) { return NodeTween(Kind::Move, n, to, d, 7); }
// The zeros on the other axes are never targets, because the mask leaves those axes out.
Tween MoveX(Node* n, float to, float d) { return NodeTween(Kind::Move, n, {to, 0, 0}, d, 1); }
Tween MoveY(Node* n, float to, float d) { return NodeTween(Kind::Move, n, {0, to, 0}, d, 2); }
Tween MoveZ(Node* n, float to, float d) { return NodeTween(Kind::Move, n, {0, 0, to}, d, 4); }
Tween LocalMove(Node* n, Vec3 to, float d) { return NodeTween(Kind::LocalMove, n, to, d, 7); }
Tween LocalMoveX(Node* n, float to, float d) { return NodeTween(Kind::LocalMove, n, {to, 0, 0}, d, 1); }
Tween LocalMoveY(Node* n, float to, float d) { return NodeTween(Kind::LocalMove, n, {0, to, 0}, d, 2); }
Tween LocalMoveZ(Node* n, float to, float d) { return NodeTween(Kind::LocalMove, n, {0, 0, to}, d, 4); }
Tween Scale(Node* n, Vec3 to, float d) { return NodeTween(Kind::LocalScale, n, to, d, 7); }
Tween Scale(Node* n, float u, float d) { return NodeTween(Kind::LocalScale, n, {u, u, u}, d, 7); }
Tween ScaleX(Node* n, float to, float d) { return NodeTween(Kind::LocalScale, n, {to, 0, 0}, d, 1); }
Tween ScaleY(Node* n, float to, float d) { return NodeTween(Kind::LocalScale, n, {0, to, 0}, d, 2); }

Tween Rotate(Node* n, Vec3 euler, float d, RotateMode mode) {
  Tween t = NodeTween(Kind::Rotate, n, euler, d, 7);
  // Resolved again because a null node gives a handle without a slot.
  if (Slot* s = M().Resolve(t.index(), t.generation())) s->rotateMode = mode;
  return t;
}

Tween LocalRotate(Node* n, Vec3 euler, float d, RotateMode mode) {
  Tween t = NodeTween(Kind::LocalRotate, n, euler, d, 7);
  if (Slot* s = M().Resolve(t.index(), t.generation())) s->rotateMode = mode;
  return t;
}

namespace {
Tween JumpTween(Kind kind, Node* n, Vec3 to, float power, int numJumps, float d) {
  Tween t = NodeTween(kind, n, to, d, 7);
  if (Slot* s = M().Resolve(t.index(), t.generation())) {
    s->jumpPower = power;
    // At least one jump, so a count of 0 or less becomes 1.
    s->numJumps = std::max(1, numJumps);
  }
  return t;
}
}  // namespace

Tween Jump(Node* n, Vec3 to, float power, int numJumps, float d) {
  return JumpTween(Kind::Jump, n, to, power, numJumps, d);
}
Tween LocalJump(Node* n, Vec3 to, float power, int numJumps, float d) {
  return JumpTween(Kind::LocalJump, n, to, power, numJumps, d);
}

Tween ColorTo(IColorTarget* target, Color to, float d) { return ColorObjTween(Kind::ColorObj, target, to, d); }
Tween Fade(IColorTarget* target, float alpha, float d) {
  // The alpha travels in the red field because that lands in end[0], the same place the
  // function-based Fade puts it.
  return ColorObjTween(Kind::FadeObj, target, Color{alpha, 0, 0, 0}, d);
}

// get is stored, not called, so the colour to start from is not read when the tween is made. The
// other getter-based makers below work the same way.
Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, Color to, float d) {
  uint32_t i;
  Slot& s = FnTween(Kind::ColorFn, d, i);
  s.X().getC = std::move(get);
  s.X().setC = std::move(set);
  const float e[4] = {to.r, to.g, to.b, to.a};
  std::copy(e, e + 4, s.end);
  return {i, s.generation};
}

Tween Fade(std::function<Color()> get, std::function<void(Color)> set, float alpha, float d) {
  uint32_t i;
  Slot& s = FnTween(Kind::FadeFn, d, i);
  s.X().getC = std::move(get);
  s.X().setC = std::move(set);
  s.end[0] = alpha;
  return {i, s.generation};
}

Tween To(std::function<float()> get, std::function<void(float)> set, float to, float d) {
  uint32_t i;
  Slot& s = FnTween(Kind::FloatFn, d, i);
  s.X().getF = std::move(get);
  s.X().setF = std::move(set);
  s.end[0] = to;
  return {i, s.generation};
}

Tween To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float d) {
  uint32_t i;
  Slot& s = FnTween(Kind::Vec3Fn, d, i);
  s.X().getV = std::move(get);
  s.X().setV = std::move(set);
  s.end[0] = to.x;
  s.end[1] = to.y;
  s.end[2] = to.z;
  return {i, s.generation};
}

// Both ends are known, so start and change are filled in here and captured is set: 2 to 5 stores
// start 2 and change 3.
Tween Float(float from, float to, float d, std::function<void(float)> onValue) {
  uint32_t i;
  Slot& s = FnTween(Kind::FloatValue, d, i);
  s.X().setF = std::move(onValue);
  s.start[0] = from;
  s.change[0] = to - from;
  s.end[0] = to;
  s.captured = true;
  return {i, s.generation};
}

Tween Int(int from, int to, float d, std::function<void(int)> onValue) {
  uint32_t i;
  Slot& s = FnTween(Kind::IntValue, d, i);
  s.X().setI = std::move(onValue);
  // Kept as float like other values, which holds whole numbers exactly only up to 16,777,216 in
  // size.
  s.start[0] = static_cast<float>(from);
  s.change[0] = static_cast<float>(to - from);
  s.end[0] = static_cast<float>(to);
  s.captured = true;
  return {i, s.generation};
}

// The wait is the tween's duration, not its delay, and the function is its onComplete. Negative
// seconds become 0 in FnTween.
Tween DelayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale) {
  uint32_t i;
  Slot& s = FnTween(Kind::Callback, seconds, i);
  s.X().onComplete = std::move(fn);
  s.ease = Ease::Linear;
  s.ignoreTimeScale = ignoreTimeScale;
  return {i, s.generation};
}

// Starts without steps; its length grows as steps, intervals and callbacks are added.
Sequence NewSequence() {
  const uint32_t i = M().Alloc(Kind::Sequence);
  return {i, M().At(i).generation};
}

// ---- All tweens ----

int KillAll(bool complete) { return M().KillAll(complete); }
void Clear() { M().Clear(); }
int Kill(const void* target, bool complete) { return M().KillTarget(target, complete); }
bool IsTweening(const void* target) { return M().IsTweening(target); }
void PauseAll() { M().SetPlayingAll(false); }
void PlayAll() { M().SetPlayingAll(true); }
int ActiveCount() { return M().ActiveCount(); }
void SetDefaultEase(Ease ease) { M().defaultEase = ease; }
Ease DefaultEase() { return M().defaultEase; }
// The same call FrameHook makes, so calling it by hand while the hook is installed advances tweens
// twice in that frame.
void Update(float dt, float unscaled) { M().Update(dt, unscaled); }

// May be called repeatedly: the flags keep a hook from wrapping itself, which would run Update
// twice per frame. A non-empty hook is taken to still contain ours, so code that sets one later
// must keep and call the old function.
void Install() {
  static bool framed = false, loads = false;
  auto& h = Engine::hooks();
  // Someone may have cleared the hooks (tests); hook in again then.
  if (!framed || !h.tweens) {
    // The right side is built completely before the assignment, so the old function is already
    // held in prev when the hook is overwritten.
    h.tweens = FrameHook{std::move(h.tweens)};
    framed = true;
  }
  if (!loads || !h.beforeSceneLoad) {
    h.beforeSceneLoad = LoadHook{std::move(h.beforeSceneLoad)};
    loads = true;
  }
}

}  // namespace tb::tween
