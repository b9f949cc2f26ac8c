/*
 * Gates three haptic pulses behind one saved switch. The member pulses ask IsVibraOn first, and
 * the free functions in the vibration namespace forward to the live manager, so callers need
 * neither a pointer nor an existence check.
 */
#include "game/foundation/Vibration.h"

#include <spdlog/spdlog.h>

#include "engine/platform/Haptics.h"
#include "game/foundation/DataManager.h"

namespace tb {

bool VibrationManager::IsVibraOn() const {
  if (!dataManager || !dataManager->dataSaved) {
    // A scene built without its data manager: stay quiet rather than ignore the player's switch.
    static bool warned = false;
    // The flag is static, so the warning is logged once per process, however many pulses are asked
    // for.
    if (!warned) spdlog::warn("vibration: no save record, pulses are off");
    warned = true;
    return false;
  }
  return dataManager->dataSaved->isVibra;
}

void VibrationManager::Vibrate() {
  if (IsVibraOn()) Haptics::Pulse(HapticKind::MediumImpact);
}

void VibrationManager::VibrateHit() {
  if (IsVibraOn()) Haptics::Pulse(HapticKind::LightImpact);
}

void VibrationManager::VibrateLastHit() {
  if (IsVibraOn()) Haptics::Pulse(HapticKind::Warning);
}

namespace vibration {
void Vibrate() {
  if (VibrationManager::Exists()) VibrationManager::instance->Vibrate();
}
void VibrateHit() {
  if (VibrationManager::Exists()) VibrationManager::instance->VibrateHit();
}
void VibrateLastHit() {
  if (VibrationManager::Exists()) VibrationManager::instance->VibrateLastHit();
}
}  // namespace vibration

}  // namespace tb
