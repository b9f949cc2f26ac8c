// Horizontal scroll view that snaps to pages: the shop's skin pages, the
// challenge chooser's cards. The content's children are the pages, laid side
// by side one pageWidth apart; dragging moves the strip with the finger and a
// release settles on the nearest page, or on the next one in the direction of
// a flick. value() is the scroll-bar reading 0..1 over the pages, and game code
// that runs its own snapping turns snapToPages off and sets the value itself.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

namespace tb {

/// Page a release settles on. position: pages from the first (fractional);
/// velocity: finger speed in canvas units per second, positive to the right
/// (towards earlier pages); a speed above flickSpeed moves one page that way.
int ScrollSnapTarget(float position, float velocity, float flickSpeed,
                     int pageCount);

class ScrollView : public UiBehaviour {
  TB_COMPONENT(ScrollView)
public:
  /// Holds the pages; a child of this node.
  Ref<RectTransform> content;
  /// 0: the width of this node's rectangle.
  float pageWidth = 0;
  /// Place the content's children one page apart on Rebuild.
  bool layoutPages = true;
  bool snapToPages = true;
  float snapDuration = 0.25f;
  float flickSpeed = 1500;
  /// One per page; the current page's dot is on.
  std::vector<Ref<Toggle>> pageDots;
  UiSignal<int> onPageChanged;

  int pageCount() const;
  int currentPage() const { return currentPage_; }
  /// Pages from the first, fractional while moving.
  float position() const { return position_; }
  /// Scroll-bar value 0..1 (0 with a single page).
  float value() const;
  /// Moves the strip to a scroll-bar value and stops any snapping.
  void SetValue(float v);
  void GoToPage(int page, bool animate = true);
  bool isDragging() const { return dragging_; }
  bool isSnapping() const { return snapping_; }
  float PageWidth() const;
  /// Re-reads the pages after adding or removing some.
  void Rebuild();

  bool HandlesDrag() const override { return true; }
  bool ClipsChildren() const override { return true; }
  void OnBeginDrag(const PointerEventData &e) override;
  void OnDrag(const PointerEventData &e) override;
  void OnEndDrag(const PointerEventData &e) override;
  void Start() override { Rebuild(); }
  void Update() override;
  void LateUpdate() override { ApplyPosition(); }
  void RemapRefs(const CloneMap &m) override;

private:
  struct Sample {
    double time;
    float x;
  };
  void ApplyPosition();
  void SetCurrentPage(int page);
  float Velocity(double now) const;

  float position_ = 0;
  int currentPage_ = 0;
  bool dragging_ = false;
  float dragStartPosition_ = 0;
  std::vector<Sample> samples_;
  bool snapping_ = false;
  float snapFrom_ = 0, snapTo_ = 0, snapTime_ = 0;
};

/// A scroll view node (hit area, clip) with an empty content child, size in
/// canvas units.
ScrollView *CreateScrollView(std::string name, Vec2 size, Node *parent);

} // namespace tb
