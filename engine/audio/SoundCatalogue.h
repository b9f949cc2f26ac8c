// The game's sound effects as synthesiser recipes, and ClipBank, the named
// clips rendered from them (plus the music loop) once at start-up. Every clip
// belongs to a kind, and all clips of a kind are rendered to the same loudness
// (see ClipKind), so two hits or two pickups sound equally strong. Names:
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
  float peak = 0.8f;  // peak of the layers' mix, before the clip is brought to its kind's loudness
};

/// Every effect recipe of the game, in a fixed order.
const std::vector<SoundRecipe>& DefaultSoundRecipes();

/// What a clip is for, and how loud every clip of it is: `loudnessDb` is the RMS of the clip's loudest
/// 50 ms in dBFS (for "music", the RMS of the whole loop), as the mixer plays it at volume 1.
struct ClipKind {
  std::string_view name;
  float loudnessDb;
};
/// The kind of a clip of the default bank, by its name ("other" for a name the bank does not have).
ClipKind KindOfClip(std::string_view clipName);
/// No clip peaks higher than this (-1 dBFS), whatever its loudness asks.
inline constexpr float kClipPeakCap = 0.891f;

/// RMS of the loudest `window` seconds of the clip (the whole clip when shorter), in dBFS; -inf when silent.
/// `at` gets where that stretch starts, in seconds.
float LoudestWindowDb(const AudioClip& clip, float window = 0.05f, float* at = nullptr);
/// RMS of the whole clip in dBFS.
float RmsDb(const AudioClip& clip);
/// Scales the clip to `loudnessDb` of its kind's measure, keeping the peak under kClipPeakCap.
void MatchLoudness(AudioClip& clip, const ClipKind& kind);
/// Renders a recipe at its kind's loudness.
AudioClip RenderRecipe(const SoundRecipe& recipe, int sampleRate = kAudioSampleRate);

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
  /// The kind's name of a clip (KindOfClip).
  static std::string_view KindOf(std::string_view clipName) { return KindOfClip(clipName).name; }
  const std::map<std::string, ClipRef, std::less<>>& clips() const { return clips_; }

  /// Keeps every clip at 16 bits (AudioClip::StoreAs16Bit); clips handed out before keep their floats.
  void StoreAs16Bit();

  /// Renders every default recipe and the theme music. As16Bit: each clip is stored at 16 bits
  /// as soon as it is rendered (the same clips as StoreAs16Bit afterwards, without holding every
  /// clip's floats at once).
  static ClipBank BuildDefault(int sampleRate = kAudioSampleRate, bool as16Bit = false);

 private:
  std::map<std::string, ClipRef, std::less<>> clips_;
};

}  // namespace tb
