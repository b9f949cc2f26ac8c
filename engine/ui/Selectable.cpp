/*
 * Decides whether controls accept input and keeps toggles in step with their groups. Presses and
 * clicks pass through IsInteractable, while SetIsOn called from code does not. SetIsOn changes the
 * flag, then the group, the graphic and the listeners, in that order. Group and toggle refer to
 * each other, and SetGroup and RemapRefs keep both sides matched.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace tb {

bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled())
    return false;
  // The walk starts at the control's own node, so a blocking group there counts as much as one on
  // an ancestor.
  for (const Node *n = node(); n; n = n->parent())
    for (const CanvasGroup *g : n->GetComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable)
        return false;
  return true;
}

void Selectable::OnPointerDown(const PointerEventData &) {
  pressed_ = IsInteractable();
}

void Button::OnPointerClick(const PointerEventData &) { Click(); }

void Button::Click() {
  if (IsInteractable())
    onClick.Invoke();
}

void ToggleGroup::NotifyToggleOn(Toggle *on) {
  for (auto &t : toggles)
    if (t && t.get() != on && t->isOn)
      t->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto &t : toggles)
    if (t && t->isOn)
      return true;
  return false;
}

void ToggleGroup::RemapRefs(const CloneMap &m) {
  for (auto &t : toggles)
    m.Remap(t);
  // A copied toggle may have listed itself already.
  std::vector<Ref<Toggle>> unique;
  // Keeps the first entry for each toggle, so the list order survives.
  for (auto &t : toggles) {
    bool seen = false;
    for (auto &u : unique)
      seen = seen || u.raw() == t.raw();
    if (!seen)
      unique.push_back(t);
  }
  toggles.swap(unique);
}

void Toggle::SetIsOn(bool on, bool notify) {
  if (on == isOn)
    return;
  // Set before the group is told, so listeners of the toggle being switched off already find this
  // one on. Switching off does not call the group again, which ends the recursion.
  isOn = on;
  if (on && group_)
    group_->NotifyToggleOn(this);
  SyncGraphic();
  if (notify)
    onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup *g) {
  if (group_.get() == g)
    return;
  if (ToggleGroup *old = group_.get())
    std::erase_if(old->toggles,
                  [this](const Ref<Toggle> &t) { return t.raw() == this; });
  group_.Reset(g);
  if (g) {
    g->toggles.push_back(Ref<Toggle>(this));
    // A toggle that joins while on wins over the one lit so far.
    if (isOn)
      g->NotifyToggleOn(this);
  }
}

void Toggle::OnPointerClick(const PointerEventData &) {
  if (!IsInteractable())
    return;
  // In an exclusive group the lit toggle stays lit when tapped again.
  if (isOn && group_ && !group_->allowSwitchOff)
    return;
  SetIsOn(!isOn);
}

void Toggle::SyncGraphic() {
  // Run from LateUpdate too, which picks up direct writes to isOn.
  if (Graphic *g = graphic.get(); g && g->enabled() != isOn)
    g->SetEnabled(isOn);
}

void Toggle::RemapRefs(const CloneMap &m) {
  m.Remap(graphic);
  m.Remap(group_);
  // A copy joins the copied group, or the shared one when the group was outside
  // the template.
  if (ToggleGroup *g = group_.get()) {
    bool listed = false;
    for (auto &t : g->toggles)
      listed = listed || t.raw() == this;
    if (!listed)
      g->toggles.push_back(Ref<Toggle>(this));
  }
}

} // namespace tb
