/*
 * Runs tweens from pooled slots: each frame Update walks the creation order, Step uses up the
 * delay, Startup reads start values, and SetPosition turns a time into a value and fires
 * callbacks. A sequence takes the same path, but ApplySequence and Segment then place its inner
 * tweens from the sequence's own time. User code can run in the middle of this and kill, restart
 * or create tweens, so callers recheck live, generation and serial afterwards. Killing just marks
 * a slot dead; Flush recycles it once neither an update nor a Guard is active.
 */
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Node.h"
#include "engine/tween/TweenPool.h"

namespace tb::tween::detail {

namespace {

// Frame times are floats: a step that lands within this of a mark has reached it.
constexpr double kEps = 1e-5;

// Folds an angle difference into -180..180. fmod keeps the sign, so one correction by 360 is
// enough: 350 becomes -10 and -270 becomes 90.
float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

int Dims(Kind k) {
  switch (k) {
    case Kind::ColorFn:
    case Kind::ColorObj:
      return 4;
    case Kind::FloatFn:
    case Kind::FadeFn:
    case Kind::FadeObj:
    case Kind::FloatValue:
    case Kind::IntValue:
      return 1;
    default:
      return 3;
  }
}

float EaseOf(const Slot& s, float t) {
  if (s.extra && s.extra->curve) return s.extra->curve->Evaluate(t);
  return Evaluate(s.ease, t, s.easeParam, s.easePeriod);
}

}  // namespace

Manager& Manager::Get() {
  static Manager m;
  return m;
}

// The outermost Guard recycles dead slots. Before that, a std::function stored in a dead slot's
// Extra may still be running and loops still index order_, so the flush waits.
Manager::Guard::~Guard() {
  if (--m.depth_ == 0 && !m.updating_) m.Flush();
}

// Reuses a freed slot before growing the pool. Slots sit in separately allocated chunks, so a
// Slot& held by a caller stays valid when a callback creates more tweens.
uint32_t Manager::Alloc(Kind kind) {
  Install();
  if (depth_ == 0 && !updating_) Flush();
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    if ((count_ >> kShift) >= chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(kChunk));
    i = count_++;
  }
  Slot& s = At(i);
  s.kind = kind;
  s.live = true;
  s.bornTick = tick_;  // made during an update: first stepped by the next one
  s.ease = kind == Kind::Sequence ? Ease::Linear : defaultEase;
  ++liveCount_;
  order_.push_back(i);
  return i;
}

// KillNow changes the generation, so an old handle gets null even when a later tween uses the same
// slot.
Slot* Manager::Resolve(uint32_t index, uint32_t generation) {
  if (index >= count_) return nullptr;
  Slot& s = At(index);
  return (s.live && s.generation == generation) ? &s : nullptr;
}

void Manager::Update(float dt, float unscaled) {
  if (updating_) return;
  ++tick_;
  updating_ = true;
  // Callbacks may append tweens and make order_ reallocate, so the loop goes by index up to the
  // old size. Dead entries stay until Flush, so nothing shifts under k.
  const size_t n = order_.size();
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = order_[k];
    Slot& s = At(i);
    if (!s.live || !s.playing || s.parent != kNone || s.bornTick == tick_) continue;
    if (s.TargetGone()) {
      KillNow(i, false);
      continue;
    }
    Step(i, s.ignoreTimeScale ? unscaled : dt);
  }
  updating_ = false;
  if (depth_ == 0) Flush();
}

void Manager::Step(uint32_t i, float dt) {
  Slot& s = At(i);
  dt *= s.speed;
  if (!s.delayDone) {
    s.delayElapsed += dt;
    if (s.delayElapsed + kEps < s.delay) return;
    // Time beyond the delay goes into play: with delay 0.5, 0.48 elapsed and a step of 0.05, the
    // tween starts at 0.03.
    dt = std::max(0.0f, s.delayElapsed - s.delay);
    s.delayElapsed = s.delay;
    s.delayDone = true;
  }
  if (!s.started && !Startup(i, Mode::Update)) return;
  if (!s.live || !s.playing) return;
  SetPosition(i, s.position + (s.backwards ? -double(dt) : double(dt)), Mode::Update);
}

