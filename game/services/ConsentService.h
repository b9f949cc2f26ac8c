// The consent service as the game sees it, and our built-in one: when
// consent is required (a setting) and the player has not answered yet, it
// shows an in-game consent form; the answer is kept in the settings store
// ("ConsentServiceAnswer": 1 agreed, 0 declined). Answers arrive on a later
// frame through the main-thread queue. Once answered, the privacy options
// (the same form, to change the answer) are required for this player.
#pragma once

#include <functional>
#include <string>

namespace tb {

class SettingsStore;

/// Where the consent form is drawn; `answered(agreed)` runs when the player chooses.
class ConsentFormHost {
 public:
  virtual ~ConsentFormHost() = default;
  virtual bool OpenConsentForm(std::function<void(bool agreed)> answered) = 0;
  static ConsentFormHost* Current();
  static void SetCurrent(ConsentFormHost* host);
};

class ConsentService {
 public:
  using Done = std::function<void(const std::string& error)>;  ///< empty error: success
  virtual ~ConsentService() = default;
  virtual void RequestInfoUpdate(Done done) = 0;
  /// Shows the form when the player must answer; `done` when it is dismissed (at once when no form is needed).
  virtual void LoadAndShowConsentFormIfRequired(Done done) = 0;
  virtual bool PrivacyOptionsRequired() const = 0;
  virtual void ShowPrivacyOptionsForm(Done done) = 0;

  /// The service of the run (null: none).
  static ConsentService* Current();
  static void SetCurrent(ConsentService* service);
};

class BuiltInConsentService : public ConsentService {
 public:
  static constexpr const char* kAnswerKey = "ConsentServiceAnswer";
  BuiltInConsentService(bool required, SettingsStore& store) : required_(required), store_(store) {}
  ~BuiltInConsentService() override;

  void RequestInfoUpdate(Done done) override;
  void LoadAndShowConsentFormIfRequired(Done done) override;
  bool PrivacyOptionsRequired() const override;
  void ShowPrivacyOptionsForm(Done done) override;

 private:
  void Form(Done done);
  bool required_;
  SettingsStore& store_;
  bool updated_ = false;
  std::shared_ptr<BuiltInConsentService*> self_ = std::make_shared<BuiltInConsentService*>(this);
};

}  // namespace tb
