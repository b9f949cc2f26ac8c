/*
 * Delivers a test's scripted answers through the main-thread queue, so callbacks run later rather
 * than inside the call.
 */
#include "game/services/AnalyticsBackend.h"

#include "engine/core/MainThreadQueue.h"

namespace tb {

void ScriptedAnalytics::AnswerCheck(bool available, const std::string& result) {
  std::weak_ptr<ScriptedAnalytics*> weak = self_;
  MainThreadQueue::Get().Post([weak, available, result] {
    auto self = weak.lock();
    if (!self || !*self || !(*self)->check_) return;
    // Moved out before the call, so each request is answered once and the callback may start a new
    // one.
    auto done = std::move((*self)->check_);
    done(available, result);
  });
}

void ScriptedAnalytics::AnswerFetch(bool ok, const RemoteConfigValues& values, const std::string& error) {
  std::weak_ptr<ScriptedAnalytics*> weak = self_;
  MainThreadQueue::Get().Post([weak, ok, values, error] {
    auto self = weak.lock();
    if (!self || !*self || !(*self)->fetch_) return;
    auto done = std::move((*self)->fetch_);
    done(ok, error, values);
  });
}

}  // namespace tb