// False means the tween is dead and the caller must stop. started and startFired survive Restart,
// so a replay keeps the captured start values and doesn't run OnStart again.
bool Manager::Startup(uint32_t i, Mode mode) {
  Slot& s = At(i);
  if (s.TargetGone()) {
    KillNow(i, false);
    return false;
  }
  s.started = true;
  // ApplyFrom has captured already and swapped the ends; reading the target again would undo that.
  if (!s.captured) {
    Capture(s);
    s.captured = true;
  }
  if (!s.startFired && mode == Mode::Update) {
    s.startFired = true;
    const uint32_t gen = s.generation;
    Fire(i, &Extra::onStart, mode);
    return s.live && s.generation == gen;
  }
  return true;
}

void Manager::Capture(Slot& s) {
  float cur[4] = {0, 0, 0, 0};
  auto put3 = [&](Vec3 v) {
    cur[0] = v.x;
    cur[1] = v.y;
    cur[2] = v.z;
  };
  auto putC = [&](Color c) {
    cur[0] = c.r;
    cur[1] = c.g;
    cur[2] = c.b;
    cur[3] = c.a;
  };
  Guard g(*this);  // getters are user code
  switch (s.kind) {
    case Kind::Move:
    case Kind::Jump:
      put3(s.node->position());
      break;
    case Kind::LocalMove:
    case Kind::LocalJump:
      put3(s.node->localPosition());
      break;
    case Kind::LocalScale:
      put3(s.node->localScale());
      break;
    case Kind::Rotate:
      put3(s.node->eulerAngles());
      break;
    case Kind::LocalRotate:
      put3(s.node->localEulerAngles());
      break;
    case Kind::FloatFn:
      cur[0] = s.extra && s.extra->getF ? s.extra->getF() : 0;
      break;
    case Kind::Vec3Fn:
      if (s.extra && s.extra->getV) put3(s.extra->getV());
      break;
    case Kind::ColorFn:
      if (s.extra && s.extra->getC) putC(s.extra->getC());
      break;
    case Kind::FadeFn:
      cur[0] = s.extra && s.extra->getC ? s.extra->getC().a : 0;
      break;
    case Kind::ColorObj:
      putC(s.colorTarget->GetColor());
      break;
    case Kind::FadeObj:
      cur[0] = s.colorTarget->GetColor().a;
      break;
    default:
      return;  // no value, or fixed at creation
  }
  const int dims = Dims(s.kind);
  const bool rotation = s.kind == Kind::Rotate || s.kind == Kind::LocalRotate;
  for (int c = 0; c < dims; ++c) {
    s.start[c] = cur[c];
    // A masked-off axis gets change 0; a relative tween takes end as the change itself.
    const bool on = dims != 3 || (s.axisMask & (1u << c));
    float d = on ? (s.relative ? s.end[c] : s.end[c] - cur[c]) : 0;
    // From 350 to 10 the plain difference is -340; wrapped it is 20, so the node turns on through
    // 360.
    if (rotation && on && !s.relative && s.rotateMode == RotateMode::Fast) d = WrapDegrees(d);
    s.change[c] = d;
  }
}

// Swaps the ends and shows the new start at once. At 2 with a target of 5, start 2 and change 3
// become start 5, change -3 and end 2.
void Manager::ApplyFrom(uint32_t i) {
  Guard g(*this);
  Slot& s = At(i);
  if (s.started || s.parent != kNone || s.kind == Kind::Callback || s.kind == Kind::Sequence) return;
  if (s.TargetGone()) return;
  if (!s.captured) Capture(s);
  for (int c = 0; c < 4; ++c) {
    s.start[c] += s.change[c];
    s.change[c] = -s.change[c];
    s.end[c] = s.start[c] + s.change[c];  // where it was: the new end
  }
  s.captured = true;
  ApplyValue(s, 0);
}

