// Internal to engine/tween: the pool of tween slots and the manager that steps
// them. Game code uses Tween.h only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace tb::tween::detail {

enum class Kind : uint8_t {
  Empty,
  Callback,  // no value: delayed calls
  Sequence,
  Move,
  LocalMove,
  LocalScale,
  Rotate,
  LocalRotate,
  Jump,
  LocalJump,
  FloatFn,
  Vec3Fn,
  ColorFn,
  FadeFn,
  ColorObj,
  FadeObj,
  FloatValue,
  IntValue,
};

/// How a jump in position treats callbacks.
enum class Mode : uint8_t {
  Update,    // every callback
  Complete,  // only the tween's own OnComplete
  Silent,    // none
};

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

struct SeqItem {
  double at = 0;
  uint32_t index = kNone;  // kNone: a callback item
  uint32_t generation = 0;
  std::function<void()> fn;
};

/// Rarely used parts of a tween, allocated only when set.
struct Extra {
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
  std::function<float()> getF;
  std::function<void(float)> setF;
  std::function<Vec3()> getV;
  std::function<void(Vec3)> setV;
  std::function<Color()> getC;
  std::function<void(Color)> setC;
  std::function<void(int)> setI;
  std::shared_ptr<const Curve> curve;
  std::vector<SeqItem> items;
  double lastInsertAt = 0;
};

struct Slot {
  uint32_t generation = 1;
  uint32_t serial = 0;  // bumped by every outside change of play state
  uint32_t bornTick = 0;
  uint32_t parent = kNone;  // the sequence driving it
  Kind kind = Kind::Empty;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  RotateMode rotateMode = RotateMode::Fast;
  uint8_t axisMask = 7;
  bool live = false;
  bool playing = true;
  bool backwards = false;
  bool delayDone = false;
  bool started = false;   // start values read
  bool captured = false;  // start values fixed before start (From, value tweens)
  bool startFired = false;
  bool complete = false;
  bool autoKill = true;
  bool ignoreTimeScale = false;
  bool relative = false;
  bool intSent = false;
  bool edgeDone = false;  // a sequence ran the steps at its start
  int loops = 1;
  int numJumps = 1;
  int lastInt = 0;
  float duration = 0;
  float delay = 0;
  float delayElapsed = 0;
  float speed = 1;
  float easeParam = 0, easePeriod = 0;
  float jumpPower = 0;
  double position = 0;
  Node* node = nullptr;
  IColorTarget* colorTarget = nullptr;
  const void* targetId = nullptr;
  const void* linkId = nullptr;
  std::shared_ptr<const bool> targetAlive;
  std::shared_ptr<const bool> linkAlive;
  float start[4] = {0, 0, 0, 0};
  float change[4] = {0, 0, 0, 0};
  float end[4] = {0, 0, 0, 0};
  std::unique_ptr<Extra> extra;

  Extra& X() {
    if (!extra) extra = std::make_unique<Extra>();
    return *extra;
  }
  bool TargetGone() const { return (targetAlive && !*targetAlive) || (linkAlive && !*linkAlive); }
  bool Endless() const { return loops < 0; }
  double Full() const { return loops < 0 ? std::numeric_limits<double>::infinity() : double(duration) * loops; }
};

class Manager {
 public:
  static Manager& Get();

  uint32_t Alloc(Kind kind);
  Slot& At(uint32_t i) { return chunks_[i >> kShift][i & kMask]; }
  /// The live slot a handle names, or nullptr.
  Slot* Resolve(uint32_t index, uint32_t generation);

  void Update(float dt, float unscaled);
  void UpdateFromFrame(float dt, float unscaled);

  // Controls behind the handles. Each keeps callbacks re-entrant.
  void Restart(uint32_t i, bool includeDelay, bool andPlay);
  void Complete(uint32_t i, bool withCallbacks);
  void Kill(uint32_t i, bool complete, bool fireOnKill = true);
  void Goto(uint32_t i, double position, bool andPlay);
  void ApplyFrom(uint32_t i);
  int KillAll(bool complete);
  void Clear();
  int KillTarget(const void* target, bool complete);
  bool IsTweening(const void* target);
  void SetPlayingAll(bool playing);
  int ActiveCount() const { return liveCount_; }

  /// Adds `child` to sequence `seq` at `at` seconds.
  bool Nest(uint32_t seq, uint32_t child, double at);

  Ease defaultEase = Ease::OutQuad;

 private:
  static constexpr uint32_t kShift = 10;
  static constexpr uint32_t kChunk = 1u << kShift;
  static constexpr uint32_t kMask = kChunk - 1;

  struct Guard {
    Manager& m;
    explicit Guard(Manager& mm) : m(mm) { ++m.depth_; }
    ~Guard();
  };

  void Step(uint32_t i, float dt);
  bool Startup(uint32_t i, Mode mode);
  void Capture(Slot& s);
  /// Moves to `pos`, applies the value and runs callbacks as `mode` allows.
  void SetPosition(uint32_t i, double pos, Mode mode);
  void ApplyValue(Slot& s, double pos);
  void ApplyFraction(Slot& s, float u, int64_t loop);
  void ApplySequence(uint32_t i, double prev, double pos, Mode mode);
  void Segment(uint32_t i, double from, double to, Mode mode, bool includeEdge);
  double SeqMapped(const Slot& s, double pos) const;
  void Fire(uint32_t i, std::function<void()> Extra::*which, Mode mode);
  void KillNow(uint32_t i, bool fireOnKill);
  void Flush();

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  uint32_t count_ = 0;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> order_;  // live slots in creation order: tweens due together run as made
  std::vector<uint32_t> pending_;
  int depth_ = 0;
  bool updating_ = false;
  bool flushing_ = false;
  uint32_t tick_ = 0;
  int liveCount_ = 0;
  int64_t lastFrame_ = -1;
};

}  // namespace tb::tween::detail
