// Our own stand-in advertising network: loads answer after a configurable
// latency with a configurable fill rate and failure texts, advertisements
// are real in-game screens (AdScreenHost), and every impression pays a
// made-up revenue from one of the configured network names. Like a real
// SDK its callbacks come from a worker thread; they reach the game through
// the main-thread queue. Outcomes are drawn on the main thread from a
// generator of the run's seed, so a seeded run repeats.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "game/services/AdNetwork.h"

namespace tb {

class BuiltInAdNetwork : public AdNetwork {
 public:
  /// `name` shows in the log; `settings` give the formats' behaviour and the network names.
  BuiltInAdNetwork(std::string name, const ServicesSettings& settings);
  ~BuiltInAdNetwork() override;

  void Initialize(std::function<void()> onInitialized) override;
  void SetListener(AdNetworkListener listener) override { listener_ = std::move(listener); }
  void Load(AdFormat format, const std::string& adUnit) override;
  bool IsReady(AdFormat format) const override { return slot(format).ready; }
  void Show(AdFormat format, const std::string& placement) override;
  void Hide(AdFormat format) override;
  std::string CountryCode() const override { return settings_.countryCode; }
  void Tick() override;

 private:
  struct Slot {
    bool loading = false, ready = false;
    bool wantShown = false;  // banner, rectangle: show as soon as loaded
    int screen = 0;          // open screen of a banner or rectangle
    std::string unit, placement;
  };
  struct Due {
    double at = 0;
    std::function<void()> run;
  };
  class Worker;

  Slot& slot(AdFormat f) { return slots_[static_cast<size_t>(f)]; }
  const Slot& slot(AdFormat f) const { return slots_[static_cast<size_t>(f)]; }
  /// Hands a listener call to the worker, which queues it for the main thread.
  void Deliver(std::function<void(AdNetworkListener&)> call);
  void Later(double seconds, std::function<void()> run);
  void Present(AdFormat format);
  const std::string& Pick(const std::vector<std::string>& list);

  std::string name_;
  ServicesSettings settings_;
  AdNetworkListener listener_;
  std::array<Slot, kAdFormatCount> slots_{};
  std::vector<Due> due_;
  Random random_;
  std::shared_ptr<BuiltInAdNetwork*> self_;  // read by queued calls; reset when the network goes
  std::unique_ptr<Worker> worker_;
};

}  // namespace tb
