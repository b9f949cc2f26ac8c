// A scriptable advertising backend for tests. It remembers every request
// and answers only when told; each answer is posted to the main-thread
// queue, so it reaches the game at the start of the next frame, as a real
// SDK's would. A test can hold an answer back, fail it or deliver it after
// the player has moved on.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/services/AdNetwork.h"

namespace tb {

class ScriptedAdNetwork : public AdNetwork {
 public:
  struct LoadRequest {
    AdFormat format;
    std::string unit;
    double time;  ///< game seconds (Time::time) of the request
  };
  struct ShowRequest {
    AdFormat format;
    std::string placement;
  };

  void Initialize(std::function<void()> onInitialized) override;
  void SetListener(AdNetworkListener listener) override { listener_ = std::move(listener); }
  void Load(AdFormat format, const std::string& adUnit) override;
  bool IsReady(AdFormat format) const override { return ready_[static_cast<size_t>(format)]; }
  void Show(AdFormat format, const std::string& placement) override;
  void Hide(AdFormat format) override { hides.push_back(format); }
  std::string CountryCode() const override { return "VN"; }

  // Answers, each arriving at the next frame.
  void FinishInitialize();
  void AnswerLoad(AdFormat format, bool filled, const std::string& error = "No fill");
  void FailDisplay(AdFormat format, const std::string& error);
  void Displayed(AdFormat format);
  void Clicked(AdFormat format);
  void Reward(AdFormat format);
  void Hidden(AdFormat format);
  void PayRevenue(AdFormat format, const AdRevenueReport& report);
  /// Makes `format` ready at once, without a callback (set-up of a test).
  void SetReady(AdFormat format, bool ready) { ready_[static_cast<size_t>(format)] = ready; }

  /// Requests seen so far.
  std::vector<LoadRequest> loads;
  std::vector<ShowRequest> shows;
  std::vector<AdFormat> hides;
  bool initializeAsked = false;
  /// When true, Initialize answers by itself (at the next frame).
  bool autoInitialize = true;

  int LoadCount(AdFormat format) const;

 private:
  void Post(std::function<void(ScriptedAdNetwork&)> call);
  AdNetworkListener listener_;
  std::array<bool, kAdFormatCount> ready_{};
  std::function<void()> onInitialized_;
  std::shared_ptr<ScriptedAdNetwork*> self_ = std::make_shared<ScriptedAdNetwork*>(this);

 public:
  ~ScriptedAdNetwork() override { *self_ = nullptr; }
};

}  // namespace tb
