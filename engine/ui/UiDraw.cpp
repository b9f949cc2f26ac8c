/*
 * Walks the canvases and passes the enabled graphics of each visible node to a sink, between
 * BeginCanvas and EndCanvas. The recorder turns local shapes into canvas-unit items using the
 * transform last set, so SetTransform has to come before the shapes. UiOpaqueCover is a separate
 * scan that draws nothing and looks for one plain image covering the screen.
 */
#include "engine/ui/UiDraw.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTree.h"

namespace tb {

namespace {

void DrawCanvases(const std::vector<Canvas*>& canvases, UiDrawSink& sink) {
  for (Canvas* c : canvases) {
    sink.BeginCanvas(*c, c->CanvasToPixels());
    UiWalk walk;
    walk.visualScale = true;
    walk.onNode = [&](const UiNodeState& st) {
      if (st.alpha <= 0) return;
      // In place, by index: a list of graphics per node and frame was an allocation each.
      const auto& cs = st.node->components();
      for (size_t i = 0; i < cs.size(); ++i) {
        const Graphic* g = Node::As<Graphic>(cs[i].get());
        if (!g || !g->enabled()) continue;
        // Set again for each graphic, because the sink keeps it as state that the shape calls rely
        // on.
        sink.SetTransform(st.toCanvas);
        sink.DrawGraphic(*g, g->DrawRect(), st.toCanvas, st.alpha);
      }
    };
    walk.pushClip = [&](const Rect& r) { sink.PushClip(r); };
    walk.popClip = [&] { sink.PopClip(); };
    WalkCanvas(*c, walk);
    sink.EndCanvas();
  }
}

}  // namespace

// The default draws straight away; a sink that can reuse earlier output overrides it.
void UiDrawSink::DrawGraphic(const Graphic& g, const Rect& local, const Mat4& toCanvas, float alpha) {
  g.Draw(*this, local, toCanvas, alpha);
}

void DrawUi(Scene& scene, UiDrawSink& sink) { DrawCanvases(CollectCanvases(&scene), sink); }
void DrawUi(UiDrawSink& sink) { DrawCanvases(CollectCanvases(), sink); }

void UiDrawRecorder::BeginCanvas(const Canvas& canvas, const Mat4&) { order_ = canvas.sortingOrder; }

// Gives the upright box around the four transformed corners. A 100 by 20 rectangle turned a
// quarter comes out as 20 by 100, so for turned shapes the bounds say nothing about the angle.
Rect UiDrawRecorder::ToCanvas(const Rect& r) const {
  const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  // Starts inside out, so the first corner replaces both ends.
  Rect out{{1e30f, 1e30f}, {-1e30f, -1e30f}};
  for (Vec2 c : corners) {
    const Vec2 p = m_.MultiplyPoint({c, 0}).xy();
    out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y)};
  }
  return out;
}

void UiDrawRecorder::FillRoundedRect(const Rect& r, float radius, Color c) {
  items.push_back({Kind::Fill, ToCanvas(r), c, radius, {}, {}, {}, order_});
}

// The thickness is not recorded, and the bounds are those of the rectangle without it.
void UiDrawRecorder::StrokeRoundedRect(const Rect& r, float radius, Color c, float) {
  items.push_back({Kind::Stroke, ToCanvas(r), c, radius, {}, {}, {}, order_});
}

void UiDrawRecorder::FillRadial(const RadialFillShape& s, Color c) {
  Item it{Kind::Radial, ToCanvas(s.rect), c, s.cornerRadius, {}, {}, {}, order_};
  for (Vec2 p : s.polygon) it.polygon.push_back(m_.MultiplyPoint({p, 0}).xy());
  items.push_back(std::move(it));
}

void UiDrawRecorder::DrawText(const TextDraw& t) {
  // The item takes the colour of the first run; the others keep theirs in runs.
  Item it{Kind::Text, ToCanvas(t.rect), t.runs.empty() ? Color{} : t.runs.front().color, 0, {}, t.runs, {}, order_};
  // Runs "12" and "/20" become "12/20", the string FindText compares as a whole.
  for (const auto& r : t.runs) it.text += r.text;
  items.push_back(std::move(it));
}

bool UiOpaqueCover(Color& colour) {
  const std::vector<Canvas*> canvases = CollectCanvases();
  // Goes through the canvases from last to first and through each root's children the same way, so
  // later-drawn ones are tried first. Only direct children of the root are candidates.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Node* root = (*it)->node();
    float alpha = 1;
    for (const CanvasGroup* g : root->GetComponents<CanvasGroup>())
      if (g->enabled()) alpha *= g->alpha;
    const Rect screen = Rect::FromCenter({0, 0}, (*it)->size());
    // Testing before the decrement keeps the unsigned index from wrapping: three children give 2,
    // 1, 0, and none skips the loop.
    for (size_t i = root->childCount(); i-- > 0;) {
      Node* n = root->child(i);
      if (!n->activeInHierarchy() || n->isDestroying()) continue;
      const auto* img = n->GetComponent<Image>();
      const auto* rt = n->GetComponent<RectTransform>();
      // A sprite, a partial fill or rounded corners could leave part of the rectangle unpainted,
      // so only a plain image qualifies.
      if (!img || !rt || !img->enabled() || img->sprite || !img->spriteName.empty() ||
          img->fillMethod != FillMethod::None || img->cornerRadius > 0)
        continue;
      // The opacities multiply: an image at 1 under a group at 0.5 counts as 0.5 and is passed
      // over.
      float a = alpha * img->color.a;
      for (const CanvasGroup* g : n->GetComponents<CanvasGroup>())
        if (g->enabled()) a *= g->alpha;
      const Rect r = rt->CanvasRect();
      if (a >= 0.999f && r.min.x <= screen.min.x && r.min.y <= screen.min.y && r.max.x >= screen.max.x &&
          r.max.y >= screen.max.y) {
        // The alpha may be just short of 1 within the tolerance, so the result is made fully
        // opaque. When nothing qualifies, colour keeps the caller's value.
        colour = img->color.WithAlpha(1);
        return true;
      }
    }
  }
  return false;
}

void UiDrawRecorder::DrawSprite(const std::string& name, const Rect& r, Color tint) {
  items.push_back({Kind::Sprite, ToCanvas(r), tint, 0, name, {}, {}, order_});
}

// The rectangle arrives in canvas units already, so it skips ToCanvas, unlike the shapes.
void UiDrawRecorder::PushClip(const Rect& r) { items.push_back({Kind::PushClip, r, {}, 0, {}, {}, {}, order_}); }
void UiDrawRecorder::PopClip() { items.push_back({Kind::PopClip, {}, {}, 0, {}, {}, {}, order_}); }

const UiDrawRecorder::Item* UiDrawRecorder::FindText(std::string_view s) const {
  for (const auto& it : items)
    if (it.kind == Kind::Text && it.text == s) return &it;
  return nullptr;
}

}  // namespace tb
