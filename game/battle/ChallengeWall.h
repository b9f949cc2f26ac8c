// A wall of the tower grid: the floor of a cell (X) or its left side (Y),
// linked to the one or two cells it separates. The player breaks a wall by
// tapping it; the physics point query looks on BattleLayers::Wall.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "game/battle/BattlePicture.h"
#include "game/content/LevelData.h"

namespace tb {

class ChallengeFloor;

class ChallengeWall : public Component {
  TB_COMPONENT(ChallengeWall)
 public:
  Ref<Node> hightlight;
  Ref<Node> recommend;  // hint marker
  bool isEdge = false;
  bool canBeChosen = false;
  WALLTYPE wallType = WALLTYPE::X;
  Ref<ChallengeFloor> belowFloor;           // X: the cell under it; Y: the cell to its left
  Ref<ChallengeFloor> aboveFloor;           // X: the cell over it; Y: the cell to its right
  std::vector<Ref<ChallengeFloor>> floors;  // belowFloor first, then aboveFloor
  Ref<BattlePicture> rend;
  bool isRecommend = false;
  Ref<Node> fallFloor;  // hidden solid piece that catches the hero in the intros

  /// Extent of the tap area in the wall's local units, centred on its origin.
  Vec2 size{1.425f, 0.15f};

  /// Colour of the wall's picture (white when it has none).
  Color color() const;
  void Recommend();
  void StopRecommend();
  void TurnOnFloor();
  void TurnOffFloor();

  void RemapRefs(const CloneMap& m) override;
};

}  // namespace tb
