/*
 * Gives the battle its clips and picks randomly from the lists. Awake fills the gaps from the
 * shared bank, and the pickers then draw from whatever the lists hold. A clip or list that is
 * already set is left alone, so the scene's own choice wins and a second fill changes nothing.
 */
#include "game/foundation/SoundConfig.h"

#include <spdlog/spdlog.h>

#include "engine/audio/SoundCatalogue.h"
#include "game/foundation/GameClips.h"

namespace tb {
namespace {

void Fill(ClipRef& clip, const ClipBank& bank, const char* name) {
  if (!clip) clip = bank.Get(name);
}

// A list counts as set once it has one entry; it is not topped up from the bank.
void Fill(std::vector<ClipRef>& clips, const ClipBank& bank, const char* prefix) {
  if (clips.empty()) clips = bank.GetNumbered(prefix);
}

}  // namespace

void SoundConfig::Awake() {
  SingletonBehaviour::Awake();
  // GameClips() waits if the bank is still being rendered, so this call can block.
  FillFrom(GameClips());
}

void SoundConfig::FillFrom(const ClipBank& bank) {
  Fill(change, bank, "change");
  Fill(getHitClips, bank, "hit");
  Fill(grabAudio, bank, "grab");
  Fill(hitWeapon, bank, "weapon");
  Fill(hitTreasure, bank, "treasure");
  // The bank has no clip of its own for reaching the girl; the win fanfare fits the rescue.
  Fill(hitGirl, bank, "win");
  Fill(hitDiamond, bank, "diamond");
  Fill(singleAttackAudio, bank, "attack");
  Fill(hitItemAudio, bank, "item");
  Fill(hitKeyAudio, bank, "key");
  Fill(bossGetHitClips, bank, "bossHit");
  Fill(girlGetHitClips, bank, "girlHit");
  Fill(cheerClips, bank, "cheer");
}

ClipRef SoundConfig::Pick(const std::vector<ClipRef>& clips, const char* listName) {
  if (clips.empty()) {
    spdlog::error("sound: {} is empty", listName);
    return nullptr;
  }
  // The index relies on Range leaving out its upper bound: three clips give 0, 1 or 2.
  return clips[static_cast<size_t>(random_.Range(0, static_cast<int>(clips.size())))];
}

ClipRef SoundConfig::GetRandomHit() { return Pick(getHitClips, "getHitClips"); }
ClipRef SoundConfig::GetRandomBossHit() { return Pick(bossGetHitClips, "bossGetHitClips"); }
ClipRef SoundConfig::GetHitGirlClips() { return Pick(girlGetHitClips, "girlGetHitClips"); }
ClipRef SoundConfig::GetCheerClip() { return Pick(cheerClips, "cheerClips"); }

}  // namespace tb
