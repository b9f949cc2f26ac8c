/*
 * Turns a scene's drawing components into one DrawList and hands it to a Renderer. Prepare fits
 * the camera and calls Build, which walks the node tree and sets the sort key, transform and tint
 * on the list before calling a component's Draw; the Draw methods rely on that state. Present then
 * moves the list into the renderer, so it must follow Prepare. Particles are stepped separately,
 * in Update.
 */
#include "engine/render/Renderer2D.h"

#include <cmath>
#include <utility>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"

namespace tb {

Mat4 Renderer2D::DrawTransform() const { return node()->localToWorld(); }

void SpriteRenderer::Draw(DrawList& list) {
  if (!sprite) return;
  // Bit 0 is flipX and bit 1 flipY, so both together give 3.
  const uint32_t flips = (flipX ? 1u : 0u) | (flipY ? 2u : 0u);
  // Mirrors about the sprite's local origin: with flipX, a point at (2, 1) lands at (-2, 1).
  const Mat4 flip = flips ? Mat4::TRS({}, {}, {flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, 1}) : Mat4();
  retained_.Draw(
      list, sprite.get(), sprite->version(), flips,
      [&] {
        if (!flips) {
          sprite->Draw(list);
          return;
        }
        sprite->Draw(list, flip);
      },
      [&] { return bake_.Draw(list, *sprite, sprite->version(), flip); });
}

void ShapeRenderer::Draw(DrawList& list) {
  retained_.Draw(
      list, &shape, shape.version(), 0, [&] { shape.Draw(list); },
      [&] { return bake_.Draw(list, shape, shape.version()); });
}

Mat4 TextRenderer::DrawTransform() const {
  const Mat4& m = node()->localToWorld();
  if (!keepUpright) return m;
  // Keep position, size and roll; drop mirroring so numbers always read left to right.
  const float sx = std::hypot(m.at(0, 0), m.at(1, 0));
  // Column lengths carry no sign, which is how mirroring drops out of the scale.
  const float sy = std::hypot(m.at(0, 1), m.at(1, 1));
  float roll = std::atan2(m.at(1, 0), m.at(0, 0)) * kRad2Deg;
  // Negating both arguments turns the x axis back to the right: a plain x mirror gives 0 instead
  // of 180 degrees, and a node rolled by 170 gives -10.
  if (m.at(0, 0) < 0) roll = std::atan2(-m.at(1, 0), -m.at(0, 0)) * kRad2Deg;
  return Mat4::TRS(m.Translation(), {0, 0, roll}, {sx, sy, 1});
}

void TextRenderer::Draw(DrawList& list) {
  if (text.empty()) return;
  Font* font = Font::Get(face);
  if (font) list.AddText(*font, text, {0, 0}, style);
}

Bounds2D TextRenderer::LocalBounds() {
  Font* font = Font::Get(face);
  if (!font) return {};
  MeasuredBox& m = measured_;
  // Measures again when font, text or style differs from the last call.
  if (m.font != font || m.text != text || !(m.style == style))
    m = {font, text, style, font->Bounds(text, {0, 0}, style)};
  return m.box;
}

void ParticleSystem::Awake() {
  Sync();
  if (playOnAwake) Play();
}

void ParticleSystem::Sync() {
  // Seeds once, so changing seed after the first Sync has no effect.
  if (!seeded_) {
    emitter_.Reseed(seed ? seed : static_cast<uint64_t>(Random::Shared().Range(1, 1 << 30)));
    seeded_ = true;
  }
  // Copied on each Sync, so edited settings reach the emitter at the next Update, Play or Emit.
  emitter_.settings = settings;
  if (node()) emitter_.position = node()->position().xy();
}

void ParticleSystem::Play() {
  Sync();
  emitter_.Play();
}

void ParticleSystem::Stop(bool clear) { emitter_.Stop(clear); }

void ParticleSystem::Emit(int count) {
  Sync();
  emitter_.Emit(count);
}

void ParticleSystem::Update() {
  Sync();
  emitter_.Update(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleSystem::Draw(DrawList& list) { emitter_.Draw(list); }

void RenderWorld::Walk(Node* n) {
  // An inactive node hides its whole subtree.
  if (!n || !n->activeInHierarchy()) return;
  for (const auto& c : n->components()) {
    if (!c->isRenderer2D()) continue;
    auto* r = static_cast<Renderer2D*>(c.get());
    // A transparent renderer is skipped and not counted, but the node's children are still walked.
    if (!r->isActiveAndEnabled() || r->color.a <= 0) continue;
    list.SetSortKey({r->sortingLayer, r->orderInLayer, n->position().z});
    list.SetTransform(r->DrawTransform());
    list.SetTint(r->color);
    r->Draw(list);
    ++drawn_;
  }
  for (size_t i = 0; i < n->childCount(); ++i) Walk(n->child(i));
}

void RenderWorld::Build(Scene& scene) {
  VectorBake::Trim();
  list.Clear();
  list.SetView(camera.ViewMatrix());
  drawn_ = 0;
  for (size_t i = 0; i < scene.rootCount(); ++i) Walk(scene.root(i));
  // Otherwise anything added before Present would inherit the last renderer's transform and tint.
  list.SetTransform(Mat4());
  list.SetTint(Color::White());
}

void RenderWorld::Render(Scene& scene, Renderer& renderer) {
  Prepare(scene, renderer);
  Present(renderer);
}

void RenderWorld::Prepare(Scene& scene, const Renderer& renderer) {
  // The camera is set up before Build because Build reads its view matrix.
  if (fitViewportToTarget) camera.SetViewport(renderer.width(), renderer.height());
  camera.SetTargetHeight(renderer.height());
  list.AllowDiscStamps(renderer.filtersTextures());
  Build(scene);
}

void RenderWorld::Present(Renderer& renderer) {
  renderer.SetClearColor(camera.backgroundColor);
  renderer.Clear();
  renderer.Submit(std::move(list));
}

}  // namespace tb
