/*
 * Keeps two global, non-owning pointers, to the current service and to the host that draws its
 * form, and implements the built-in service on them. RequestInfoUpdate must have finished before
 * LoadAndShowConsentFormIfRequired will go on; Form then passes the host a callback that stores
 * the answer. Results are handed out through the main-thread queue, so a caller's callback does
 * not run inside its own call.
 */
#include "game/services/ConsentService.h"

#include <memory>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Trace.h"
#include "engine/storage/SettingsStore.h"

namespace tb {

namespace {
ConsentFormHost* g_formHost = nullptr;
ConsentService* g_service = nullptr;
}  // namespace

ConsentFormHost* ConsentFormHost::Current() { return g_formHost; }
void ConsentFormHost::SetCurrent(ConsentFormHost* host) { g_formHost = host; }
ConsentService* ConsentService::Current() { return g_service; }
void ConsentService::SetCurrent(ConsentService* service) { g_service = service; }

BuiltInConsentService::~BuiltInConsentService() {
  *self_ = nullptr;
  if (g_service == this) g_service = nullptr;
}

void BuiltInConsentService::RequestInfoUpdate(Done done) {
  std::weak_ptr<BuiltInConsentService*> weak = self_;
  MainThreadQueue::Get().Post([weak, done = std::move(done)] {
    auto self = weak.lock();
    // If the service is gone by then, `done` is not called at all.
    if (!self || !*self) return;
    (*self)->updated_ = true;
    if (done) done("");
  });
}

void BuiltInConsentService::Form(Done done) {
  ConsentFormHost* host = ConsentFormHost::Current();
  std::weak_ptr<BuiltInConsentService*> weak = self_;
  auto answered = [weak, done](bool agreed) {
    auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->store_.SetInt(kAnswerKey, agreed ? 1 : 0);
    (*self)->store_.Save();
    Trace::Event("consent", {{"agreed", agreed}});
    MainThreadQueue::Get().Post([done] {
      if (done) done("");
    });
  };
  // A missing host and one that refuses end the same way, and no answer is stored.
  if (!host || !host->OpenConsentForm(answered)) {
    MainThreadQueue::Get().Post([done] {
      if (done) done("no screen to show the consent form on");
    });
  }
}

void BuiltInConsentService::LoadAndShowConsentFormIfRequired(Done done) {
  if (!updated_) {
    MainThreadQueue::Get().Post([done] {
      if (done) done("the consent information was not updated");
    });
    return;
  }
  // Reports success with no form shown, for an earlier refusal as well as an agreement.
  if (!required_ || store_.HasKey(kAnswerKey)) {
    MainThreadQueue::Get().Post([done] {
      if (done) done("");
    });
    return;
  }
  Form(std::move(done));
}

bool BuiltInConsentService::PrivacyOptionsRequired() const { return required_ && store_.HasKey(kAnswerKey); }

// Skips the checks above, so a player who has answered gets the form again and the new answer
// replaces the old one.
void BuiltInConsentService::ShowPrivacyOptionsForm(Done done) { Form(std::move(done)); }

}  // namespace tb
