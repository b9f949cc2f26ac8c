/*
 * Finds or makes the main camera node by its name and turns the node's position and size into a
 * Camera2D. SyncRenderCamera writes them into the scene's RenderWorld camera, while View works on
 * a copy, so a conversion asked for between frames changes nothing that is drawn. Without a scene
 * or a RenderWorld, View falls back to a default camera fitted to the screen.
 */
#include "game/battle/OrthoCamera.h"

#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer2D.h"
#include "game/ui/UIManager.h"

namespace tb {

namespace {

// The render sizes the viewport to the whole target before drawing; do the same
// here so conversions made between renders agree with the next picture.
void FitToScreen(Camera2D& c) {
  c.SetViewport(Screen::width(), Screen::height());
  c.SetTargetHeight(Screen::height());
}

}  // namespace

OrthoCamera* OrthoCamera::Main() {
  Scene* scene = SceneManager::active();
  if (!scene) return nullptr;
  Node* n = scene->FindNode(MainName);
  return n ? n->GetComponent<OrthoCamera>() : nullptr;
}

OrthoCamera* OrthoCamera::CreateMain() { return CreateNode(MainName)->AddComponent<OrthoCamera>(); }

Camera2D OrthoCamera::View() const {
  Camera2D c;
  bool fit = true;
  if (Scene* s = node() ? node()->scene() : nullptr) {
    if (const RenderWorld* rw = s->FindService<RenderWorld>()) {
      c = rw->camera;
      fit = rw->fitViewportToTarget;
    }
  }
  if (fit) FitToScreen(c);
  FrameAboveBottomInset(c, node() ? node()->position().xy() : c.position, orthographicSize);
  return c;
}

void OrthoCamera::SyncRenderCamera() {
  Scene* s = node() ? node()->scene() : nullptr;
  if (!s) return;
  RenderWorld& rw = s->Service<RenderWorld>();
  FrameAboveBottomInset(rw.camera, node()->position().xy(), orthographicSize);
  if (rw.fitViewportToTarget) FitToScreen(rw.camera);
}

tween::Tween OrthoSizeTo(OrthoCamera* camera, float size, float duration) {
  if (!camera) return {};
  // Both lambdas below go through this Ref and test it, so a camera destroyed before the tween
  // ends is neither read nor written.
  Ref<OrthoCamera> ref(camera);
  return tween::To([ref] { return ref ? ref->orthographicSize : 0.0f; },
                   [ref](float v) {
                     if (ref) ref->orthographicSize = v;
                   },
                   size, duration)
      .SetLink(camera);
}

}  // namespace tb