// Mode::Update runs the step and completion callbacks, Mode::Complete just OnComplete,
// Mode::Silent none of these. Reaching the end marks completion in each mode and kills an
// auto-kill tween that has no parent.
void Manager::SetPosition(uint32_t i, double pos, Mode mode) {
  Slot& s = At(i);
  const double full = s.Full();
  if (pos < 0) pos = 0;
  if (pos > full - kEps) pos = full;
  const double prev = s.position;
  s.position = pos;
  const uint32_t gen = s.generation, serial = s.serial;
  // Restart, Complete and Goto raise serial. If a callback used one of them or killed the tween,
  // the rest of this call would work with stale positions and must stop.
  auto same = [&] { return s.live && s.generation == gen && s.serial == serial; };

  if (s.kind == Kind::Sequence) {
    ApplySequence(i, prev, pos, mode);
  } else {
    Guard g(*this);  // setters are user code
    ApplyValue(s, pos);
  }
  if (!same()) return;

  if (mode == Mode::Update) {
    Fire(i, &Extra::onUpdate, mode);
    if (!same()) return;
    if (pos > prev && s.extra && s.extra->onStepComplete) {
      // Counts the loops behind a position, so a long step fires once per loop finished: with
      // loops of 0.5 s, going from 0.4 to 1.1 takes the count from 0 to 2.
      auto loopsDone = [&](double p) -> int64_t {
        if (p >= full) return s.loops;
        return s.duration > 0 ? static_cast<int64_t>(std::floor(p / s.duration)) : 0;
      };
      for (int64_t a = loopsDone(prev), b = loopsDone(pos); a < b; ++a) {
        Fire(i, &Extra::onStepComplete, mode);
        if (!same()) return;
      }
    }
  }

  if (pos >= full) {
    if (s.parent == kNone) s.playing = false;
    if (!s.complete) {
      s.complete = true;
      if (mode != Mode::Silent) {
        Fire(i, &Extra::onComplete, Mode::Update);
        if (!same()) return;
      }
      if (s.parent == kNone && s.autoKill && s.complete) KillNow(i, true);
    }
  } else {
    s.complete = false;
    if (pos <= 0 && s.backwards && s.parent == kNone) s.playing = false;
  }
}

void Manager::ApplyValue(Slot& s, double pos) {
  if (s.kind == Kind::Callback || s.kind == Kind::Empty || s.TargetGone()) return;
  float u = 1;
  int64_t loop = 0;
  if (s.duration > 0) {
    double local;
    // The very end belongs to the last loop. Plain floor would give loop 3, local 0 for three 1 s
    // loops at 3.0, and the value would snap back to the start.
    if (pos >= s.Full()) {
      loop = s.loops - 1;
      local = s.duration;
    } else {
      loop = static_cast<int64_t>(std::floor(pos / s.duration));
      local = pos - double(loop) * s.duration;
    }
    float t = static_cast<float>(local / s.duration);
    // Odd loops run mirrored, so two yoyo loops finish back at the start value.
    if (s.loopType == LoopType::Yoyo && (loop & 1)) t = 1 - t;
    u = EaseOf(s, t);
  }
  ApplyFraction(s, u, s.loopType == LoopType::Incremental ? loop : 0);
}

