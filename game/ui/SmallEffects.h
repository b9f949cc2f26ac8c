// Small looks that play by themselves each time their object is shown: a
// growing flash, fading sprites and UI, a breathing zoom and a bob along y or
// x; and three plain scene-loading button handlers.
#pragma once

#include "engine/core/Singleton.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

namespace tb {

class SpriteRenderer;

/// Opacity 0, then grows to 1.2 x its scale over 0.6 s while flashing to 0.8 and out.
class ExtraEffect : public Component {
  TB_COMPONENT(ExtraEffect)
 public:
  Ref<CanvasGroup> cg;
  void OnEnable() override;
  void RemapRefs(const CloneMap& m) override { m.Remap(cg); }
};

/// The sprite's opacity goes 1 -> 0.5 and back forever; stops when hidden.
class FadeObj : public Component {
  TB_COMPONENT(FadeObj)
 public:
  Ref<SpriteRenderer> rend;
  tween::Tween fadeTween;
  void OnEnable() override;
  void OnDisable() override;
  void RemapRefs(const CloneMap& m) override { m.Remap(rend); }
};

/// The group's opacity goes 1 -> 0.5 and back forever (it keeps going while hidden).
class FadeUI : public Component {
  TB_COMPONENT(FadeUI)
 public:
  Ref<CanvasGroup> cg;
  void OnEnable() override;
  void RemapRefs(const CloneMap& m) override { m.Remap(cg); }
};

/// Scale to 0.8 x and back forever, in-sine.
class Zoom : public Component {
  TB_COMPONENT(Zoom)
 public:
  void OnEnable() override;
};

/// A bob of half a unit up and down around the start (ChallengeJiggleNew: along x).
class ChallengeJiggle : public Component {
  TB_COMPONENT(ChallengeJiggle)
 public:
  void OnEnable() override;
};

class ChallengeJiggleNew : public Component {
  TB_COMPONENT(ChallengeJiggleNew)
 public:
  void OnEnable() override;
};

class UIButtonManager : public SingletonBehaviour<UIButtonManager> {
  TB_COMPONENT(UIButtonManager)
 public:
  void ButtonHome();
  void ButtonRestart();
  /// Adds 1 to the stored "ChallengeLevel", then 1 s later stops the tweens and reloads the scene.
  void ButtonSkip();
};

}  // namespace tb
