// Components that put a node on screen, and RenderWorld, the per-scene
// service that walks the active scene in hierarchy order and draws every
// active renderer through a Camera2D. Sort order: sortingLayer, then
// orderInLayer, then world z (farther first), then hierarchy order.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/Particles.h"
#include "engine/render/VectorBake.h"
#include "engine/render/VectorSprite.h"

namespace tb {

class Renderer;

/// Base of everything drawn in world space. The DrawList arrives with the
/// node's world transform, the sort key and the material colour already set.
class Renderer2D : public Component {
 public:
  Renderer2D() { isRenderer2D_ = true; }
  int sortingLayer = 0;
  int orderInLayer = 0;
  Color color = Color::White();  // material colour; alpha fades the whole renderer

  virtual void Draw(DrawList& list) = 0;
  /// Transform the renderer draws under; the node's world transform by default.
  virtual Mat4 DrawTransform() const;
};

/// Draws a shared sprite from the library (or set directly).
class SpriteRenderer : public Renderer2D {
  TB_COMPONENT(SpriteRenderer)
 public:
  std::shared_ptr<const VectorSprite> sprite;
  bool flipX = false, flipY = false;
  void SetSprite(const std::string& name) { sprite = SpriteLibrary::Find(name); }
  void Draw(DrawList& list) override;
  const RetainedDraw& retained() const { return retained_; }

 private:
  RetainedDraw retained_;  // last frame's triangles, replayed while nothing changed
  VectorBake bake_;        // a picture of it, while it moves
};

/// Draws its own drawing, made or changed per instance (bars, cells, walls).
class ShapeRenderer : public Renderer2D {
  TB_COMPONENT(ShapeRenderer)
 public:
  VectorSprite shape;  // edit freely: its version tells the drawer to tessellate again
  void Draw(DrawList& list) override;
  const RetainedDraw& retained() const { return retained_; }

 private:
  RetainedDraw retained_;  // last frame's triangles, replayed while nothing changed
  VectorBake bake_;        // a picture of it, while it moves
};

/// World-space text such as the strength numbers over actors' heads. Stays
/// upright and unmirrored when the node is rotated in yaw or flipped.
class TextRenderer : public Renderer2D {
  TB_COMPONENT(TextRenderer)
 public:
  std::string text;
  FontFace face = FontFace::Black;
  TextStyle style;
  bool keepUpright = true;
  void Draw(DrawList& list) override;
  Mat4 DrawTransform() const override;
  /// Box in the node's local units.
  Bounds2D LocalBounds();

 private:
  // Asked every frame (the battle's numbers are spaced apart) while the text mostly holds.
  struct MeasuredBox {
    const Font* font = nullptr;
    std::string text;
    TextStyle style;
    Bounds2D box;
  } measured_;
};

/// A particle emitter on a node; particles live in world space.
class ParticleSystem : public Renderer2D {
  TB_COMPONENT(ParticleSystem)
 public:
  EmitterSettings settings;
  bool playOnAwake = false;
  bool useUnscaledTime = false;
  uint64_t seed = 0;  // 0 takes one from the run's generator

  void Awake() override;
  void Update() override;
  void Draw(DrawList& list) override;
  Mat4 DrawTransform() const override { return Mat4(); }
  void Play();
  void Stop(bool clear = false);
  void Emit(int count);
  bool isPlaying() const { return emitter_.isPlaying(); }
  bool isAlive() const { return emitter_.isAlive(); }
  size_t particleCount() const { return emitter_.particleCount(); }

 private:
  void Sync();
  ParticleEmitter emitter_;
  bool seeded_ = false;
};

/// Per-scene drawing: owns the scene's main camera and its draw list.
class RenderWorld : public SceneService {
 public:
  Camera2D camera;
  DrawList list;
  bool fitViewportToTarget = true;  // Render sizes the camera's viewport to the whole target

  /// Clears the list and fills it with the scene's active renderers, seen through camera.
  void Build(Scene& scene);
  /// Build, then clear the target with the camera's background and submit.
  void Render(Scene& scene, Renderer& renderer);
  /// Render in two steps, so the drawing can be timed apart from the submit. Present hands
  /// the list's geometry to the renderer: the list is empty after it.
  void Prepare(Scene& scene, const Renderer& renderer);
  void Present(Renderer& renderer);
  size_t drawnLastFrame() const { return drawn_; }

 private:
  void Walk(Node* n);
  size_t drawn_ = 0;
};

}  // namespace tb
