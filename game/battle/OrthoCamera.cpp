#include "game/battle/OrthoCamera.h"

#include "engine/core/Scene.h"

namespace tb {

OrthoCamera* OrthoCamera::Main() {
  Scene* scene = SceneManager::active();
  if (!scene) return nullptr;
  Node* n = scene->FindNode(MainName);
  return n ? n->GetComponent<OrthoCamera>() : nullptr;
}

OrthoCamera* OrthoCamera::CreateMain() { return CreateNode(MainName)->AddComponent<OrthoCamera>(); }

}  // namespace tb
