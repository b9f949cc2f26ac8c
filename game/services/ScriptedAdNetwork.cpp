/*
 * Turns a test's scripted answers into listener callbacks and keeps load and show requests in
 * lists the test can inspect. Each scripted answer goes through Post, which queues a closure and
 * looks the object up again when it runs. Readiness links the two sides: a filled load sets it,
 * and showing a format other than the banner or mrec clears it.
 */
#include "game/services/ScriptedAdNetwork.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"

namespace tb {

// The queued call holds only a weak reference to the cell self_, which the destructor sets to
// null. An answer still queued when the network is destroyed finds no object and is dropped.
void ScriptedAdNetwork::Post(std::function<void(ScriptedAdNetwork&)> call) {
  std::weak_ptr<ScriptedAdNetwork*> weak = self_;
  MainThreadQueue::Get().Post([weak, call = std::move(call)] {
    auto self = weak.lock();
    if (self && *self) call(**self);
  });
}

void ScriptedAdNetwork::Initialize(std::function<void()> onInitialized) {
  initializeAsked = true;
  onInitialized_ = std::move(onInitialized);
  if (autoInitialize) FinishInitialize();
}

void ScriptedAdNetwork::FinishInitialize() {
  Post([](ScriptedAdNetwork& n) {
    if (n.onInitialized_) n.onInitialized_();
  });
}

void ScriptedAdNetwork::Load(AdFormat format, const std::string& adUnit) {
  loads.push_back({format, adUnit, Time::time()});
}

void ScriptedAdNetwork::Show(AdFormat format, const std::string& placement) {
  shows.push_back({format, placement});
  // IsReady turns false at the request itself, before any display answer is scripted; the banner
  // and mrec keep their readiness.
  if (format != AdFormat::Banner && format != AdFormat::Mrec) ready_[static_cast<size_t>(format)] = false;
}

void ScriptedAdNetwork::AnswerLoad(AdFormat format, bool filled, const std::string& error) {
  Post([format, filled, error](ScriptedAdNetwork& n) {
    // Set before the listener runs, so a loaded handler that asks IsReady already sees true.
    n.ready_[static_cast<size_t>(format)] = filled;
    if (filled && n.listener_.loaded) n.listener_.loaded(format);
    if (!filled && n.listener_.loadFailed) n.listener_.loadFailed(format, error);
  });
}

void ScriptedAdNetwork::FailDisplay(AdFormat format, const std::string& error) {
  Post([format, error](ScriptedAdNetwork& n) {
    if (n.listener_.displayFailed) n.listener_.displayFailed(format, error);
  });
}

void ScriptedAdNetwork::Displayed(AdFormat format) {
  Post([format](ScriptedAdNetwork& n) {
    if (n.listener_.displayed) n.listener_.displayed(format);
  });
}

void ScriptedAdNetwork::Clicked(AdFormat format) {
  Post([format](ScriptedAdNetwork& n) {
    if (n.listener_.clicked) n.listener_.clicked(format);
  });
}

void ScriptedAdNetwork::Reward(AdFormat format) {
  Post([format](ScriptedAdNetwork& n) {
    if (n.listener_.rewardReceived) n.listener_.rewardReceived(format);
  });
}

void ScriptedAdNetwork::Hidden(AdFormat format) {
  Post([format](ScriptedAdNetwork& n) {
    if (n.listener_.hidden) n.listener_.hidden(format);
  });
}

void ScriptedAdNetwork::PayRevenue(AdFormat format, const AdRevenueReport& report) {
  Post([format, report](ScriptedAdNetwork& n) {
    if (n.listener_.revenuePaid) n.listener_.revenuePaid(format, report);
  });
}

int ScriptedAdNetwork::LoadCount(AdFormat format) const {
  int n = 0;
  for (const LoadRequest& l : loads) n += l.format == format ? 1 : 0;
  return n;
}

}  // namespace tb