// Writes start + change * (u + loop), which stacks incremental loops: start 0, change 2, loop 2
// and u 0.5 give 5. u can leave 0..1 when the ease overshoots.
void Manager::ApplyFraction(Slot& s, float u, int64_t loop) {
  const float k = u + static_cast<float>(loop);
  auto v3 = [&] {
    return Vec3{s.start[0] + s.change[0] * k, s.start[1] + s.change[1] * k, s.start[2] + s.change[2] * k};
  };
  // Axes outside the mask keep the node's current value, so tweens of separate axes can run on one
  // node together.
  auto merge = [&](Vec3 v, Vec3 cur) {
    if (!(s.axisMask & 1)) v.x = cur.x;
    if (!(s.axisMask & 2)) v.y = cur.y;
    if (!(s.axisMask & 4)) v.z = cur.z;
    return v;
  };
  const float f = s.start[0] + s.change[0] * k;
  switch (s.kind) {
    case Kind::Move:
      s.node->SetPosition(s.axisMask == 7 ? v3() : merge(v3(), s.node->position()));
      break;
    case Kind::LocalMove:
      s.node->SetLocalPosition(s.axisMask == 7 ? v3() : merge(v3(), s.node->localPosition()));
      break;
    case Kind::LocalScale:
      s.node->SetLocalScale(s.axisMask == 7 ? v3() : merge(v3(), s.node->localScale()));
      break;
    case Kind::Rotate:
    case Kind::LocalRotate: {
      Vec3 e = v3();
      // The short way may end at 370 for 10: land on the angles asked for.
      if (u == 1 && loop == 0 && s.rotateMode == RotateMode::Fast && !s.relative) e = {s.end[0], s.end[1], s.end[2]};
      if (s.kind == Kind::Rotate) {
        s.node->SetEulerAngles(e);
      } else {
        s.node->SetLocalEulerAngles(e);
      }
      break;
    }
    case Kind::Jump:
    case Kind::LocalJump: {
      Vec3 p = v3();
      // Each hop is a parabola over the straight line, peaking at jumpPower.
      const float hops = u * static_cast<float>(s.numJumps);
      // Fraction of the current hop: two jumps at u 0.25 give 0.5, and 4 * 0.5 * 0.5 = 1 is full
      // height.
      const float ph = hops - std::floor(hops);
      if (u > 0 && u < 1) p.y += s.jumpPower * 4 * ph * (1 - ph);
      if (s.kind == Kind::Jump) {
        s.node->SetPosition(p);
      } else {
        s.node->SetLocalPosition(p);
      }
      break;
    }
    case Kind::FloatFn:
    case Kind::FloatValue:
      if (s.extra && s.extra->setF) s.extra->setF(f);
      break;
    case Kind::Vec3Fn:
      if (s.extra && s.extra->setV) s.extra->setV(v3());
      break;
    case Kind::ColorFn:
      if (s.extra && s.extra->setC) s.extra->setC(Color{f, v3().y, v3().z, s.start[3] + s.change[3] * k});
      break;
    case Kind::FadeFn:
      // Reads the colour afresh, so red, green and blue changed elsewhere during the fade are
      // kept.
      if (s.extra && s.extra->setC && s.extra->getC) s.extra->setC(s.extra->getC().WithAlpha(f));
      break;
    case Kind::ColorObj:
      s.colorTarget->SetColor(Color{f, v3().y, v3().z, s.start[3] + s.change[3] * k});
      break;
    case Kind::FadeObj:
      s.colorTarget->SetColor(s.colorTarget->GetColor().WithAlpha(f));
      break;
    case Kind::IntValue: {
      const int v = static_cast<int>(std::lround(f));
      // lastInt means nothing until intSent is set, so the first number goes out whatever it is.
      if (!s.intSent || v != s.lastInt) {
        s.intSent = true;
        s.lastInt = v;
        if (s.extra && s.extra->setI) s.extra->setI(v);
      }
      break;
    }
    default:
      break;
  }
}

// Turns the sequence's position into the time its steps see; the ease bends time here, not a
// value. If it maps 0.25 to 0.4, a 2 s loop at 0.5 s shows its steps at 0.8 s.
double Manager::SeqMapped(const Slot& s, double pos) const {
  const double d = s.duration;
  if (d <= 0) return 0;
  int64_t loop;
  double local;
  if (pos >= s.Full()) {
    loop = s.loops - 1;
    local = d;
  } else {
    loop = static_cast<int64_t>(std::floor(pos / d));
    local = pos - double(loop) * d;
  }
  float t = static_cast<float>(local / d);
  if (s.loopType == LoopType::Yoyo && (loop & 1)) t = 1 - t;
  return double(EaseOf(s, t)) * d;
}

