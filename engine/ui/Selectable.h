// Controls that answer presses: Button (click handlers, shrinks to 0.95
// while held) and Toggle (isOn, exclusive groups for page dots). UiEvents
// routes the pointer to the first UiBehaviour at or above the graphic hit.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiSignal.h"

namespace tb {

class Graphic;

struct PointerEventData {
  Vec2 screenPosition;  // pixels, y up
  Vec2 position;        // canvas units of the control's canvas
  Vec2 pressPosition;   // canvas units where the press began
  Vec2 delta;           // canvas units since the previous event
};

/// Receiver of pointer events; the default handles nothing.
class UiBehaviour : public Component {
  TB_COMPONENT_KIND(UiBehaviour, kKindUiBehaviour)
 public:
  UiBehaviour() { kinds_ |= kComponentKind; }
  UiBehaviour(const UiBehaviour& o) : Component(o) {}

  virtual bool HandlesPress() const { return false; }
  virtual bool HandlesDrag() const { return false; }
  /// Children are drawn and hit only inside this node's rectangle.
  virtual bool ClipsChildren() const { return false; }
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  /// Released over the same control without a drag taking over.
  virtual void OnPointerClick(const PointerEventData&) {}
  /// A drag handler above took the gesture over.
  virtual void OnPressCancelled() {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
};

class Selectable : public UiBehaviour {
  TB_COMPONENT_KIND(Selectable, kKindSelectable)
 public:
  Selectable() { kinds_ |= kComponentKind; }
  bool interactable = true;
  /// Scale of the drawn control while the pointer holds it.
  float pressedScale = 0.95f;

  /// Own switch and every opacity group above.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  float visualScale() const { return pressed_ ? pressedScale : 1.0f; }

  bool HandlesPress() const override { return true; }
  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
  void OnPressCancelled() override { pressed_ = false; }
  void OnDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

class Button : public Selectable {
  TB_COMPONENT(Button)
 public:
  UiSignal<> onClick;
  void OnPointerClick(const PointerEventData&) override;
  /// Clicks from code (bots, keyboard shortcuts), subject to interactable.
  void Click();
};

class Toggle;

/// At most one toggle of the group is on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
  TB_COMPONENT(ToggleGroup)
 public:
  bool allowSwitchOff = false;
  std::vector<Ref<Toggle>> toggles;
  void NotifyToggleOn(Toggle* on);
  bool AnyTogglesOn() const;
  void RemapRefs(const CloneMap& m) override;
};

class Toggle : public Selectable {
  TB_COMPONENT(Toggle)
 public:
  /// Written directly it changes silently; SetIsOn tells the listeners.
  bool isOn = false;
  UiSignal<bool> onValueChanged;
  /// Shown while on (the check mark, the lit page dot).
  Ref<Graphic> graphic;

  void SetIsOn(bool on, bool notify = true);
  void SetGroup(ToggleGroup* g);
  ToggleGroup* group() const { return group_.get(); }

  void OnPointerClick(const PointerEventData&) override;
  void LateUpdate() override { SyncGraphic(); }
  void RemapRefs(const CloneMap& m) override;

 private:
  void SyncGraphic();
  Ref<ToggleGroup> group_;
};

}  // namespace tb
