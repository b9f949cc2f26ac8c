// The advertising SDKs as the game sees them: a small backend interface.
// A backend may work on other threads, but every listener call reaches the
// game on the main thread, at the start of a later frame (MainThreadQueue).
// Two backends exist: BuiltInAdNetwork (our own stand-in network, the
// default) and ScriptedAdNetwork (tests hold answers back, fail them or
// deliver them late). The rules (capping, back-off, rewards) live in the
// managers that use a backend, never in one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/services/ServicesConfig.h"

namespace tb {

/// One paid impression as a network reports it.
struct AdRevenueReport {
  std::string networkName, adUnitIdentifier, placement;
  double revenue = 0;  ///< USD
};

struct AdNetworkListener {
  std::function<void(AdFormat)> loaded;
  std::function<void(AdFormat, const std::string& error)> loadFailed;
  std::function<void(AdFormat, const std::string& error)> displayFailed;
  std::function<void(AdFormat)> displayed;
  std::function<void(AdFormat)> clicked;
  std::function<void(AdFormat)> hidden;
  std::function<void(AdFormat)> rewardReceived;
  std::function<void(AdFormat, const AdRevenueReport&)> revenuePaid;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  /// Starts the SDK; `onInitialized` runs on the main thread once it is ready.
  virtual void Initialize(std::function<void()> onInitialized) = 0;
  virtual void SetListener(AdNetworkListener listener) = 0;
  /// Asks for an advertisement of `format`; the answer is `loaded` or `loadFailed`.
  virtual void Load(AdFormat format, const std::string& adUnit) = 0;
  virtual bool IsReady(AdFormat format) const = 0;
  /// Shows the loaded advertisement; `displayFailed`, or `displayed` ... `hidden` follow.
  virtual void Show(AdFormat format, const std::string& placement) = 0;
  /// Takes a banner or medium rectangle off the screen (and drops it).
  virtual void Hide(AdFormat format) = 0;
  /// The country the SDK's configuration reports.
  virtual std::string CountryCode() const { return ""; }
  /// Called once a frame on the main thread.
  virtual void Tick() {}
};

}  // namespace tb
