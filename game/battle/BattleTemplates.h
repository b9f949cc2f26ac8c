// Built-in templates of a battle scene, made in code until the authored art
// arrives: cells, walls, hero, occupants and bosses as node trees under one
// inactive root (so none of them runs), each piece a copyable component.
#pragma once

#include "engine/core/Node.h"

namespace tb {

class ChallengeLevelManager;
struct OccupantArt;

struct BattleTemplates {
  static constexpr const char* RootName = "BattleTemplates";
  /// Where occupants stand in their cell, and the hero's opponents face him from.
  static constexpr float OccupantRight = 0.95f;
  static constexpr float OccupantUp = 0.025f;

  /// Makes the template trees and points the builder's template fields at them. With `art` the
  /// actors get their rigs (monster and boss i use entry i of the art, cycling) and a rainbow boss
  /// template is added after the bosses.
  static Node* Create(ChallengeLevelManager& builder, int monsterCount = 3, int bossCount = 2,
                      const OccupantArt* art = nullptr);
  /// The hidden falling-floor piece a cell-wide X wall carries (Ground layer, FallFloor).
  static Node* MakeFallFloor(Node* wall, float width);
  /// A battle scene's own objects in the active scene: the builder, the battle controller,
  /// the roof, the ground, the "Main Camera" and the templates.
  static ChallengeLevelManager* CreateBattle(int monsterCount = 3, int bossCount = 2, const OccupantArt* art = nullptr);
};

}  // namespace tb
