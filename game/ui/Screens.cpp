/*
 * Registers the shell's forms and popups, and moves between screens. Binding resolves a form's
 * nodes and reads its layout data, which the loading bar's Start then relies on. The placeholder
 * screens' links and the finished loading bar both end in the same scene change, which goes
 * through the live UI manager when there is one.
 */
#include "game/ui/Screens.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/ui/Selectable.h"
#include "game/castle/CastleScreen.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/shop/ShopScreens.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/FormChallenge.h"
#include "game/ui/FormEndLevel.h"
#include "game/ui/FormGame.h"
#include "game/ui/FormHome.h"
#include "game/ui/Offers.h"
#include "game/ui/PopupSettings.h"
#include "game/ui/PopupWinLose.h"
#include "game/ui/UIManager.h"

namespace tb {

void GoToScene(ui::Scene scene) {
  // With a manager the change gets the fade and the banner swap; the plain load has neither.
  if (UIManager::Exists())
    UIManager::instance->ChangeScene(scene);
  else
    SceneManager::LoadScene(ui::SceneName(scene));
}

namespace {

// Exact, case-sensitive match against the names of all scenes; an unknown name gives nullopt,
// which the caller reports as a data error.
std::optional<ui::Scene> SceneByName(const std::string& name) {
  for (int i = 0; i < ui::kSceneCount; ++i)
    if (name == ui::SceneName(static_cast<ui::Scene>(i))) return static_cast<ui::Scene>(i);
  return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------------ loading

void FormLoading::Bind(UiBinder& b) {
  b.Bind(fillImage, "Bar/Fill");
  // The percent label is optional, so Start's tween tests it before writing.
  if (b.Has("Bar/Percent")) b.Bind(percentText, "Bar/Percent");
  const nlohmann::json& d = b.Data();
  if (d.contains("loadDuration")) {
    // The type test must come first: get<float> throws on a value that is not a number. A rejected
    // value leaves the default of 2.4 s in place.
    if (!d["loadDuration"].is_number() || d["loadDuration"].get<float>() <= 0)
      b.DataError("loadDuration", "expected a positive number of seconds");
    else
      loadDuration = d["loadDuration"].get<float>();
  }
  if (d.contains("loadingCurve")) {
    std::string why;
    tween::Curve c;
    // Parsed into a local, so a curve that fails to parse leaves loadingCurve as it was.
    if (!tween::Curve::FromJson(d["loadingCurve"], c, &why))
      b.DataError("loadingCurve", why);
    else
      loadingCurve = c;
  }
}

void FormLoading::Start() {
  Image* fill = fillImage.get();
  if (fill) fill->fillAmount = 0;
  // The tween callback can run after the form is gone, so it holds a Ref and tests it instead of
  // using `this`.
  Ref<FormLoading> self(this);
  auto t = tween::Float(0, 1, loadDuration, [self](float v) {
             if (!self) return;
             if (self->fillImage) self->fillImage->fillAmount = v;
             if (self->percentText)
               self->percentText->text = std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
           }).SetLink(this);
  // Without an authored curve the tween keeps its default ease.
  if (!loadingCurve.empty()) t.SetEase(loadingCurve);
  // The bar runs on time alone: Home follows after loadDuration, whatever else is going on.
  t.OnComplete([] { GoToScene(ui::Scene::Home); });
}

// ------------------------------------------------------------------ placeholders

void FormPlaceholder::Bind(UiBinder& b) {
  const nlohmann::json& d = b.Data();
  struct Link {
    const char* button;
    const char* dataKey;
    ui::Scene fallback;
  };
  const Link links[] = {{"ButtonBack", "back", ui::Scene::Home}, {"ButtonCollect", "collect", ui::Scene::GameUI}};
  for (const Link& l : links) {
    ui::Scene target = l.fallback;
    if (d.contains(l.dataKey)) {
      // A missing key silently keeps the fallback; a value that is no screen name is reported and
      // keeps it too.
      auto s = d[l.dataKey].is_string() ? SceneByName(d[l.dataKey].get<std::string>()) : std::nullopt;
      if (!s)
        b.DataError(l.dataKey, "expected a screen name");
      else
        target = *s;
    }
    const std::string path = std::string("Bottom/") + l.button;
    // Tested after the data, so a wrong screen name is reported even where the layout lacks the
    // button.
    if (!b.Has(path)) continue;
    // `target` is copied into the handler because the loop variable is gone by the time of a
    // click.
    b.OnClick(path, this, [target] {
      ButtonFeedback();
      GoToScene(target);
    });
  }
}

void PopupPlaceholder::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.OnClick("Panel/ButtonClose", this, [this] { Close(); });
  if (b.Has("Panel/ButtonOk")) b.OnClick("Panel/ButtonOk", this, [this] { Close(); });
}

// ------------------------------------------------------------------ registration

void RegisterUiScreens() {
  // Makes a repeated call do nothing.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCurrencyWidget();
  // The shell's own entries go in before the Register calls below, so that a finished screen can
  // take over its placeholder's entry.
  UiScreens::RegisterForm<FormLoading>(ui::Scene::Loading, "loading");
  UiScreens::RegisterForm<FormHome>(ui::Scene::Home, "home");
  UiScreens::RegisterForm<FormPlaceholder>(ui::Scene::BuildCastle, "build_castle");
  UiScreens::RegisterForm<FormEndLevel>(ui::Scene::EndLevel, "end_level");
  UiScreens::RegisterForm<FormPlaceholder>(ui::Scene::EndLevelChallenge, "end_level_challenge");
  UiScreens::RegisterPopup<PopupPlaceholder>(ui::PopupType::ChooseWeapon, "popup_choose_weapon");
  UiScreens::RegisterPopup<PopupPlaceholder>(ui::PopupType::DailyReward, "popup_daily_reward");
  UiScreens::RegisterPopup<PopupPlaceholder>(ui::PopupType::IdleReward, "popup_idle_reward");
  UiScreens::RegisterPopup<PopupPlaceholder>(ui::PopupType::LuckySpin, "popup_lucky_spin");
  UiScreens::RegisterPopup<PopupSettings>(ui::PopupType::Settings, "popup_settings");
  UiScreens::RegisterPopup<PopupPlaceholder>(ui::PopupType::Shop, "popup_shop");
  RegisterOfferPopups();
  RegisterWinLosePopups();
  RegisterBattleScreens();
  RegisterShopScreens();
  RegisterChallengeScreens();
  RegisterCastleScreens();  // the castle screen and the idle-reward popup replace their placeholders
}

}  // namespace tb