// Splits the move from prev to pos at a loop border and hands each piece to Segment in mapped
// time.
void Manager::ApplySequence(uint32_t i, double prev, double pos, Mode mode) {
  Slot& s = At(i);
  const double d = s.duration;
  const uint32_t gen = s.generation, serial = s.serial;
  auto same = [&] { return s.live && s.generation == gen && s.serial == serial; };
  auto loopOf = [&](double p) -> int64_t {
    if (d <= 0) return 0;
    if (p >= s.Full()) return s.loops - 1;
    return static_cast<int64_t>(std::floor(p / d));
  };
  // Mapped time of a loop's start and end (a yoyo loop runs the other way).
  auto mapAt = [&](int64_t loop, double local) {
    if (d <= 0) return 0.0;
    float t = static_cast<float>(local / d);
    if (s.loopType == LoopType::Yoyo && (loop & 1)) t = 1 - t;
    return double(EaseOf(s, t)) * d;
  };
  // A callback at exactly 0 lies outside Segment's usual window, so the first step forward from
  // the start includes that edge. Returning to 0 arms it again.
  const bool edge = !s.edgeDone && prev <= 0 && pos >= prev;
  const int64_t lp = loopOf(prev), lc = loopOf(pos);
  const double mp = SeqMapped(s, prev), mc = SeqMapped(s, pos);
  const bool yoyo = s.loopType == LoopType::Yoyo;

  if (lp == lc) {
    Segment(i, mp, mc, mode, edge);
  } else if (lc > lp) {
    const double endPrev = mapAt(lp, d), startCur = mapAt(lc, 0);
    Segment(i, mp, endPrev, mode, edge);
    if (!same()) return;
    // Unless it is a yoyo, a new loop first puts its steps back, without callbacks. A yoyo loop
    // begins where the last one ended and needs no rewind.
    if (!yoyo) Segment(i, endPrev, startCur, Mode::Silent, false);
    if (!same()) return;
    // After a rewind, callbacks at 0 are due again; at a yoyo turn the piece before has just run
    // them.
    Segment(i, startCur, mc, mode, !yoyo);
  } else {
    const double startPrev = mapAt(lp, 0), endCur = mapAt(lc, d);
    Segment(i, mp, startPrev, mode, false);
    if (!same()) return;
    if (!yoyo) Segment(i, startPrev, endCur, Mode::Silent, false);
    if (!same()) return;
    Segment(i, endCur, mc, mode, false);
  }
  if (!same()) return;
  if (pos > prev || edge) s.edgeDone = true;
  if (pos <= 0) s.edgeDone = false;
}

// Brings the steps from one mapped time to another. Backwards, the list is walked in reverse, so
// when two steps drive the same value the one listed first writes last and its start value stays.
void Manager::Segment(uint32_t i, double from, double to, Mode mode, bool includeEdge) {
  Slot& s = At(i);
  if (!s.extra) return;
  // Steps cannot be added once a sequence runs, so this list stays put.
  const std::vector<SeqItem>& items = s.extra->items;
  const uint32_t gen = s.generation, serial = s.serial;
  auto same = [&] { return s.live && s.generation == gen && s.serial == serial; };
  const bool fwd = to >= from;
  // Complete turns into Silent for inner tweens, which keeps their OnComplete from running.
  const Mode childMode = mode == Mode::Update ? Mode::Update : Mode::Silent;
  const size_t n = items.size();
  for (size_t k = 0; k < n; ++k) {
    const SeqItem& it = items[fwd ? k : n - 1 - k];
    if (it.index == kNone) {
      if (mode != Mode::Update) continue;
      // The window is open at its start and closed at its end, so a callback where two steps meet
      // runs once: one at 0.5 is hit going 0.4 to 0.5, but not going 0.5 to 0.6.
      const bool hit = fwd ? (it.at > from + kEps || (includeEdge && it.at >= from - kEps)) && it.at <= to + kEps
                           : it.at < from - kEps && it.at >= to - kEps;
      if (!hit || !it.fn) continue;
      Guard g(*this);
      try {
        it.fn();
      } catch (const std::exception& e) {
        spdlog::error("tween callback failed: {}", e.what());
      } catch (...) {
        spdlog::error("tween callback failed");
      }
      if (!same()) return;
      continue;
    }
    Slot* c = Resolve(it.index, it.generation);
    if (!c || c->TargetGone()) continue;
    const double s0 = it.at + c->delay;
    const double cfull = c->Full();
    bool fresh = false;
    if (fwd) {
      if (to + kEps < s0) continue;
      if (!c->started) {
        // Update skips inner tweens, so their delay is counted in s0 instead. Steps listed before
        // this one have already moved to `to`, so Startup captures the value they left.
        c->delayDone = true;
        if (!Startup(it.index, childMode)) continue;
        if (!same()) return;
        fresh = true;
      }
    } else if (!c->started) {
      continue;
    }
    // A step at 1.0 with delay 0.2 and length 0.5 gets 0.2 when to is 1.4, and stays at 0.5 for
    // later times, so a jump past it still lands on its end.
    const double cp = std::clamp(to - s0, 0.0, cfull);
    // A fresh tween already stands at position 0; without this test its start value would not be
    // written when cp is 0.
    if (fresh || cp != c->position) SetPosition(it.index, cp, childMode);
    if (!same()) return;
  }
}

