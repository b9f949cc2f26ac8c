/*
 * Checks that pulses reach a registered observer by kind name and in call order, even with no
 * haptic device opened, and that an emptied observer hears nothing more.
 */
#include "engine/platform/Haptics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb {
namespace {

TEST(Haptics, ObserverSeesEveryPulseByName) {
  std::vector<std::string> seen;
  Haptics::SetObserver([&](const char* kind) { seen.emplace_back(kind); });
  Haptics::Pulse(HapticKind::MediumImpact);  // no device opened: only the observer hears it
  Haptics::Pulse(HapticKind::LightImpact);
  Haptics::Pulse(HapticKind::Warning);
  Haptics::SetObserver({});
  // Sent after the observer is emptied, so the expected list holds one Warning, not two.
  Haptics::Pulse(HapticKind::Warning);
  EXPECT_EQ(seen, (std::vector<std::string>{"MediumImpact", "LightImpact", "Warning"}));
  EXPECT_FALSE(Haptics::hasDevice());
}

}  // namespace
}  // namespace tb
