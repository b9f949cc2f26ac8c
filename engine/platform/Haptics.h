// Haptics: short vibration pulses. On a phone these map to the system's
// impact and notification feedback; on the desktop the first game controller
// (or other SDL haptic device) rumbles, and without one a pulse only reaches
// the observer. Whether a pulse should happen at all (the player's vibration
// switch) is the caller's rule, not this service's.
#pragma once

#include <functional>

namespace tb {

enum class HapticKind { MediumImpact, LightImpact, Warning };

class Haptics {
 public:
  using Observer = std::function<void(const char* kindName)>;

  /// Looks for a rumble device; call again when a controller is plugged in. False when none is found.
  static bool Open();
  /// Releases the device (and the SDL subsystems Open started).
  static void Close();
  static bool hasDevice();

  /// One pulse: tells the observer, then rumbles the device if there is one.
  static void Pulse(HapticKind kind);
  /// "MediumImpact", "LightImpact" or "Warning".
  static const char* KindName(HapticKind kind);
  /// Sees every pulse (an empty function clears it).
  static void SetObserver(Observer observer);
};

}  // namespace tb