// Does nothing outside Mode::Update, so SetPosition passes that mode itself to run OnComplete in
// Mode::Complete. An exception is logged and goes no further, so the other tweens still get their
// step.
void Manager::Fire(uint32_t i, std::function<void()> Extra::*which, Mode mode) {
  if (mode != Mode::Update) return;
  Slot& s = At(i);
  if (!s.extra) return;
  const std::function<void()>& fn = (*s.extra).*which;
  if (!fn) return;
  Guard g(*this);
  try {
    fn();
  } catch (const std::exception& e) {
    spdlog::error("tween callback failed: {}", e.what());
  } catch (...) {
    spdlog::error("tween callback failed");
  }
}

// Leaves Extra in place, because the callback running now may be stored there. Handles go stale
// before OnKill runs, so they already answer "not active" inside it.
void Manager::KillNow(uint32_t i, bool fireOnKill) {
  Slot& s = At(i);
  if (!s.live) return;
  Guard g(*this);
  s.live = false;
  s.playing = false;
  // 0 is the generation of an empty handle, so a wrapped counter skips it.
  if (++s.generation == 0) s.generation = 1;
  --liveCount_;
  pending_.push_back(i);
  // Inner tweens die with their sequence, without their OnKill.
  if (s.kind == Kind::Sequence && s.extra)
    for (const SeqItem& it : s.extra->items)
      if (it.index != kNone && Resolve(it.index, it.generation)) KillNow(it.index, false);
  if (fireOnKill && s.extra && s.extra->onKill) {
    try {
      s.extra->onKill();
    } catch (const std::exception& e) {
      spdlog::error("tween callback failed: {}", e.what());
    } catch (...) {
      spdlog::error("tween callback failed");
    }
  }
}

void Manager::Flush() {
  if (flushing_ || pending_.empty()) return;
  flushing_ = true;
  // Destroyed after the loop: a captured object's destructor may call back in.
  std::vector<std::unique_ptr<Extra>> trash;
  std::vector<uint32_t> list;
  list.swap(pending_);
  // Must come before the slots go to free_: a reused slot is live again, and its old entry would
  // make Update step it twice.
  order_.erase(std::remove_if(order_.begin(), order_.end(), [this](uint32_t i) { return !At(i).live; }), order_.end());
  for (uint32_t i : list) {
    Slot& s = At(i);
    trash.push_back(std::move(s.extra));
    // The generation outlives the reset, or old handles could match the next tween in this slot.
    const uint32_t gen = s.generation;
    s = Slot{};
    s.generation = gen;
    free_.push_back(i);
  }
  flushing_ = false;
  trash.clear();
}

void Manager::Restart(uint32_t i, bool includeDelay, bool andPlay) {
  Guard g(*this);
  Slot& s = At(i);
  if (s.parent != kNone) return;
  ++s.serial;
  s.backwards = false;
  // Writes the start value back. For a tween without length, position 0 is also the end, and
  // SetPosition would complete it and perhaps kill it.
  if (s.started && s.Full() > 0) {
    SetPosition(i, 0, Mode::Silent);
    if (!s.live) return;
  }
  s.position = 0;
  s.complete = false;
  s.edgeDone = false;
  if (includeDelay) {
    s.delayElapsed = 0;
    s.delayDone = s.delay <= 0;
  }
  s.playing = andPlay;
}

// Jumps to the end as if the delay had passed; SetPosition then runs OnComplete and the auto-kill.
// Without callbacks, a tween that hasn't started skips OnStart too.
void Manager::Complete(uint32_t i, bool withCallbacks) {
  Guard g(*this);
  Slot& s = At(i);
  if (s.parent != kNone || s.Endless() || !s.live) return;
  ++s.serial;
  const Mode mode = withCallbacks ? Mode::Update : Mode::Complete;
  s.delayDone = true;
  s.delayElapsed = s.delay;
  const uint32_t gen = s.generation;
  if (!s.started && !Startup(i, mode)) return;
  if (!s.live || s.generation != gen) return;
  s.backwards = false;
  SetPosition(i, s.Full(), mode);
}

void Manager::Kill(uint32_t i, bool complete, bool fireOnKill) {
  Guard g(*this);
  Slot& s = At(i);
  const uint32_t gen = s.generation;
  if (complete && s.live && s.parent == kNone) Complete(i, false);
  // Completing may have auto-killed the tween already, with its OnKill.
  if (s.live && s.generation == gen) KillNow(i, fireOnKill);
}

