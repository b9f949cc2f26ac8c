/*
 * Simulates an advertising network with timed loads, random outcomes and in-game screens. Load and
 * Initialize put their work in a list of due actions that runs only from Tick, so without regular
 * ticks nothing loads. Results change the format's slot at once, then travel through the worker
 * and the main-thread queue to the listener, which therefore hears of a change after the slot
 * already shows it. A shared token holding the network's address lets calls still under way notice
 * that the network is gone.
 */
#include "game/services/BuiltInAdNetwork.h"

#include <spdlog/spdlog.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/net/Connectivity.h"
#include "game/services/AdScreenHost.h"

namespace tb {

// The SDK's own thread: every callback passes through it on its way to the main thread.
class BuiltInAdNetwork::Worker {
 public:
  Worker() : thread_([this] { Run(); }) {}
  // Jobs already queued still run before the join returns, because Run leaves only once the queue
  // is empty.
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Submit(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping with nothing left
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // The lock is released while the job runs, so Submit is not held up by it and a job may
      // itself submit another.
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  // Declared last so that the mutex, condition, queue and stop flag exist before the thread starts
  // using them.
  std::thread thread_;
};

BuiltInAdNetwork::BuiltInAdNetwork(std::string name, const ServicesSettings& settings)
    : name_(std::move(name)),
      settings_(settings),
      random_(Random::Make()),
      self_(std::make_shared<BuiltInAdNetwork*>(this)),
      worker_(std::make_unique<Worker>()) {
  MainThreadQueue::Get();  // made before the worker posts to it, so it outlives the worker
}

// The token is cleared first. Jobs the worker finishes while joining may still post to the main
// thread, but those calls then find a null pointer and do nothing.
BuiltInAdNetwork::~BuiltInAdNetwork() {
  *self_ = nullptr;
  worker_.reset();
  // The token is already null here, so the closed reports of these screens do not reach back into
  // the network.
  if (AdScreenHost* host = AdScreenHost::Current())
    for (Slot& s : slots_)
      if (s.screen) host->Close(s.screen);
}

// The token and the listener are both looked up when the call runs, not when it is queued, so a
// listener replaced in the meantime receives it.
void BuiltInAdNetwork::Deliver(std::function<void(AdNetworkListener&)> call) {
  std::weak_ptr<BuiltInAdNetwork*> weak = self_;
  worker_->Submit([weak, call = std::move(call)]() mutable {
    MainThreadQueue::Get().Post([weak, call = std::move(call)] {
      auto self = weak.lock();
      if (self && *self) call((*self)->listener_);
    });
  });
}

void BuiltInAdNetwork::Later(double seconds, std::function<void()> run) {
  due_.push_back({Time::unscaledTime() + seconds, std::move(run)});
}

const std::string& BuiltInAdNetwork::Pick(const std::vector<std::string>& list) {
  // Static because a reference is returned. An empty list also draws no random number.
  static const std::string none = "Unknown";
  if (list.empty()) return none;
  return list[static_cast<size_t>(random_.Range(0, static_cast<int>(list.size())))];
}

// Due actions are moved out before any runs, since an action may call Later and change due_ during
// the loop. They run in the order added, not by time: at 1.0, entries due at 0.9, 1.2 and 0.8 run
// as 0.9, then 0.8, and 1.2 stays.
void BuiltInAdNetwork::Tick() {
  const double now = Time::unscaledTime();
  std::vector<Due> ready;
  for (size_t i = 0; i < due_.size();) {
    if (due_[i].at <= now) {
      ready.push_back(std::move(due_[i]));
      due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (Due& d : ready) d.run();
}

void BuiltInAdNetwork::Initialize(std::function<void()> onInitialized) {
  spdlog::info("{}: starting", name_);
  Later(0.2, [this, onInitialized = std::move(onInitialized)]() mutable {
    std::weak_ptr<BuiltInAdNetwork*> weak = self_;
    worker_->Submit([weak, done = std::move(onInitialized)]() mutable {
      MainThreadQueue::Get().Post([weak, done = std::move(done)] {
        auto self = weak.lock();
        if (self && *self && done) done();
      });
    });
  });
}

void BuiltInAdNetwork::Load(AdFormat format, const std::string& adUnit) {
  Slot& s = slot(format);
  // One load at a time per format; a second request is dropped together with its unit.
  if (s.loading) return;
  s.loading = true;
  s.unit = adUnit;
  const AdFormatSettings& f = settings_.format(format);
  const double latency = random_.Range(f.latencyMin, f.latencyMax);
  // Like any network's SDK, nothing loads without a connection.
  const bool online = !ServicesRun::Get().offline && IsNetworkAvailable();
  // The outcome is settled now and only reported after the latency. With a fill of 0.8, a draw of
  // 0.75 loads and 0.85 fails. A fill of 0 or 1, or being offline, takes no draw, which shifts the
  // later numbers of a seeded run.
  const bool fills = online && (f.fill >= 1 || (f.fill > 0 && random_.Value() < f.fill));
  const std::string error = fills ? "" : online ? Pick(f.loadErrors) : "No internet connection";
  Later(latency, [this, format, fills, error] {
    Slot& s = slot(format);
    s.loading = false;
    if (!fills) {
      Deliver([format, error](AdNetworkListener& l) {
        if (l.loadFailed) l.loadFailed(format, error);
      });
      return;
    }
    s.ready = true;
    Deliver([format](AdNetworkListener& l) {
      if (l.loaded) l.loaded(format);
    });
    // Serves a banner or rectangle whose Show came before the load finished. The loaded report is
    // queued first, so it precedes the displayed one.
    if (s.wantShown && !s.screen) Present(format);
  });
}

void BuiltInAdNetwork::Show(AdFormat format, const std::string& placement) {
  Slot& s = slot(format);
  s.placement = placement;
  const bool persistent = format == AdFormat::Banner || format == AdFormat::Mrec;
  if (persistent) {
    s.wantShown = true;
    if (s.ready && !s.screen) Present(format);
    return;
  }
  if (!s.ready) {
    Deliver([format](AdNetworkListener& l) {
      if (l.displayFailed) l.displayFailed(format, "No advertisement is loaded");
    });
    return;
  }
  // A full-screen advertisement is used up by the attempt, even if the display then fails, so
  // another Load is needed before the next Show.
  s.ready = false;
  const AdFormatSettings& f = settings_.format(format);
  if (f.displayFailureRate > 0 && random_.Value() < f.displayFailureRate) {
    const std::string error = Pick(f.displayErrors);
    Deliver([format, error](AdNetworkListener& l) {
      if (l.displayFailed) l.displayFailed(format, error);
    });
    return;
  }
  Present(format);
}

void BuiltInAdNetwork::Present(AdFormat format) {
  Slot& s = slot(format);
  AdScreenHost* host = AdScreenHost::Current();
  const AdFormatSettings& f = settings_.format(format);
  AdScreenRequest request;
  request.format = format;
  request.placement = s.placement;
  request.networkName = Pick(settings_.networkNames);
  request.creative = "creative " + std::to_string(random_.Range(1, 1000));
  request.closeAfter = f.closeAfter;
  request.duration = f.duration;
  // Fixed before the screen opens and captured by value, so later changes to the slot do not alter
  // the report. A range of 0.01 to 0.03 with a draw of 0.5 pays 0.02.
  AdRevenueReport revenue{request.networkName, s.unit, s.placement,
                          f.revenueMin + (f.revenueMax - f.revenueMin) * static_cast<double>(random_.Value())};
  AdScreenEvents events;
  events.shown = [this, format, revenue] {
    Deliver([format, revenue](AdNetworkListener& l) {
      if (l.displayed) l.displayed(format);
      if (l.revenuePaid) l.revenuePaid(format, revenue);
    });
  };
  events.clicked = [this, format] {
    Deliver([format](AdNetworkListener& l) {
      if (l.clicked) l.clicked(format);
    });
  };
  events.rewarded = [this, format] {
    Deliver([format](AdNetworkListener& l) {
      if (l.rewardReceived) l.rewardReceived(format);
    });
  };
  events.closed = [this, format] {
    // Freed before the listener hears of it, so a Show from the hidden callback can open a new
    // screen.
    slot(format).screen = 0;
    Deliver([format](AdNetworkListener& l) {
      if (l.hidden) l.hidden(format);
    });
  };
  // The host may outlive this network: its reports go through the alive token.
  std::weak_ptr<BuiltInAdNetwork*> weak = self_;
  auto guard = [weak](std::function<void()> fn) {
    return [weak, fn = std::move(fn)] {
      auto self = weak.lock();
      if (self && *self && fn) fn();
    };
  };
  events.shown = guard(std::move(events.shown));
  events.clicked = guard(std::move(events.clicked));
  events.rewarded = guard(std::move(events.rewarded));
  events.closed = guard(std::move(events.closed));
  const int id = host ? host->Open(request, std::move(events)) : 0;
  // An id of 0 covers both a missing host and a host that opened nothing.
  if (!id) {
    s.ready = false;
    Deliver([format](AdNetworkListener& l) {
      if (l.displayFailed) l.displayFailed(format, "No screen to show the advertisement on");
    });
    return;
  }
  // Full-screen ids are not kept, so Hide and the destructor close only banners and rectangles.
  if (format == AdFormat::Banner || format == AdFormat::Mrec) s.screen = id;
}

// Dropping wantShown also stops a load still under way from opening a screen. A rectangle stays
// ready and can be shown again without loading, while a banner needs a new Load.
void BuiltInAdNetwork::Hide(AdFormat format) {
  Slot& s = slot(format);
  s.wantShown = false;
  if (s.screen) {
    if (AdScreenHost* host = AdScreenHost::Current()) host->Close(s.screen);
    s.screen = 0;
  }
  if (format == AdFormat::Banner) s.ready = false;  // a banner taken down is destroyed
}

}  // namespace tb
