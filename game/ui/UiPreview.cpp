/*
 * Builds one screen or popup by itself and reports on its node tree as plain text. BuildUiPreview
 * puts the tree into the active scene; the checks then run a draw into a throwaway recorder,
 * because that pass lays the trees out and gives the rectangles their values. After that they walk
 * the active nodes, cut each rectangle down to what its clipping ancestors leave visible, and
 * compare the results in canvas units. Each problem comes back as a line with the caller's label
 * and the node's path, so an empty list means nothing was found.
 */
#include "game/ui/UiPreview.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "engine/core/Node.h"
#include "engine/render/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiDraw.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"

namespace tb {

namespace {

// In canvas units. The message in CheckUiGeometry spells the number out again, so both have to
// change together.
constexpr float kMinTouch = 120;

// Climbs from n and puts each name in front, stopping at root's parent so that root's own name is
// included: a Close node in Panel under Home gives "Home/Panel/Close".
std::string PathOf(const Node* n, const Node* root) {
  std::string p;
  for (const Node* at = n; at && at != root->parent(); at = at->parent()) p = at->name + (p.empty() ? "" : "/" + p);
  return p;
}

// The climb starts at the parent, so a Selectable on n itself does not count, while one on root
// does.
bool InsideButton(const Node* n, const Node* root) {
  for (const Node* at = n->parent(); at && at != root->parent(); at = at->parent())
    if (at->GetComponent<Selectable>()) return true;
  return false;
}

// Both sides are tested before multiplying, since two negative extents would give a positive area.
// Spans of 0..10 and 8..20 in x with 0..5 and 3..9 in y overlap by 2 x 2 = 4.
float OverlapArea(const Rect& a, const Rect& b) {
  const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
  const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// The part of r a player can see through the clipping views above n (scroll strips, masks);
// nullopt when they hide it all.
std::optional<Rect> VisiblePart(const Node* n, const Node* root, Rect r) {
  // Starts above n, so a scroll view is not clipped by its own rectangle. Nested clips narrow r
  // one after another.
  for (const Node* at = n->parent(); at && at != root->parent(); at = at->parent()) {
    if (!at->GetComponent<ScrollView>() && !at->GetComponent<RectMask>()) continue;
    const RectTransform* clip = at->GetComponent<RectTransform>();
    if (!clip) continue;
    const Rect c = clip->CanvasRect();
    r = Rect{{std::max(r.min.x, c.min.x), std::max(r.min.y, c.min.y)},
             {std::min(r.max.x, c.max.x), std::min(r.max.y, c.max.y)}};
    // A sliver of half a unit or less counts as hidden. The same test catches a rectangle turned
    // inside out by a clip it does not touch, so callers never get a negative size.
    if (r.max.x - r.min.x <= 0.5f || r.max.y - r.min.y <= 0.5f) return std::nullopt;
  }
  return r;
}

// Parents come before their children. An inactive node ends the walk for its whole branch, so an
// inactive root collects nothing.
void Collect(Node* n, std::vector<Node*>& out) {
  if (!n->activeInHierarchy()) return;
  out.push_back(n);
  for (size_t i = 0; i < n->childCount(); ++i) Collect(n->child(i), out);
}

}  // namespace

std::vector<std::string> UiPreviewNames() {
  std::vector<std::string> out;
  for (const auto& [label, entry] : UiScreens::All()) out.push_back(label);
  // Layouts drawn outside the screen classes (the kept overlay's notices) ask to be checked too.
  for (const std::string& name : UiLayouts::Names()) {
    // Get parses a forgotten layout again, so listing the names brings back the tree of every
    // loaded layout.
    const UiLayoutDoc* doc = UiLayouts::Get(name);
    const auto data = doc->root.fields.find("data");
    if (data == doc->root.fields.end() || !data->is_object()) continue;
    // The type is tested before the value is read, because get<bool> throws on any other JSON
    // type.
    const auto check = data->find("uiCheck");
    if (check != data->end() && check->is_boolean() && check->get<bool>()) out.push_back(name);
  }
  return out;
}

// Tries the name as a screen, then as a registered popup, then as any loaded layout; the first
// match wins. Screens and popups answer to their label as well as to their layout's file name.
Node* BuildUiPreview(const std::string& name, std::string& error) {
  RegisterUiScreens();
  for (int i = 0; i < ui::kSceneCount; ++i) {
    const auto s = static_cast<ui::Scene>(i);
    const UiScreens::Entry* e = UiScreens::Form(s);
    if (e && (name == ui::SceneName(s) || name == e->layout)) {
      UIManager* m = BuildScreen(s);
      if (m->form) return m->form->node();
      error = "the layout \"" + e->layout + "\" is not loaded";
      return nullptr;
    }
  }
  // All() lists the screens too, but a name that fits one has already returned above, so only
  // popups can match here.
  for (const auto& [label, entry] : UiScreens::All()) {
    if (name != label && name != entry->layout) continue;
    // A popup opens over the home screen, as players mostly see it.
    UIManager* m = BuildScreen(ui::Scene::Home);
    PopupBase* p = nullptr;
    // All() hands out pointers into the same tables as Popup(), so equal addresses identify the
    // popup's type. A named popup matches no type and is opened by its label below.
    for (int i = 0; i < ui::kPopupTypeCount && !p; ++i)
      if (UiScreens::Popup(static_cast<ui::PopupType>(i)) == entry) p = m->ShowPopup(static_cast<ui::PopupType>(i));
    if (!p) p = m->ShowPopup(label);
    if (p) return p->node();
    error = "the popup \"" + label + "\" could not be built";
    return nullptr;
  }
  // A layout without a registered screen has no entry to open it, so its bare tree is built under
  // the home screen's canvas.
  if (const UiLayoutDoc* doc = UiLayouts::Get(name)) {
    UIManager* m = BuildScreen(ui::Scene::Home, false);
    return UiLayouts::Build(*doc, m->canvasForm->node());
  }
  std::string known;
  for (const std::string& n : UiPreviewNames()) known += " " + n;
  error = "no screen or popup named \"" + name + "\" (known:" + known + ")";
  return nullptr;
}

// One pass over the visible nodes reports faults of single nodes and gathers buttons, label boxes
// and lettering; the pairwise overlap tests follow once the lists are complete. A null root ends
// in the "not under a canvas" message.
std::vector<std::string> CheckUiGeometry(Node* root, const std::string& label) {
  std::vector<std::string> problems;
  UiDrawRecorder rec;
  DrawUi(rec);  // lays the trees out
  RectTransform* rootRect = root ? root->GetComponent<RectTransform>() : nullptr;
  Canvas* canvas = rootRect ? rootRect->canvas() : nullptr;
  if (!canvas) return {label + ": not under a canvas"};
  const Vec2 size = canvas->size();
  // The origin is the canvas centre: a 1080 x 1920 canvas spans -540..540 by -960..960.
  const Rect screen = Rect::FromCenter({0, 0}, size);
  std::vector<Node*> nodes;
  Collect(root, nodes);
  std::vector<std::pair<Node*, Rect>> buttons, labels, inks;
  auto fmt = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
  for (Node* n : nodes) {
    RectTransform* rt = n->GetComponent<RectTransform>();
    if (!rt) continue;
    const std::optional<Rect> seen = VisiblePart(n, root, rt->CanvasRect());
    if (!seen) continue;  // clipped away: a scroll strip's cards beyond its edges
    const Rect r = *seen;
    const std::string path = PathOf(n, root);
    if (n->GetComponent<Selectable>() && !n->GetComponent<ScrollView>()) {
      // The visible part is measured, so a 150-unit button with 100 units showing is reported.
      // Half a unit of slack lets 119.6 pass while 119.4 fails.
      if (r.width() + 0.5f < kMinTouch || r.height() + 0.5f < kMinTouch)
        problems.push_back(label + ": " + path + " is " + fmt(r.width()) + " x " + fmt(r.height()) +
                           " units; a touch target needs at least 120 x 120");
      buttons.push_back({n, r});
    }
    const auto* graphic = n->GetComponent<Graphic>();
    const bool visible = graphic && !n->GetComponent<InputBlocker>();
    if (visible && (r.min.x < screen.min.x - 1 || r.min.y < screen.min.y - 1 || r.max.x > screen.max.x + 1 ||
                    r.max.y > screen.max.y + 1))
      problems.push_back(label + ": " + path + " reaches outside the " + fmt(size.x) + " x " + fmt(size.y) + " screen");
    if (const auto* t = n->GetComponent<Text>(); t && !t->text.empty()) {
      // A caption inside a button is meant to lie on it, so it stays out of the overlap lists.
      if (!InsideButton(n, root)) labels.push_back({n, r});
      // Text wraps at its rectangle's width; what does not fit in its height spills over.
      if (Font* font = Font::Get(static_cast<FontFace>(std::clamp(t->fontFace, 0, 3)))) {
        TextStyle style;
        style.size = t->fontSize;
        style.maxWidth = rt->rect().width();
        style.richText = t->richText;
        style.lineSpacing = t->lineSpacing;
        const Vec2 need = font->Measure(t->text, style);
        const Rect own = rt->rect();
        // Where the letters land in the rectangle: a button may sit beside a wide label box,
        // never on its words.
        if (!InsideButton(n, root)) {
          const Vec2 ink{std::min(need.x, r.width()), std::min(need.y, r.height())};
          // Alignment counts row by row from the top left: 5 gives column 2, row 1, the right edge
          // at middle height. With y pointing up, row 0 sits at max.y. In a box of -200..200 by
          // -50..50, words of 100 x 40 then cover 100..200 by -20..20.
          const int a = static_cast<int>(t->alignment), col = a % 3, row = a / 3;
          const float x = col == 0 ? r.min.x : col == 1 ? r.center().x - ink.x * 0.5f : r.max.x - ink.x;
          const float y = row == 0 ? r.max.y - ink.y : row == 1 ? r.center().y - ink.y * 0.5f : r.min.y;
          inks.push_back({n, Rect{{x, y}, {x + ink.x, y + ink.y}}});
        }
        // Compared with the full rectangle, not the visible part, so text half scrolled out of
        // view is not reported as too long.
        if (need.y > own.height() + 2 || need.x > own.width() + 2)
          problems.push_back(label + ": " + path + " needs " + fmt(need.x) + " x " + fmt(need.y) + " units for \"" +
                             t->text + "\" but has " + fmt(own.width()) + " x " + fmt(own.height()));
      }
    }
  }
  // Visits each pair once. Nested nodes overlap by design and are passed over, and an area of up
  // to 1 is allowed so that touching edges do not count.
  auto pairs = [&](const std::vector<std::pair<Node*, Rect>>& v, const char* what) {
    for (size_t i = 0; i < v.size(); ++i)
      for (size_t j = i + 1; j < v.size(); ++j) {
        if (v[j].first->IsChildOf(v[i].first) || v[i].first->IsChildOf(v[j].first)) continue;
        if (OverlapArea(v[i].second, v[j].second) > 1)
          problems.push_back(label + ": " + what + " " + PathOf(v[i].first, root) + " overlaps " +
                             PathOf(v[j].first, root));
      }
  };
  pairs(buttons, "button");
  pairs(labels, "text");
  // Uses the lettering rather than the label's box: a button over the empty end of a wide label
  // passes.
  for (const auto& [button, br] : buttons)
    for (const auto& [text, tr] : inks)
      if (!text->IsChildOf(button) && OverlapArea(br, tr) > 1)
        problems.push_back(label + ": button " + PathOf(button, root) + " overlaps text " + PathOf(text, root));
  return problems;
}

void LayOutUi() {
  UiDrawRecorder rec;
  DrawUi(rec);
}

// Without a canvas the reference resolution is used instead. On a canvas 1920 high, a strip of 150
// runs from y -960 to -810.
Rect BottomStrip(Node* root, float height) {
  const RectTransform* rt = root ? root->GetComponent<RectTransform>() : nullptr;
  const Canvas* canvas = rt ? rt->canvas() : nullptr;
  const Vec2 size = canvas ? canvas->size() : kReferenceResolution;
  return {{-size.x / 2, -size.y / 2}, {size.x / 2, -size.y / 2 + height}};
}

std::vector<std::string> CheckClearOf(Node* root, const Rect& area, const std::string& what, const std::string& label) {
  std::vector<std::string> problems;
  LayOutUi();
  std::vector<Node*> nodes;
  if (root) Collect(root, nodes);
  for (Node* n : nodes) {
    const RectTransform* rt = n->GetComponent<RectTransform>();
    if (!rt || !n->GetComponent<Selectable>()) continue;
    const std::optional<Rect> seen = VisiblePart(n, root, rt->CanvasRect());
    // Only the visible part counts, so a control scrolled out of its view is not reported even if
    // its full rectangle reaches into the area.
    if (seen && OverlapArea(*seen, area) > 1) {
      auto at = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
      problems.push_back(label + ": " + PathOf(n, root) + " (y " + at(seen->min.y) + " to " + at(seen->max.y) +
                         ") lies under the " + what + " (y " + at(area.min.y) + " to " + at(area.max.y) + ")");
    }
  }
  return problems;
}

std::string UiTreeText(Node* root) {
  std::ostringstream out;
  std::vector<Node*> nodes;
  // Unlike Collect, this walk goes into inactive nodes too, so the listing also shows what is
  // switched off.
  std::function<void(Node*)> all = [&](Node* n) {
    nodes.push_back(n);
    for (size_t i = 0; i < n->childCount(); ++i) all(n->child(i));
  };
  if (root) all(root);
  for (Node* n : nodes) {
    std::string kind;
    // The first match names the node, so the order matters: a button that also carries an Image is
    // listed as "button".
    if (n->GetComponent<Button>())
      kind = "button";
    else if (n->GetComponent<Toggle>())
      kind = "toggle";
    else if (n->GetComponent<ScrollView>())
      kind = "scroll";
    else if (n->GetComponent<CurrencyUI>())
      kind = "currency";
    else if (n->GetComponent<Text>())
      kind = "text";
    else if (n->GetComponent<Image>())
      kind = "image";
    else
      kind = "node";
    // activeSelf looks at the node's own switch, so a child of a hidden node is not marked hidden
    // unless it is switched off itself.
    out << PathOf(n, root) << "  (" << kind << (n->activeSelf() ? "" : ", hidden") << ")\n";
  }
  return out.str();
}

}  // namespace tb
