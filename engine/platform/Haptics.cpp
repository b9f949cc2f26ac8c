/*
 * Plays vibration pulses through one SDL device kept in a static state that all the methods share.
 * Open picks the device, preferring a game controller with rumble over a plain haptic device, and
 * Pulse turns a kind into motor strengths and a length for whichever is held. Close releases it,
 * after which Open can search again. Without a device Pulse still tells the observer.
 */
#include "engine/platform/Haptics.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdint>

namespace tb {
namespace {

struct Rumble {
  uint16_t low;   // low-frequency motor, 0..65535
  uint16_t high;  // high-frequency motor
  uint32_t ms;
};

// A warning is a long, strong buzz; impacts are short taps.
Rumble RumbleFor(HapticKind kind) {
  switch (kind) {
    case HapticKind::MediumImpact:
      return {0x6000, 0x9000, 35};
    case HapticKind::LightImpact:
      return {0x2000, 0x6000, 20};
    case HapticKind::Warning:
      return {0xC000, 0xC000, 160};
  }
  return {0, 0, 0};
}

struct State {
  Haptics::Observer observer;
  SDL_GameController* controller = nullptr;
  SDL_Haptic* haptic = nullptr;
  uint32_t subsystems = 0;  // what Open started and Close must stop
};

State& S() {
  static State s;
  return s;
}

}  // namespace

const char* Haptics::KindName(HapticKind kind) {
  switch (kind) {
    case HapticKind::MediumImpact:
      return "MediumImpact";
    case HapticKind::LightImpact:
      return "LightImpact";
    case HapticKind::Warning:
      return "Warning";
  }
  return "Unknown";
}

void Haptics::SetObserver(Observer observer) { S().observer = std::move(observer); }

bool Haptics::hasDevice() { return S().controller || S().haptic; }

bool Haptics::Open() {
  State& s = S();
  if (hasDevice()) return true;
  const uint32_t want = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
  // A search that found nothing leaves the subsystems running, so a later Open skips this start.
  // SDL counts starts, and Close undoes just one.
  if (!(s.subsystems & want)) {
    if (SDL_InitSubSystem(want) != 0) {
      spdlog::info("haptics: unavailable ({})", SDL_GetError());
      return false;
    }
    s.subsystems = want;
  }
  for (int i = 0; i < SDL_NumJoysticks() && !s.controller; ++i) {
    if (!SDL_IsGameController(i)) continue;
    if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
      // Rumble can only be asked of an opened controller, so one without it is closed again and
      // the search goes on.
      if (SDL_GameControllerHasRumble(c)) {
        s.controller = c;
        spdlog::info("haptics: rumbling {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "controller");
      } else {
        SDL_GameControllerClose(c);
      }
    }
  }
  // Skipped once a controller is held, so at most one of the two pointers is set.
  for (int i = 0; i < SDL_NumHaptics() && !s.controller && !s.haptic; ++i) {
    if (SDL_Haptic* h = SDL_HapticOpen(i)) {
      if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
        s.haptic = h;
        spdlog::info("haptics: rumbling {}", SDL_HapticName(i) ? SDL_HapticName(i) : "haptic device");
      } else {
        SDL_HapticClose(h);
      }
    }
  }
  return hasDevice();
}

void Haptics::Close() {
  State& s = S();
  // Devices close before their subsystems stop, and the cleared fields make a second Close do
  // nothing.
  if (s.controller) SDL_GameControllerClose(s.controller);
  if (s.haptic) SDL_HapticClose(s.haptic);
  s.controller = nullptr;
  s.haptic = nullptr;
  if (s.subsystems) SDL_QuitSubSystem(s.subsystems);
  s.subsystems = 0;
}

void Haptics::Pulse(HapticKind kind) {
  State& s = S();
  if (s.observer) s.observer(KindName(kind));
  const Rumble r = RumbleFor(kind);
  if (s.controller) {
    if (SDL_GameControllerRumble(s.controller, r.low, r.high, r.ms) != 0)
      spdlog::debug("haptics: rumble failed ({})", SDL_GetError());
  } else if (s.haptic) {
    // This call takes one strength from 0 to 1, so the stronger motor value decides: LightImpact
    // gives 0x6000 / 65535, about 0.375.
    const float strength = static_cast<float>(r.low > r.high ? r.low : r.high) / 65535.0f;
    if (SDL_HapticRumblePlay(s.haptic, strength, r.ms) != 0)
      spdlog::debug("haptics: rumble failed ({})", SDL_GetError());
  }
}

}  // namespace tb
