// The screens and popups of the shell: the loading screen and plain placeholders with a
// back or close button for every screen and popup that later work fills in,
// so no flow dead-ends.
#pragma once

#include <string>

#include "engine/tween/Ease.h"
#include "engine/ui/Graphic.h"
#include "game/ui/UiScreen.h"

namespace tb {

/// The first screen: a bar that fills along an authored curve, then Home.
class FormLoading : public FormBase {
  TB_COMPONENT(FormLoading)
 public:
  float loadDuration = 2.4f;
  Ref<Image> fillImage;
  tween::Curve loadingCurve;
  Ref<Text> percentText;

  void Bind(UiBinder& b) override;
  void Start() override;
  void RemapRefs(const CloneMap& m) override {
    m.Remap(fillImage);
    m.Remap(percentText);
  }
};

/// A screen still to be built: a title and buttons that lead on (back, home, next).
class FormPlaceholder : public FormBase {
  TB_COMPONENT(FormPlaceholder)
 public:
  void Bind(UiBinder& b) override;
};

/// A popup still to be built: a panel with a title and a close button.
class PopupPlaceholder : public PopupBase {
  TB_COMPONENT(PopupPlaceholder)
 public:
  void Bind(UiBinder& b) override;
};

/// Moves to a screen through the live UIManager (a plain load when there is none).
void GoToScene(ui::Scene scene);

}  // namespace tb
