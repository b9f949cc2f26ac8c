#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>

#include <spdlog/spdlog.h>

#include "engine/core/Component.h"
#include "engine/core/RoutineHooks.h"
#include "engine/core/Time.h"

namespace tb {

void Routine::promise_type::unhandled_exception() {
  // Nothing may throw across a frame: log and end this routine only.
  try {
    throw;
  } catch (const std::exception& e) {
    spdlog::error("routine ended by an exception: {}", e.what());
  } catch (...) {
    spdlog::error("routine ended by an unknown exception");
  }
}

namespace detail {
void WaitAwaiter::await_suspend(Routine::Handle h) {
  WaitState s = state;
  s.frame = Time::frameCount();
  if (s.kind == WaitKind::Seconds) s.until = Time::time() + s.until;
  if (s.kind == WaitKind::Realtime) s.until = Time::unscaledTime() + s.until;
  h.promise().wait = std::move(s);
}
}  // namespace detail

namespace {
WaitState Make(WaitKind k) {
  WaitState s;
  s.kind = k;
  return s;
}
}  // namespace

detail::WaitAwaiter NextFrame::operator co_await() const { return {Make(WaitKind::NextFrame)}; }
detail::WaitAwaiter WaitSeconds::operator co_await() const {
  WaitState s = Make(WaitKind::Seconds);
  s.until = seconds;
  return {s};
}
detail::WaitAwaiter WaitRealtime::operator co_await() const {
  WaitState s = Make(WaitKind::Realtime);
  s.until = seconds;
  return {s};
}
detail::WaitAwaiter WaitUntil::operator co_await() const {
  WaitState s = Make(WaitKind::Until);
  s.condition = condition;
  return {s};
}
detail::WaitAwaiter EndOfFrame::operator co_await() const { return {Make(WaitKind::EndOfFrame)}; }

bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
  auto& sched = RoutineScheduler::Get();
  const uint64_t parentId = sched.current_;
  RoutineScheduler::Entry* pe = sched.Find(parentId);
  parent.promise().wait = Make(WaitKind::Child);
  if (!pe || pe->stopped) {
    // The parent was stopped while running (StopAllRoutines from inside): it never resumes, nor does its child.
    if (Handle h = Release()) h.destroy();
    return true;
  }
  const Component* owner = pe->ownerRaw;
  const uint64_t childId = sched.StartChild(owner, Release(), parentId);
  parent.promise().wait.child = childId;
  // The child runs at once, up to its first wait, like a direct call.
  auto it = std::find_if(sched.entries_.begin(), sched.entries_.end(), [&](auto& e) { return e.id == childId; });
  if (it != sched.entries_.end()) sched.ResumeEntry(static_cast<size_t>(it - sched.entries_.begin()));
  // A child that ended without waiting cannot resume its running parent: the parent goes straight on.
  RoutineScheduler::Entry* child = sched.Find(childId);
  if (child && !child->stopped) return true;
  pe = sched.Find(parentId);
  if (!pe || pe->stopped) return true;
  parent.promise().wait = WaitState{};
  return false;
}

RoutineScheduler& RoutineScheduler::Get() {
  static RoutineScheduler& s = [] () -> RoutineScheduler& {
    static RoutineScheduler made;
    // The core's frame loop reaches the scheduler through these.
    RoutineHooks& h = RoutineHooks::Get();
    h.stopOwner = [](const Component* c) { RoutineScheduler::Get().StopOwner(c); };
    h.resumeUpdate = [] { RoutineScheduler::Get().ResumeUpdate(); };
    h.resumeEndOfFrame = [] { RoutineScheduler::Get().ResumeEndOfFrame(); };
    h.clear = [] { RoutineScheduler::Get().Clear(); };
    return made;
  }();
  return s;
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
  for (auto& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

uint64_t RoutineScheduler::StartChild(const Component* owner, Routine::Handle h, uint64_t parentId) {
  Entry e;
  e.id = nextId_++;
  e.owner = Ref<Component>(const_cast<Component*>(owner));
  e.ownerRaw = owner;
  e.handle = h;
  e.parent = parentId;
  entries_.push_back(std::move(e));
  return entries_.back().id;
}

RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (owner && !owner->isActiveAndEnabled()) {
    h.destroy();  // an inactive owner cannot run routines
    return {};
  }
  const uint64_t id = StartChild(owner, h, 0);
  ResumeEntry(entries_.size() - 1);
  if (current_ == 0) Reap();
  return RoutineId{IsRunning(RoutineId{id}) ? id : 0};
}

void RoutineScheduler::ResumeEntry(size_t index) {
  const uint64_t id = entries_[index].id;
  const uint64_t saved = current_;
  entries_[index].running = true;
  current_ = id;
  Routine::Handle h = entries_[index].handle;
  h.promise().wait = WaitState{};
  h.resume();
  current_ = saved;
  // Nothing is reaped while a routine runs, so the entry is still at its index (Find is the fallback).
  Entry* e = index < entries_.size() && entries_[index].id == id ? &entries_[index] : Find(id);
  if (!e) return;
  e->running = false;
  if (!e->handle.done()) return;
  e->stopped = true;
  dirty_ = true;
  // A finished child continues its parent straight away.
  const uint64_t parentId = e->parent;
  if (!parentId) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& p = entries_[i];
    if (p.id == parentId && !p.stopped && !p.running && p.handle.promise().wait.kind == WaitKind::Child &&
        p.handle.promise().wait.child == id) {
      if (p.ownerRaw && !p.owner) {
        p.stopped = true;
        return;
      }
      ResumeEntry(i);
      return;
    }
  }
}

