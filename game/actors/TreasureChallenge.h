// The treasure chest: shows its number, glints, and when reached sends five
// coins to the coin display (20 coins each), then turns half transparent.
// Its cell keeps naming it; the final stage deals with it.
#pragma once

#include "game/actors/ChallengeEnemy.h"

namespace tb {

class Renderer2D;

class TreasureChallenge : public ChallengeEnemy {
  TB_COMPONENT(TreasureChallenge)
 public:
  Ref<Renderer2D> rend;  // the chest
  Ref<Node> center;      // where the coins fly from
  Ref<Node> coinBig;     // the coin heap drawn in the open chest
  Ref<Node> pointer;

  void TurnOnPointer();
  void Die() override;

  void RemapRefs(const CloneMap& m) override;
};

}  // namespace tb
