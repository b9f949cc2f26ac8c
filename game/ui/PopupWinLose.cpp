/*
 * Runs a win popup that pays coins and a lose popup that offers a timed choice. On a win, a
 * looping tween swings the needle and writes angle_, Update turns that angle into multiValue and
 * its label, and either collect button pays through Collect and changes scene. On a loss, one
 * tween both drains the timer and, when it ends, swaps the offer for the retry button. Show
 * restarts these tweens, and they hold a Ref to the popup in case it is gone when they fire.
 */
#include "game/ui/PopupWinLose.h"

#include <string>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTweens.h"
#include "game/foundation/DataManager.h"
#include "game/ui/ScreenRules.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"

namespace tb {

void PopupWin::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(objButtonCollectMulti, "Panel/ButtonCollectMulti");
  b.Bind(textRewardMulti, "Panel/ButtonCollectMulti/Amount");
  b.Bind(objButtonCollect, "Panel/ButtonCollect");
  b.Bind(textReward, "Panel/ButtonCollect/Amount");
  b.Bind(indicatorTransform, "Panel/Meter/Needle");
  b.OnClick("Panel/ButtonCollectMulti", this, [this] { ButtonCollectMulti(); });
  b.OnClick("Panel/ButtonCollect", this, [this] { ButtonCollect(); });
}

void PopupWin::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  for (Ref<Node>* r : {&objButtonCollectMulti, &objButtonCollect, &indicatorTransform}) m.Remap(*r);
  m.Remap(textRewardMulti);
  m.Remap(textReward);
}

void PopupWin::Show() {
  PopupBase::Show();
  if (textReward) textReward->text = "100";
  if (objButtonCollect) objButtonCollect->SetActive(false);
  // The old pulse has to stop before the scale is reset, or it would go on writing the scale
  // alongside the new one. The new pulse runs from 1 to 1.2 and back without end.
  if (pulse_) pulse_.Kill();
  if (Node* multi = objButtonCollectMulti.get()) {
    multi->SetLocalScale({1, 1, 1});
    pulse_ =
        tween::Scale(multi, 1.2f, 1).SetEase(tween::Ease::Linear).SetLoops(-1, tween::LoopType::Yoyo).SetLink(multi);
  }
  if (indicatorTweener) indicatorTweener.Kill();
  Ref<PopupWin> self(this);
  angle_ = 15;
  // Swings from 15 to -15 degrees in one second and back, without end. angle_ follows even when no
  // needle is bound, so the multiplier keeps changing.
  indicatorTweener = tween::Float(15, -15, 1,
                                  [self](float v) {
                                    if (!self) return;
                                    self->angle_ = v;
                                    if (self->indicatorTransform)
                                      self->indicatorTransform->SetLocalEulerAngles({0, 0, v});
                                  })
                         .SetEase(tween::Ease::Linear)
                         .SetLoops(-1, tween::LoopType::Yoyo)
                         .SetLink(this);
  // Starts at the full interval so that the first Update reads the needle at once.
  sinceRead_ = 0.02f;
  tween::DelayedCall(2, [self] {
    if (self && self->objButtonCollect) self->objButtonCollect->SetActive(true);
  }).SetLink(this);
}

void PopupWin::Update() {
  if (!isShowing) return;
  // Read every 0.02 s, as the needle is shown.
  sinceRead_ += Time::deltaTime();
  if (sinceRead_ < 0.02f) return;
  sinceRead_ = 0;
  // A needle at 5 degrees gives 3, so the label reads 300.
  multiValue = PopupWinMultiplier(angle_);
  if (textRewardMulti) textRewardMulti->text = std::to_string(multiValue * 100);
}

// Pays first, so that the currency display updates to the new total, and pauses the needle before
// the scene changes.
void PopupWin::Collect(int coins) {
  if (DataManager::Exists()) DataManager::instance->ChangeCurrency(Currency::Coin, coins);
  if (indicatorTweener) indicatorTweener.Pause();
  if (UIManager::Exists()) UIManager::instance->UpdateCurrencyUI(0.5f);
  GoToScene(ui::Scene::GameUI);
}

// Pays the multiple Update read last, which is the amount on the label, not a fresh reading of the
// needle.
void PopupWin::ButtonCollectMulti() { Collect(multiValue * 100); }
void PopupWin::ButtonCollect() { Collect(100); }

void PopupLose::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(objOffer, "Panel/Offer");
  b.Bind(fillImage, "Panel/Offer/Timer/Fill");
  b.Bind(objNoThanks, "Panel/ButtonNoThanks");
  b.Bind(objButtonRetry, "Panel/ButtonRetry");
  b.OnClick("Panel/Offer/ButtonSkip", this, [this] { ButtonSkip(); });
  b.OnClick("Panel/ButtonNoThanks", this, [this] { ButtonNoThanks(); });
  b.OnClick("Panel/ButtonRetry", this, [this] { ButtonRetry(); });
  const nlohmann::json& d = b.Data();
  if (d.contains("offerDuration")) {
    // The type is tested first because get<float> throws on a value such as a string. Zero and
    // negative values are reported too, and the default of 5 stays.
    if (!d["offerDuration"].is_number() || d["offerDuration"].get<float>() <= 0)
      b.DataError("offerDuration", "expected a positive number of seconds");
    else
      offerDuration = d["offerDuration"].get<float>();
  }
}

void PopupLose::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  for (Ref<Node>* r : {&objOffer, &objButtonRetry, &objNoThanks}) m.Remap(*r);
  m.Remap(fillImage);
}

void PopupLose::Show() {
  PopupBase::Show();
  if (objOffer) objOffer->SetActive(true);
  if (objNoThanks) objNoThanks->SetActive(false);
  if (objButtonRetry) objButtonRetry->SetActive(false);
  Ref<PopupLose> self(this);
  // At the default 5 seconds the refusal button appears after about 1.67.
  tween::DelayedCall(offerDuration / 3, [self] {
    if (self && self->objNoThanks) self->objNoThanks->SetActive(true);
  }).SetLink(this);
  if (Image* fill = fillImage.get()) {
    fill->fillAmount = 1;
    // The retry button appears only through this tween, so it needs fillImage bound. An offer that
    // is already hidden is left alone.
    tween::FillTo(fill, 0, offerDuration).SetEase(tween::Ease::Linear).OnComplete([self] {
      if (!self || !self->objOffer || !self->objOffer->activeSelf()) return;
      self->objOffer->SetActive(false);
      if (self->objButtonRetry) self->objButtonRetry->SetActive(true);
    });
  }
}

// All three buttons lead to the same scene and change no currency.
void PopupLose::ButtonSkip() { GoToScene(ui::Scene::GameUI); }
void PopupLose::ButtonNoThanks() { GoToScene(ui::Scene::GameUI); }
void PopupLose::ButtonRetry() { GoToScene(ui::Scene::GameUI); }

void RegisterWinLosePopups() {
  UiScreens::RegisterNamedPopup<PopupWin>(kPopupWin, "popup_win");
  UiScreens::RegisterNamedPopup<PopupLose>(kPopupLose, "popup_lose");
}

}  // namespace tb
