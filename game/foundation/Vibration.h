// The vibration service: three haptic pulses behind the player's vibration
// switch (the record's isVibra). Buttons give the medium pulse, blows on the
// hero the light one, the blow that ends a fight the warning pattern.
#pragma once

#include "engine/core/Singleton.h"

namespace tb {

class DataManager;

class VibrationManager : public SingletonBehaviour<VibrationManager> {
  TB_COMPONENT(VibrationManager)
 public:
  /// Holds the record whose isVibra switches the pulses; set when the scene is built.
  DataManager* dataManager = nullptr;

  /// The vibration pulse: a medium impact.
  void Vibrate();
  /// The hit pulse: a light impact.
  void VibrateHit();
  /// The last-hit pulse: a warning pattern.
  void VibrateLastHit();
  /// The record's isVibra; false while no record is reachable.
  bool IsVibraOn() const;
};

/// The same pulses on the live VibrationManager; nothing when there is none.
namespace vibration {
void Vibrate();
void VibrateHit();
void VibrateLastHit();
}  // namespace vibration

}  // namespace tb
