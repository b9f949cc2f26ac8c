/*
 * Scrolls a horizontal strip of pages whose place is held in position_, a fractional page number:
 * 1.5 is halfway between the second and third pages. Drags, snaps and SetValue change position_,
 * and ApplyPosition turns it into the content's x offset. A release runs from OnEndDrag through
 * Velocity and ScrollSnapTarget to GoToPage, which starts the ease that Update advances. Call
 * Rebuild when the set of pages changes, because it places them again and pulls the stored
 * positions back into range.
 */
#include "engine/ui/ScrollView.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

namespace tb {

int ScrollSnapTarget(float position, float velocity, float flickSpeed,
                     int pageCount) {
  // Leaving here also keeps the clamp at the end from getting an upper bound below its lower one.
  if (pageCount <= 1)
    return 0;
  // Absorbs rounding error in a strip that rests on a page. At 1.99999 a leftward flick takes
  // floor(2.00009) + 1 = 3; without the margin it would give 2, the page already showing.
  constexpr float kEps = 1e-4f;
  int target;
  if (std::fabs(velocity) > flickSpeed) {
    // Finger moving left brings the next page in.
    target = velocity < 0 ? static_cast<int>(std::floor(position + kEps)) + 1
                          : static_cast<int>(std::ceil(position - kEps)) - 1;
  } else {
    target = static_cast<int>(std::lround(position));
  }
  return std::clamp(target, 0, pageCount - 1);
}

int ScrollView::pageCount() const {
  const RectTransform *c = content.get();
  if (!c)
    return 0;
  // Page numbers count active children only, matching the index that Rebuild uses to place them.
  int n = 0;
  for (const auto &ch : c->node()->children())
    n += ch->activeSelf() ? 1 : 0;
  return n;
}

float ScrollView::PageWidth() const {
  if (pageWidth > 0)
    return pageWidth;
  const auto *rt = node()->GetComponent<RectTransform>();
  const float w = rt ? rt->rect().width() : 0;
  // The fallback of 1 keeps OnDrag from dividing by zero while the rectangle has no width.
  return w > 0 ? w : 1;
}

float ScrollView::value() const {
  const int n = pageCount();
  // A single page has no range to divide by. With five pages, position 2 reads 2 / 4 = 0.5.
  return n <= 1 ? 0 : position_ / static_cast<float>(n - 1);
}

void ScrollView::SetValue(float v) {
  snapping_ = false;
  const int n = pageCount();
  position_ = n <= 1 ? 0 : Clamp01(v) * static_cast<float>(n - 1);
  SetCurrentPage(static_cast<int>(std::lround(position_)));
  ApplyPosition();
}

void ScrollView::GoToPage(int page, bool animate) {
  const int n = pageCount();
  page = std::clamp(page, 0, std::max(0, n - 1));
  // The page number, dots and onPageChanged switch here, before the strip has travelled, so a
  // listener runs while position() still has the old place.
  SetCurrentPage(page);
  // No snap starts with a zero duration, which Update would divide by, or when the strip is
  // already on the page.
  if (animate && snapDuration > 0 &&
      std::fabs(position_ - static_cast<float>(page)) > 1e-4f) {
    snapping_ = true;
    // Starting from the present position lets a new call take over a running snap without a jump.
    snapFrom_ = position_;
    snapTo_ = static_cast<float>(page);
    snapTime_ = 0;
  } else {
    snapping_ = false;
    position_ = static_cast<float>(page);
    ApplyPosition();
  }
}

void ScrollView::Rebuild() {
  RectTransform *c = content.get();
  if (!c)
    return;
  const float w = PageWidth();
  if (layoutPages) {
    int i = 0;
    for (const auto &ch : c->node()->children()) {
      if (!ch->activeSelf())
        continue;
      RectTransform *rt = GetRect(ch.get());
      rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
      // With w = 300 the active pages land at x 0, 300 and 600; inactive ones leave no gap, and y
      // is kept.
      rt->anchoredPosition = {static_cast<float>(i++) * w,
                              rt->anchoredPosition.y};
    }
  }
  const int n = pageCount();
  position_ =
      std::clamp(position_, 0.0f, static_cast<float>(std::max(0, n - 1)));
  // A snap under way may be heading for a page that no longer exists.
  if (snapping_)
    snapTo_ = std::clamp(snapTo_, 0.0f, static_cast<float>(std::max(0, n - 1)));
  // Clamping the field first means SetCurrentPage sees no change: it refreshes the dots but
  // onPageChanged stays silent.
  currentPage_ = std::clamp(currentPage_, 0, std::max(0, n - 1));
  SetCurrentPage(currentPage_);
  ApplyPosition();
}

void ScrollView::Update() {
  if (!snapping_)
    return;
  snapTime_ += Time::unscaledDeltaTime();
  const float t = std::min(1.0f, snapTime_ / snapDuration);
  // Cubic ease-out, fast at first and slow at the end: at t = 0.5 the strip has covered 1 - 0.125
  // = 0.875 of the way.
  const float eased = 1 - (1 - t) * (1 - t) * (1 - t);
  position_ = Lerp(snapFrom_, snapTo_, eased);
  if (t >= 1) {
    position_ = snapTo_;
    snapping_ = false;
  }
  ApplyPosition();
}

void ScrollView::OnBeginDrag(const PointerEventData &e) {
  dragging_ = true;
  snapping_ = false;
  dragStartPosition_ = position_;
  samples_.clear();
  samples_.push_back({Time::unscaledTime(), e.position.x});
  OnDrag(e);
}

void ScrollView::OnDrag(const PointerEventData &e) {
  if (!dragging_)
    return;
  const int n = pageCount();
  // The strip stays under the finger from the point it was pressed.
  const float p =
      dragStartPosition_ - (e.position.x - e.pressPosition.x) / PageWidth();
  // Moving the finger left raises the position: 150 units on a 300-wide page add 0.5. The clamp
  // stops the strip at the first and last pages.
  position_ = std::clamp(p, 0.0f, static_cast<float>(std::max(0, n - 1)));
  const double now = Time::unscaledTime();
  samples_.push_back({now, e.position.x});
  // Bounds the list during a long drag; the quarter second exceeds the window Velocity reads, so
  // it loses nothing.
  std::erase_if(samples_,
                [now](const Sample &s) { return now - s.time > 0.25; });
  ApplyPosition();
}

float ScrollView::Velocity(double now) const {
  // Only the last tenth of a second counts: a finger that stopped before
  // lifting does not flick.
  const Sample *first = nullptr;
  const Sample *last = nullptr;
  for (const auto &s : samples_) {
    if (now - s.time > 0.1 + 1e-6)
      continue;
    if (!first)
      first = &s;
    last = &s;
  }
  // One sample, or several from the same instant, give no usable time span to divide by.
  if (!first || last->time - first->time < 1e-4)
    return 0;
  return static_cast<float>((last->x - first->x) / (last->time - first->time));
}

void ScrollView::OnEndDrag(const PointerEventData &e) {
  if (!dragging_)
    return;
  // Takes in the release point and its sample. It must come before dragging_ is cleared, or OnDrag
  // would return at once.
  OnDrag(e);
  dragging_ = false;
  const float v = Velocity(Time::unscaledTime());
  samples_.clear();
  if (snapToPages) {
    GoToPage(ScrollSnapTarget(position_, v, flickSpeed, pageCount()), true);
  } else {
    SetCurrentPage(static_cast<int>(std::lround(position_)));
  }
}

void ScrollView::ApplyPosition() {
  if (RectTransform *c = content.get())
    c->anchoredPosition.x = -position_ * PageWidth();
}

void ScrollView::SetCurrentPage(int page) {
  const bool changed = page != currentPage_;
  currentPage_ = page;
  for (size_t i = 0; i < pageDots.size(); ++i)
    if (Toggle *d = pageDots[i].get())
      d->SetIsOn(static_cast<int>(i) == page, false);
  if (changed)
    onPageChanged.Invoke(page);
}

void ScrollView::RemapRefs(const CloneMap &m) {
  m.Remap(content);
  for (auto &d : pageDots)
    m.Remap(d);
}

ScrollView *CreateScrollView(std::string name, Vec2 size, Node *parent) {
  Node *n = CreateUiNode(std::move(name), parent);
  n->GetComponent<RectTransform>()->sizeDelta = size;
  auto *hit = n->AddComponent<Image>();
  hit->color = Color::Clear(); // catches drags between the pages' own controls
  auto *sv = n->AddComponent<ScrollView>();
  Node *c = CreateUiNode("Content", n);
  c->GetComponent<RectTransform>()->sizeDelta = size;
  sv->content = c->GetComponent<RectTransform>();
  return sv;
}

} // namespace tb
