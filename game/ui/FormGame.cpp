#include "game/ui/FormGame.h"

#include "engine/ui/Graphic.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/ui/Screens.h"

namespace tb {

namespace {
const Data* Record() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}
}  // namespace

void FormGame::Bind(UiBinder& b) {
  b.OnClick("Top/ButtonBack", this, [this] { ButtonBack(); });
  b.Bind(levelText, "Top/LevelBadge/Text");
}

void FormGame::Awake() {
  FormBase::Awake();
  SetBattleHost(this, this);
}

void FormGame::Start() {
  if (levelText && Record()) levelText->text = "LEVEL " + std::to_string(Record()->level + 1);
}

void FormGame::ButtonWin() { GoToScene(ui::Scene::EndLevel); }
void FormGame::ButtonLose() { GoToScene(ui::Scene::EndLevel); }
void FormGame::ChangeToEndLevelChallenge() { GoToScene(ui::Scene::EndLevelChallenge); }
void FormGame::ButtonBack() {
  ButtonFeedback();
  GoToScene(ui::Scene::Home);
}

void FormChallenge::Bind(UiBinder& b) {
  b.OnClick("Top/ButtonBack", this, [this] { ButtonBack(); });
  b.Bind(levelText, "Top/LevelBadge/Text");
}

void FormChallenge::Awake() {
  FormBase::Awake();
  SetBattleHost(this, this);
}

void FormChallenge::Start() {
  if (levelText && Record()) levelText->text = "CHALLENGE " + std::to_string(Record()->challengeLevel + 1);
}

void FormChallenge::ButtonWin() { GoToScene(ui::Scene::EndLevelChallenge); }
void FormChallenge::ButtonLose() { GoToScene(ui::Scene::EndLevelChallenge); }
void FormChallenge::ChangeToEndLevelChallenge() { GoToScene(ui::Scene::EndLevelChallenge); }
void FormChallenge::ButtonBack() {
  ButtonFeedback();
  GoToScene(ui::Scene::Home);
}

void RegisterBattleScreens() {
  UiScreens::RegisterForm<FormGame>(ui::Scene::GameUI, "game");
  UiScreens::RegisterForm<FormChallenge>(ui::Scene::Challenge, "challenge");
}

}  // namespace tb
