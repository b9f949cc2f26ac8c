// The actor gallery: every battle actor in a tidy grid, built from the same
// templates and catalogues the battle uses, each with its number and a label,
// cycling its animations; below them a row of heroes, one per weapon. For
// eyeballing the actors' looks; headless runs are reproducible (fixed seeds,
// frame time only).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"

namespace tb {

class ChallengeLevelManager;
class Scene;

/// Builds the gallery into an empty scene.
void BuildActorGalleryScene(Scene& scene);

/// Puts a battle's actor collaborators into the active scene: the animation and skin catalogues,
/// the attack lists, the sound catalogue, the vibration service, a data manager (an in-memory one
/// when the run keeps none) with the body skins, the pickups' pictures and the battle templates
/// with their rigs. Problems are appended to `errors`; what loaded is still set up.
ChallengeLevelManager* BuildBattleCast(std::vector<std::string>& errors);

class ActorGalleryDirector : public Component {
  TB_COMPONENT(ActorGalleryDirector)
 public:
  /// One animation step of an actor: a named move and how long it shows.
  struct Step {
    std::string move;
    float seconds = 1;
  };
  /// One tile of the grid.
  struct Tile {
    std::string label;
    std::string kind;  // the actor's component type, e.g. "StickChallenge"
    Ref<Node> actor;
    Vec2 center, size;  // world box of the tile
    Color fill;         // the tile's face behind the actor
    float band = 0;     // height of the strip at the bottom the actor stands on
    std::vector<Step> steps;
    size_t step = 0;
    float stepTime = 0;
  };
  std::vector<Tile> tiles;

  void Start() override;
  void Update() override;

  /// Plays a move on a tile's actor through the actor's own operations where it has them.
  static void Play(Tile& tile, const std::string& move);
};

}  // namespace tb
