// The looks of the occupants and bosses, made in code: node trees with their
// rig, number, pictures, markers and sound channel, ready to be copied into
// the cells. Rigs come from the authored actor art when it is given; without
// it (headless tests) the actors are built the same way, just without a rig.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/actors/ActorArt.h"

namespace tb {

class BossChallenge;
class DiamondChallenge;
class GirlChallenge;
class ItemChallenge;
class MonsterChallenge;
class Node;
class ObsChallenge;
class StickChallenge;
class StickSkinChallenge;
class TextRenderer;
class TreasureChallenge;
class WeaponChallenge;
struct ListSkinData;
struct SkeletonData;

/// Actor art with the rigs loaded.
struct OccupantArt {
  struct Creature {
    ActorArt art;
    std::shared_ptr<const SkeletonData> rig;
  };
  std::shared_ptr<const SkeletonData> stickRig;  // the hero's rig
  std::vector<Creature> monsters;                // by monster template id
  std::vector<Creature> bosses;                  // by boss template id
  Creature rainbowBoss, girl;
};

/// Loads assets/actors.json and the rigs it names (and the hero rig for the stick men).
std::optional<OccupantArt> LoadOccupantArt(const std::string& assetsDir, std::vector<std::string>& errors);

struct OccupantTemplates {
  // World sizes inside a 1.425-unit cell.
  static constexpr float kStickHeight = 1.0f;
  static constexpr float kMonsterHeight = 0.95f;
  static constexpr float kMonsterWidth = 1.2f;  // bone span; the drawn shapes reach a little past it
  static constexpr float kGirlHeight = 0.75f;  // the builder shows her at 1.5 times
  static constexpr float kBossHeight = 1.55f;  // the roof shows the boss at X times

  /// The big bold outlined number over an actor.
  static TextRenderer* AddNumber(Node* parent, Vec3 localPos, float size, Color color = Color::White());

  static StickChallenge* MakeStick(const char* name, Node* root, const OccupantArt* art);
  static MonsterChallenge* MakeMonster(const std::string& name, Node* root, const OccupantArt::Creature* art);
  static BossChallenge* MakeBoss(const std::string& name, Node* root, const OccupantArt::Creature* art);
  static GirlChallenge* MakeGirl(const char* name, Node* root, const OccupantArt::Creature* art);
  static TreasureChallenge* MakeTreasure(const char* name, Node* root);
  static DiamondChallenge* MakeDiamond(const char* name, Node* root);
  /// A weapon pickup; the advertised one wears an "AD" badge.
  template <class T>
  static T* MakeWeapon(const char* name, Node* root, bool advertised);
  static StickSkinChallenge* MakeStickSkin(const char* name, Node* root);
  template <class T>
  static T* MakeObstacle(const char* name, Node* root, bool divides);
  static ItemChallenge* MakeItem(const char* name, Node* root);

  /// Registers the pickups' pictures: chest, coins, gem, blades, item bottles ("item_0".."item_3"),
  /// weapon silhouettes (by each weapon's sprite name) and body skin figures (by each skin's sprite name).
  static void RegisterSprites(const std::vector<WeaponArt>* weapons, const ListSkinData* bodySkins);
};

}  // namespace tb
