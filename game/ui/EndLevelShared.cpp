/*
 * Gives the level end screens their manager calls and small tweens. The manager helpers do nothing
 * while their manager does not exist, so a screen can call them unconditionally. The tweens made
 * here are linked to the node or text they animate.
 */
#include "game/ui/EndLevelShared.h"

#include "engine/ui/Graphic.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/ui/UIManager.h"

namespace tb::endlevel {

Data* Record() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}

void Show(const Ref<Node>& n, bool on) {
  if (Node* p = n.get()) p->SetActive(on);
}

void PlaySound(void (SoundManager::*s)()) {
  if (SoundManager::Exists()) (SoundManager::instance->*s)();
}

void BlockInput(bool on) {
  if (UIManager::Exists()) UIManager::instance->BlockInput(on);
}

void UpdateCounters(float time) {
  if (UIManager::Exists()) UIManager::instance->UpdateCurrencyUI(time);
}

void AddCoins(int coins, bool fixed) {
  if (!DataManager::Exists()) return;
  if (fixed)
    DataManager::instance->ChangeCurrencyFixed(Currency::Coin, coins);
  else
    DataManager::instance->ChangeCurrency(Currency::Coin, coins);
}

void PopInTitle(Node* title) {
  if (!title) return;
  title->SetLocalScale({0, 1, 1});
  tween::ScaleX(title, 1, 0.5f).SetEase(tween::Ease::Linear).SetLink(title);
}

// Each half of the yoyo takes 0.5 s, so a full beat lasts one second. It never ends by itself; the
// caller keeps the handle to pause it.
tween::Tween Pulse(Node* n, float scale) {
  return tween::Scale(n, scale, 0.5f).SetEase(tween::Ease::Linear).SetLoops(-1, tween::LoopType::Yoyo).SetLink(n);
}

void PauseTweens(std::initializer_list<tween::Tween*> tweens, bool paused) {
  for (tween::Tween* t : tweens) {
    // Empty handles are skipped, so a screen may list tweens it never started.
    if (!*t) continue;
    if (paused)
      t->Pause();
    else
      t->Play();
  }
}

void CountUp(Text* text, int from, int to, const std::string& prefix) {
  if (!text) return;
  // The callback holds a Ref, so a label destroyed during the count is no longer written to.
  Ref<Text> ref(text);
  tween::Int(from, to, 1,
             [ref, prefix](int v) {
               if (ref) ref->text = prefix + std::to_string(v);
             })
      .SetEase(tween::Ease::Linear)
      .SetLink(text);
}

}  // namespace tb::endlevel
