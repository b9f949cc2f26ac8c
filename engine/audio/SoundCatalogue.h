// The game's sound effects as synthesiser recipes, and ClipBank, the named
// clips rendered from them (plus the music loop) once at start-up. Names:
//   interface: "click" "popup" "spin" "reward" "close" "collect" "grab"
//   battle:    "hit1".."hit4" "bossHit1".."bossHit3" "girlHit1" "girlHit2"
//              "weapon" "item" "treasure" "diamond" "key" "change"
//              "cheer1" "cheer2" "attack" "fall" "win" "lose"
//   music:     "theme"
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

namespace tb {

struct SoundRecipe {
  std::string name;
  std::vector<SynthLayer> layers;
  float peak = 0.8f;  // loudness of the finished clip
};

/// Every effect recipe of the game, in a fixed order.
const std::vector<SoundRecipe>& DefaultSoundRecipes();

/// Name of the music loop in the default bank.
inline constexpr const char* kThemeClip = "theme";

class ClipBank {
 public:
  void Add(AudioClip clip);
  /// The clip of that name, or null (logged) when there is none.
  ClipRef Get(std::string_view name) const;
  bool Has(std::string_view name) const { return clips_.find(name) != clips_.end(); }
  /// Clips for a list of names, skipping (and logging) missing ones.
  std::vector<ClipRef> GetList(std::initializer_list<std::string_view> names) const;
  /// Every clip whose name starts with `prefix` followed by a digit ("hit" -> hit1, hit2...), in name order.
  std::vector<ClipRef> GetNumbered(std::string_view prefix) const;
  size_t size() const { return clips_.size(); }
  const std::map<std::string, ClipRef, std::less<>>& clips() const { return clips_; }

  /// Renders every default recipe and the theme music.
  static ClipBank BuildDefault(int sampleRate = kAudioSampleRate);

 private:
  std::map<std::string, ClipRef, std::less<>> clips_;
};

}  // namespace tb