bool RoutineScheduler::Ready(size_t index, bool endOfFrame) {
  const WaitState& w = entries_[index].handle.promise().wait;
  if (endOfFrame) return w.kind == WaitKind::EndOfFrame && Time::frameCount() >= w.frame;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return Time::frameCount() > w.frame;
    case WaitKind::Seconds:
      return Time::frameCount() > w.frame && Time::time() + 1e-6 >= w.until;
    case WaitKind::Realtime:
      return Time::frameCount() > w.frame && Time::unscaledTime() + 1e-6 >= w.until;
    case WaitKind::Until: {
      if (Time::frameCount() <= w.frame) return false;
      if (!w.condition) return true;
      // The condition is the routine's own code: a throw ends this routine only.
      try {
        return w.condition();
      } catch (const std::exception& e) {
        spdlog::error("routine ended by an exception: {}", e.what());
      } catch (...) {
        spdlog::error("routine ended by an unknown exception");
      }
      entries_[index].stopped = true;  // the condition may have grown entries_: index again
      dirty_ = true;
      return false;
    }
    case WaitKind::EndOfFrame:
    case WaitKind::Child:
      return false;
  }
  return false;
}

void RoutineScheduler::ResumePass(bool endOfFrame) {
  // Routines started during this pass wait for the next one. Entries are only
  // appended while walking (reaping waits), so indices stay valid even though
  // conditions and resumed routines may start or stop routines.
  ++walking_;
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (e.stopped || e.running) continue;
    if (e.ownerRaw && !e.owner) {
      e.stopped = true;
      dirty_ = true;
      continue;
    }
    if (Ready(i, endOfFrame) && !entries_[i].stopped) ResumeEntry(i);
  }
  --walking_;
  Reap();
}

void RoutineScheduler::ResumeUpdate() { ResumePass(false); }

void RoutineScheduler::ResumeEndOfFrame() { ResumePass(true); }

void RoutineScheduler::Stop(RoutineId id) {
  // An empty id names no routine; without this the child sweep below would stop every top-level one.
  if (!id) return;
  for (auto& e : entries_)
    if (e.id == id.value) {
      e.stopped = true;
      dirty_ = true;
    }
  // Children of a stopped routine stop with it.
  for (auto& e : entries_)
    if (e.parent == id.value && !e.stopped) Stop(RoutineId{e.id});
  if (current_ == 0) Reap();
}

void RoutineScheduler::StopOwner(const Component* owner) {
  bool any = false;
  for (auto& e : entries_)
    if (e.ownerRaw == owner && !e.stopped) {
      e.stopped = true;
      any = true;
    }
  if (!any) return;
  dirty_ = true;
  if (current_ == 0) Reap();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  for (auto& e : entries_)
    if (e.id == id.value) return !e.stopped;
  return false;
}

size_t RoutineScheduler::Count() const {
  size_t n = 0;
  for (auto& e : entries_) n += e.stopped ? 0 : 1;
  return n;
}

void RoutineScheduler::Reap() {
  if (!dirty_ || current_ != 0 || walking_ > 0) return;
  dirty_ = false;
  // Frames are destroyed outside the vector so their destructors may stop other routines.
  std::vector<Routine::Handle> dead;
  auto keep =
      std::stable_partition(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped || e.running; });
  for (auto it = keep; it != entries_.end(); ++it) dead.push_back(it->handle);
  entries_.erase(keep, entries_.end());
  for (auto h : dead) h.destroy();
}

void RoutineScheduler::Clear() {
  for (auto& e : entries_) e.stopped = true;
  dirty_ = true;
  if (current_ == 0) Reap();
}

}  // namespace tb