void Manager::Goto(uint32_t i, double position, bool andPlay) {
  Guard g(*this);
  Slot& s = At(i);
  if (s.parent != kNone || !s.live) return;
  ++s.serial;
  s.delayDone = true;
  const uint32_t gen = s.generation;
  if (!s.started && !Startup(i, Mode::Silent)) return;
  // With this mode, landing on the end still runs OnComplete, while OnUpdate and OnStepComplete
  // stay quiet.
  SetPosition(i, position, Mode::Complete);
  if (s.live && s.generation == gen && !s.complete) s.playing = andPlay;
}

int Manager::KillAll(bool complete) {
  Guard g(*this);
  int n = 0;
  // Tweens created by callbacks during the loop land behind cnt and survive.
  const size_t cnt = order_.size();
  for (size_t k = 0; k < cnt; ++k) {
    const uint32_t i = order_[k];
    Slot& s = At(i);
    if (!s.live || s.parent != kNone) continue;
    ++n;
    if (s.TargetGone()) {
      KillNow(i, false);
    } else {
      Kill(i, complete, true);
    }
  }
  return n;
}

void Manager::Clear() {
  Guard g(*this);
  for (uint32_t i = 0; i < count_; ++i) {
    Slot& s = At(i);
    if (s.live) KillNow(i, false);
  }
}

// Matches inside sequences count too, but end without OnKill or completion.
int Manager::KillTarget(const void* target, bool complete) {
  if (!target) return 0;
  Guard g(*this);
  int n = 0;
  const uint32_t cnt = count_;
  for (uint32_t i = 0; i < cnt; ++i) {
    Slot& s = At(i);
    if (!s.live || (s.targetId != target && s.linkId != target)) continue;
    ++n;
    if (s.parent != kNone || s.TargetGone()) {
      KillNow(i, false);  // a sequence skips a step whose tween is gone
    } else {
      Kill(i, complete, true);
    }
  }
  return n;
}

bool Manager::IsTweening(const void* target) {
  if (!target) return false;
  for (uint32_t i = 0; i < count_; ++i) {
    Slot& s = At(i);
    if (!s.live || s.TargetGone() || (s.targetId != target && s.linkId != target)) continue;
    // SetPosition leaves an inner tween's playing flag alone, so the sequence holding it is asked
    // instead.
    const Slot& top = s.parent == kNone ? s : At(s.parent);
    if (top.playing && !top.complete) return true;
  }
  return false;
}

void Manager::SetPlayingAll(bool playing) {
  for (uint32_t i = 0; i < count_; ++i) {
    Slot& s = At(i);
    if (!s.live || s.parent != kNone) continue;
    // A tween that finished forwards and was kept stays stopped; one turned backwards may run
    // again.
    s.playing = playing && !(s.complete && !s.backwards);
  }
}

bool Manager::Nest(uint32_t seq, uint32_t child, double at) {
  Slot& q = At(seq);
  Slot& c = At(child);
  if (q.started || q.position > 0) {
    spdlog::warn("tween: a sequence that has started takes no more steps");
    return false;
  }
  // Walks up through the parents, since a ring of sequences would make Segment recurse without
  // end.
  for (uint32_t p = seq; p != kNone; p = At(p).parent)
    if (p == child) {
      spdlog::warn("tween: a sequence cannot contain itself");
      return false;
    }
  // A started tween has already captured its start value, and one with a parent is driven
  // elsewhere.
  if (c.parent != kNone || c.started) {
    spdlog::warn("tween: only a fresh tween can join a sequence");
    return false;
  }
  if (c.loops < 0) c.loops = 1;  // an endless step would never let the sequence end
  c.parent = seq;
  Extra& x = q.X();
  x.items.push_back(SeqItem{at, child, c.generation, {}});
  x.lastInsertAt = at;
  // A step at 1.0 with delay 0.2 and two loops of 0.5 s ends at 2.2; one that ends earlier than
  // the sequence leaves the duration as it is.
  q.duration = static_cast<float>(std::max<double>(q.duration, at + c.delay + c.Full()));
  return true;
}

}  // namespace tb::tween::detail
