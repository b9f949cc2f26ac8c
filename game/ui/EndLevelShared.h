// What the two level end screens (main game and challenge) do alike: the
// swinging multiplier needle, the pulsing and popping buttons, the counted-up
// amounts and the small calls into the managers.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "engine/core/Node.h"
#include "engine/tween/Tween.h"

namespace tb {

struct Data;
class SoundManager;
class Text;

namespace endlevel {

/// The saved record, or null before the data is loaded.
Data* Record();
void Show(const Ref<Node>& n, bool on);
void PlaySound(void (SoundManager::*s)());
void BlockInput(bool on);
void UpdateCounters(float time);
void AddCoins(int coins, bool fixed);
/// The title grows from nothing to full width.
void PopInTitle(Node* title);
/// An endless yoyo scale that draws the eye to a button.
tween::Tween Pulse(Node* n, float scale);
void PauseTweens(std::initializer_list<tween::Tween*> tweens, bool paused);
/// Counts `text` from one amount to another over a second.
void CountUp(Text* text, int from, int to, const std::string& prefix);

/// Runs `fn` after `seconds` unless the screen is gone by then.
template <class Form>
void Later(Form* form, float seconds, std::function<void()> fn) {
  Ref<Form> self(form);
  tween::DelayedCall(seconds, [self, fn = std::move(fn)] {
    if (self) fn();
  }).SetLink(form);
}

/// The needle swings between +103 and -103 degrees; `angle` follows it.
template <class Form>
tween::Tween SwingNeedle(Form* form, float* angle, Ref<Node> Form::*indicator) {
  *angle = 103;
  Ref<Form> self(form);
  return tween::Float(103, -103, 0.7f,
                      [self, angle, indicator](float v) {
                        if (!self) return;
                        *angle = v;
                        if (Node* n = ((*self).*indicator).get()) n->SetLocalEulerAngles({0, 0, v});
                      })
      .SetEase(tween::Ease::Linear)
      .SetLoops(-1, tween::LoopType::Yoyo)
      .SetLink(form);
}

}  // namespace endlevel
}  // namespace tb
