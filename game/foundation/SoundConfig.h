// SoundConfig: the battle's sound clips and the random pickers over the
// lists. The battle actors decide which clip to play and play it on their own
// sources (after checking the effects switch, see PlayEffect).
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Random.h"
#include "engine/core/Singleton.h"

namespace tb {

class ClipBank;

class SoundConfig : public SingletonBehaviour<SoundConfig> {
  TB_COMPONENT(SoundConfig)
 public:
  ClipRef change;
  std::vector<ClipRef> getHitClips;
  ClipRef grabAudio;
  ClipRef hitWeapon;
  ClipRef hitTreasure;
  ClipRef hitGirl;
  ClipRef hitDiamond;
  ClipRef singleAttackAudio;
  ClipRef hitItemAudio;
  ClipRef hitKeyAudio;
  std::vector<ClipRef> bossGetHitClips;
  std::vector<ClipRef> girlGetHitClips;
  std::vector<ClipRef> cheerClips;

  /// Fills what the scene left empty from GameClips().
  void Awake() override;
  /// Fills every empty clip and list from `bank`.
  void FillFrom(const ClipBank& bank);

  // Uniform picks; an empty list is a content fault: logged, null returned.
  ClipRef GetRandomHit();
  ClipRef GetRandomBossHit();
  ClipRef GetHitGirlClips();
  ClipRef GetCheerClip();

 private:
  ClipRef Pick(const std::vector<ClipRef>& clips, const char* listName);

  Random random_ = Random::Make();
};

}  // namespace tb
