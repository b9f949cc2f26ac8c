/*
 * Builds the challenge chooser from the reward table and the level list, then runs its scrolling
 * strip. The popup's Bind adds the strip component to its own node, hands it the bound widgets and
 * a copy of the reward rows, and clones one card per row, drawing each level's tower once. From
 * then on the strip's Update fades cards by their distance from the scroll position, waits while a
 * press is held, and on release picks a card, reloads the labels and tweens the scroll value. Both
 * halves meet in currentLevelIndex: arrows move it, ReloadUI sets it, and ClickPlay saves it.
 */
#include "game/ui/PopupChallengeMenu.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiTweens.h"
#include "game/battle/GoalNames.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/ui/ChallengeRules.h"
#include "game/ui/FormHome.h"
#include "game/ui/Palette.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

// Points at the save record DataManager holds, so writes through it change that record in place.
// Null when there is no manager or no record, so test it before writing.
Data* MenuRecord() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}

void MenuSetText(const Ref<Text>& t, const std::string& s) {
  if (Text* p = t.get()) p->text = s;
}

// The level-picture colours, so a card's tower reads like the tower in play.
const Color kPicWall = Color::Hex(0x8A5A34);
const Color kPicEdge = Color::Hex(0x3B2A1E);
const Color kPicCell = Color::Hex(0xF6E7C8);
const Color kPicStart = Color::Hex(0x9BE39B);
const Color kPicBlocked = Color::Hex(0x4A5360);
const Color kPicRoof = Color::Hex(0x9C6B43);

// Types not listed get a clear fill. BuildTowerPicture asks PlacesOccupant first, so only types
// that pass that test arrive here.
Color TokenColour(OppositeType t) {
  switch (t) {
    case OppositeType::STICK:
      return Color::Hex(0xFF4D5E);
    case OppositeType::MONSTER:
      return Color::Hex(0x9B6BFF);
    case OppositeType::OBSTACLE:
      return Color::Hex(0x7B8794);
    case OppositeType::DIV_OBS:
      return Color::Hex(0x5E6876);
    case OppositeType::WEAPON:
    case OppositeType::WEAPON_AD:
      return Color::Hex(0xFF8A1F);
    case OppositeType::DIAMOND:
      return Color::Hex(0x56C1FF);
    case OppositeType::GIRL:
      return Color::Hex(0xFF7AB6);
    case OppositeType::TREASURE:
      return Color::Hex(0xFFB627);
    case OppositeType::ITEM:
      return Color::Hex(0x3DDC84);
    case OppositeType::STICK_SKIN:
      return Color::Hex(0x2F8FE8);
    default:
      return Color::Clear();
  }
}

// A prefix that says how the number acts on the hero's strength.
std::string TokenLabel(const ChallengeEnemyData& e) {
  // With strength 5, an OBSTACLE reads -5, a DIV_OBS /5, an ITEM x5, a WEAPON +5, and a STICK or
  // MONSTER plain 5.
  const std::string n = std::to_string(e.strength);
  switch (e.oppositeType) {
    case OppositeType::OBSTACLE:
      return "-" + n;
    case OppositeType::DIV_OBS:
      return "/" + n;
    case OppositeType::ITEM:
      return "x" + n;
    case OppositeType::WEAPON:
    case OppositeType::WEAPON_AD:
    case OppositeType::STICK_SKIN:
      return "+" + n;
    // These three carry an icon instead of a number; PicLabel makes no node for an empty string.
    case OppositeType::DIAMOND:
    case OppositeType::GIRL:
    case OppositeType::TREASURE:
      return "";
    default:
      return n;
  }
}

// Every box and disc of the picture is made here. Raycasting is off so the drawing does not catch
// touches meant for the strip behind it.
Image* PicBox(Node* parent, const char* name, Vec2 centre, Vec2 size, Color fill, float radius, Color outline = kInk,
              float outlineWidth = 0) {
  Node* n = CreateUiNode(name, parent);
  RectTransform* r = GetRect(n);
  r->anchoredPosition = centre;
  r->sizeDelta = size;
  auto* img = n->AddComponent<Image>();
  img->color = fill;
  img->cornerRadius = radius;
  img->outlineColor = outline;
  img->outlineWidth = outlineWidth;
  img->raycastTarget = false;
  return img;
}

void PicLabel(Node* parent, const std::string& s, Vec2 size, float fontSize) {
  if (s.empty()) return;
  Node* n = CreateUiNode("Number", parent);
  GetRect(n)->sizeDelta = size;
  auto* t = n->AddComponent<Text>();
  // The theme's style goes on first so that the size, colour and outline set below win over it.
  if (const UiTextStyle* st = UiTheme::Current().Text("counter")) UiTheme::Current().ApplyText(*st, *t);
  t->text = s;
  t->fontSize = fontSize;
  t->color = Color::White();
  t->outlineColor = kInk;
  // The outline grows with the text but never drops under 2: size 50 gives 4, size 20 gives 2
  // rather than 1.6.
  t->outlineWidth = std::max(2.0f, fontSize * 0.08f);
  t->raycastTarget = false;
}

// A corner radius of half the side turns the square into a disc. The parts scale with d: at d =
// 100 the outline is 6, the icon 70 wide and the label's font size 50.
void PicToken(Node* parent, Vec2 centre, float d, Color fill, const std::string& label, const char* sprite = nullptr) {
  Image* img = PicBox(parent, "Token", centre, {d, d}, fill, d / 2, kInk, std::max(3.0f, d * 0.06f));
  if (sprite) {
    Image* icon = PicBox(img->node(), "Icon", {0, 0}, {d * 0.7f, d * 0.7f}, Color::White(), 0);
    icon->spriteName = sprite;
  }
  PicLabel(img->node(), label, {d * 1.4f, d * 0.8f}, d * 0.5f);
}

}  // namespace

// Works in units centred on the parent's area, so the parent must have its size before this is
// called. A fifth of the height is kept for the roof and goal, and the cell is the largest square
// that fits the grid into the rest. For a 300 by 500 area with 3 columns and 4 rows, roofH is 100,
// cell is min(100, 100) = 100, left is -150 and bottom is -250.
void BuildTowerPicture(const ChallengeLevelScriptable& level, Node* parent) {
  // A level with no columns or rows is drawn with one, which also keeps the cell size below from
  // dividing by zero.
  const int cols = std::max(1, level.xNumFloor), rowsN = std::max(1, level.yNumFloor);
  const Vec2 area = GetRect(parent)->size();
  const float roofH = area.y * 0.2f;
  const float cell = std::min(area.x / static_cast<float>(cols), (area.y - roofH) / static_cast<float>(rowsN));
  const float towerW = cell * static_cast<float>(cols), towerH = cell * static_cast<float>(rowsN);
  const float bottom = -area.y / 2;
  const float left = -towerW / 2;
  // Twelve units larger than the grid, so a rim of 6 shows on each side.
  PicBox(parent, "Tower", {0, bottom + towerH / 2}, {towerW + 12, towerH + 12}, kPicWall, 14, kPicEdge, 5);
  const float slabH = std::max(14.0f, cell * 0.14f);
  PicBox(parent, "Roof", {0, bottom + towerH + slabH / 2 + 4}, {towerW + 40, slabH}, kPicRoof, 6, kPicEdge, 4);
  auto blocked = [&](int k) {
    return std::find(level.blockedFloor.begin(), level.blockedFloor.end(), k) != level.blockedFloor.end();
  };
  for (int row = 0; row < rowsN; ++row) {
    for (int col = 0; col < cols; ++col) {
      // Cells are numbered row by row from the bottom left, and blockedFloor and allEnemies share
      // that index: row 1, column 2 of a 3-column tower is 5.
      const int k = row * cols + col;
      const Vec2 c{left + cell * (static_cast<float>(col) + 0.5f), bottom + cell * (static_cast<float>(row) + 0.5f)};
      // xPlayerStart is matched with the row and yPlayerStart with the column, while xNumFloor
      // counts columns.
      const bool start = row == level.xPlayerStart && col == level.yPlayerStart;
      const bool shut = blocked(k);
      Image* bg = PicBox(parent, "Cell", c, {cell - 10, cell - 10},
                         shut    ? kPicBlocked
                         : start ? kPicStart
                                 : kPicCell,
                         cell * 0.12f);
      // Blocked wins over the rest: a shut cell gets neither hero nor occupant, even when it is
      // the start.
      if (shut) continue;
      if (start) {
        PicToken(bg->node(), {0, 0}, cell * 0.62f, Color::Hex(0x3D8BFF), std::to_string(level.playerStrength));
        continue;
      }
      // allEnemies may be shorter than the grid; cells past its end stay empty.
      if (k >= static_cast<int>(level.allEnemies.size())) continue;
      const ChallengeEnemyData& e = level.allEnemies[static_cast<size_t>(k)];
      if (!PlacesOccupant(e.oppositeType)) continue;
      const char* sprite = e.oppositeType == OppositeType::DIAMOND    ? "diamond"
                           : e.oppositeType == OppositeType::GIRL     ? "heart"
                           : e.oppositeType == OppositeType::TREASURE ? "coin"
                                                                      : nullptr;
      PicToken(bg->node(), {0, 0}, cell * 0.58f, TokenColour(e.oppositeType), TokenLabel(e), sprite);
    }
  }
  // The roof goal stands on the slab.
  const float goalD = std::min(roofH * 0.95f, cell * 0.9f);
  // Puts the disc's lower edge on the slab's top. In the 300 by 500 example slabH is 14 and goalD
  // is 90, so the centre is at -250 + 400 + 14 + 4 + 45 = 213.
  const Vec2 goalC{0, bottom + towerH + slabH + 4 + goalD / 2};
  // Both giant goals show the boss's strength, the other three an icon without a number. Any other
  // type leaves the roof bare.
  switch (level.challengeType) {
    case ChallengeType::KILL_GIANT_BOSS:
      PicToken(parent, goalC, goalD, Color::Hex(0xC92A3B), std::to_string(level.bossData.bossStrength));
      break;
    case ChallengeType::KILL_GIANT_RAINBOW:
      PicToken(parent, goalC, goalD, Color::Hex(0x9B6BFF), std::to_string(level.bossData.bossStrength));
      break;
    case ChallengeType::FIND_THE_TREASURE:
      PicToken(parent, goalC, goalD, Color::Hex(0xFFB627), "", "coin");
      break;
    case ChallengeType::RESCUE_THE_GIRL:
      PicToken(parent, goalC, goalD, Color::Hex(0xFF7AB6), "", "heart");
      break;
    case ChallengeType::CLAIM_THE_DIAMOND:
      PicToken(parent, goalC, goalD, Color::Hex(0x56C1FF), "", "diamond");
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------ the strip

void SwipeChallengeMenu::RemapRefs(const CloneMap& m) {
  // Covers each Ref field of the class, cards included; a Ref added to the class needs its line
  // here too, or a clone would keep pointing at the original's node.
  m.Remap(scrollBar);
  m.Remap(levelText);
  m.Remap(diamondText);
  m.Remap(coinText);
  m.Remap(leftPointer);
  m.Remap(rightPointer);
  m.Remap(typeNormalObj);
  m.Remap(typeBlockObj);
  m.Remap(popupChallengeMenu);
  for (auto& c : cards) m.Remap(c);
}

// Selects the first card. With an empty reward table ReloadUI(0) returns early and the index stays
// at -1.
void SwipeChallengeMenu::Start() {
  isClick = false;
  isChange = false;
  currentLevelIndex = -1;
  ReloadUI(0);
  if (scrollBar) scrollBar->SetValue(0);
}

void SwipeChallengeMenu::ReloadUI(int i) {
  const int n = rows();
  if (i < 0 || i >= n) return;
  if (i < static_cast<int>(cards.size()) && cards[static_cast<size_t>(i)]) {
    Node* card = cards[static_cast<size_t>(i)].get();
    const Vec3 s = card->localScale();
    // Depth scale stays: a flat scale would leave the card's transform without an inverse, and untappable.
    card->SetLocalScale({s.x + 0.1f * (1 - s.x), s.y + 0.1f * (1 - s.y), s.z});
  }
  const ChallengeRewardData& row = challengeRewards.allCHallengeRewards[static_cast<size_t>(i)];
  MenuSetText(levelText, "Level " + std::to_string(i + 1));
  MenuSetText(diamondText, std::to_string(row.diamondQuantity));
  MenuSetText(coinText, std::to_string(row.coinQuantity));
  currentLevelIndex = i;
  const ChallengeArrows a = ChallengeArrowAlpha(i, n);
  if (leftPointer) leftPointer->alpha = a.left;
  if (rightPointer) rightPointer->alpha = a.right;
  // A row with any other mode leaves the badge as the previous row set it.
  if (row.coreMode == ChallengeCoreMode::NORMAL_MODE) {
    if (typeNormalObj) typeNormalObj->SetActive(true);
    if (typeBlockObj) typeBlockObj->SetActive(false);
  } else if (row.coreMode == ChallengeCoreMode::BLOCK_MODE) {
    if (typeNormalObj) typeNormalObj->SetActive(false);
    if (typeBlockObj) typeBlockObj->SetActive(true);
  }
}

// Kills the running snap first, so that two tweens never pull the scroll value at once. The setter
// holds a Ref and tests it, since the view may be gone before the tween ends.
void SwipeChallengeMenu::MoveTo(float value) {
  ScrollView* sv = scrollBar.get();
  if (!sv) return;
  snap_.Kill();
  Ref<ScrollView> ref(sv);
  snap_ = tween::Float(sv->value(), value, snapDuration, [ref](float v) {
            if (ref) ref->SetValue(v);
          }).SetLink(node());
}

// Turns a press and its release into one snap. While a button or finger is down it records the
// scroll value and sets isChange; the first frame without a press clears isChange and picks the
// card, so an idle strip is left alone.
void SwipeChallengeMenu::Update() {
  const int n = static_cast<int>(cards.size());
  pos = ChallengeCardPositions(n);
  if (!scrollBar) return;
  // Cards fade out as they leave the middle, so only the centred one shows at rest and a
  // swipe cross-fades the leaving card into the arriving one.
  for (int k = 0; k < n; ++k)
    if (Node* card = cards[static_cast<size_t>(k)].get())
      if (auto* g = card->GetComponent<CanvasGroup>())
        g->alpha = std::clamp(1.0f - std::abs(static_cast<float>(k) - scrollBar->position()) * 1.4f, 0.0f, 1.0f);
  // A press anywhere counts, but a running snap is killed only once the strip itself is dragged,
  // so a plain tap does not stop it halfway.
  if (Input::GetMouseButton(0) || Input::touchCount() > 0) {
    scrollPos = scrollBar->value();
    isChange = true;
    if (scrollBar->isDragging()) snap_.Kill();
    return;
  }
  if (!isChange) return;
  isChange = false;
  // An arrow has already moved currentLevelIndex, so the strip goes to that card instead of the
  // one nearest the old scroll value. Until the delayed call clears isClick, a further release
  // also goes to currentLevelIndex.
  if (isClick) {
    ReloadUI(currentLevelIndex);
    if (currentLevelIndex >= 0 && currentLevelIndex < n) MoveTo(pos[static_cast<size_t>(currentLevelIndex)]);
    Ref<SwipeChallengeMenu> self(this);
    tween::DelayedCall(snapDuration, [self] {
      if (self) self->isClick = false;
    }).SetLink(node());
    return;
  }
  const int k = ChallengeSnapCard(scrollPos, n, -1);
  if (k < 0) return;  // on a boundary: neither card, the strip stays where it was let go
  ReloadUI(k);
  MoveTo(pos[static_cast<size_t>(k)]);
}

// Only moves the index and raises isClick; Update does the reload and the scroll when the press
// that clicked ends. The first card has nothing to its left, so the press is ignored there.
void SwipeChallengeMenu::ClickLeftPointer() {
  if (currentLevelIndex <= 0) return;
  currentLevelIndex -= 1;
  isClick = true;
  if (SoundManager::Exists()) SoundManager::instance->ClickButton();
}

void SwipeChallengeMenu::ClickRightPointer() {
  if (currentLevelIndex >= rows() - 1) return;
  currentLevelIndex += 1;
  isClick = true;
  if (SoundManager::Exists()) SoundManager::instance->ClickButton();
}

// The button name is stored before the ad is requested. The level is read when the reward callback
// runs, not at the press, and is stored from zero: the card labelled Level 3 saves 2. The other
// callback is empty, so without the reward the chooser stays as it is.
void SwipeChallengeMenu::ClickPlay() {
  if (Data* d = MenuRecord()) d->rewardAdsButtonName = "play_challenge";
  Ref<SwipeChallengeMenu> self(this);
  AdsManager::ShowRewardedAd(
      "home",
      [self] {
        if (!self) return;
        if (Data* d = MenuRecord()) d->challengeLevel = self->currentLevelIndex;
        if (self->popupChallengeMenu) self->popupChallengeMenu->Close();
        GoToScene(ui::Scene::Challenge);
        if (SoundManager::Exists()) SoundManager::instance->CollectSound();
      },
      [] {});
}

// ------------------------------------------------------------------ the frame

void PopupChallengeMenu::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(buttonBackTranform, "ButtonBack");
  b.OnClick("ButtonBack", this, [this] { Close(); });
  const char* strip = "Panel/Strip";
  const char* cardPath = "Panel/Strip/Content/Card";
  for (const char* p :
       {"Panel/Strip/Content/Card/Picture", "Panel/Strip/Content/Card/Number/Text", "Panel/Strip/Content/Card/Goal",
        "Panel/Strip/Content/Card/Reward/Diamond/Text", "Panel/Strip/Content/Card/Reward/Coin/Text"})
    b.Find(p);
  const nlohmann::json& d = b.Data();
  if (d.contains("backOffset")) {
    // A value of the wrong type is reported and the default offset is kept.
    if (!d["backOffset"].is_number())
      b.DataError("backOffset", "expected a number of canvas units");
    else
      backOffset = d["backOffset"].get<float>();
  }

  Ref<ScrollView> sv;
  Ref<Text> level, diamonds, coins;
  Ref<CanvasGroup> left, right;
  Ref<Node> normal, block, cardTemplate;
  b.Bind(sv, strip);
  b.Bind(level, "Panel/LevelText");
  b.Bind(diamonds, "Panel/Reward/Diamond/Text");
  b.Bind(coins, "Panel/Reward/Coin/Text");
  b.Bind(left, "Panel/ButtonLeft");
  b.Bind(right, "Panel/ButtonRight");
  b.Bind(normal, "Panel/Mode/TypeNormal");
  b.Bind(block, "Panel/Mode/TypeBlock");
  b.Bind(cardTemplate, cardPath);
  // A checking pass ends here, before any component or card is created.
  if (b.checking()) {
    b.Find("Panel/ButtonPlay");
    return;
  }
  // The strip lives on the popup's own node, and the click handlers below hold it through a Ref
  // that they test before each call.
  auto* s = node()->AddComponent<SwipeChallengeMenu>();
  swipe = Ref<SwipeChallengeMenu>(s);
  s->scrollBar = sv;
  s->levelText = level;
  s->diamondText = diamonds;
  s->coinText = coins;
  s->leftPointer = left;
  s->rightPointer = right;
  s->typeNormalObj = normal;
  s->typeBlockObj = block;
  s->popupChallengeMenu = Ref<PopupChallengeMenu>(this);
  s->challengeRewards = Content().challengeRewards;
  // Update does its own snapping, and the view's page snapping would compete with it for the
  // scroll value.
  if (sv) sv->snapToPages = false;
  b.OnClick("Panel/ButtonLeft", this, [s = swipe] {
    if (s) s->ClickLeftPointer();
  });
  b.OnClick("Panel/ButtonRight", this, [s = swipe] {
    if (s) s->ClickRightPointer();
  });
  b.OnClick("Panel/ButtonPlay", this, [s = swipe] {
    if (s) s->ClickPlay();
  });
  // One card per reward row, copied from the layout's card.
  Node* templ = cardTemplate.get();
  if (!templ || !sv || !sv->content) return;
  const auto& levels = Content().challengeLevels;
  const auto& rewards = s->challengeRewards.allCHallengeRewards;
  // Reward row i belongs to level i. A row without a level still gets its card, only without goal
  // and picture, so that cards and reward rows keep the same indexes.
  for (size_t i = 0; i < rewards.size(); ++i) {
    Node* card = Instantiate(*templ, sv->content->node());
    card->name = "Card" + std::to_string(i + 1);
    card->SetActive(true);
    if (Node* t = card->Find("Number/Text"))
      if (auto* txt = t->GetComponent<Text>()) txt->text = std::to_string(i + 1);
    if (Node* t = card->Find("Reward/Diamond/Text"))
      if (auto* txt = t->GetComponent<Text>()) txt->text = std::to_string(rewards[i].diamondQuantity);
    if (Node* t = card->Find("Reward/Coin/Text"))
      if (auto* txt = t->GetComponent<Text>()) txt->text = std::to_string(rewards[i].coinQuantity);
    if (i < levels.size()) {
      if (Node* t = card->Find("Goal"))
        if (auto* txt = t->GetComponent<Text>()) txt->text = ChallengeGoalName(levels[i].challengeType);
      if (Node* pic = card->Find("Picture")) BuildTowerPicture(levels[i], pic);
    } else {
      spdlog::warn("challenge chooser: reward row {} has no level to show", i + 1);
    }
    s->cards.push_back(Ref<Node>(card));
  }
  // Comes after the loop so that the view is rebuilt with the full set of cards.
  sv->Rebuild();
}

void PopupChallengeMenu::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  m.Remap(buttonBackTranform);
  m.Remap(swipe);
}

void PopupChallengeMenu::Show() {
  PopupBase::Show();
  RectTransform* r = buttonBackTranform ? GetRect(buttonBackTranform.get()) : nullptr;
  if (!r) return;
  // The resting place is read on the first Show only, because Close leaves the button shifted by
  // backOffset and a later reading would take that as home. With home x at 60 and an offset of
  // 400, it slides from -340 to 60.
  if (!backHomeKnown_) {
    backHome_ = r->anchoredPosition;
    backHomeKnown_ = true;
  }
  r->anchoredPosition = backHome_ - Vec2{backOffset, 0};
  tween::AnchorPosTo(r, backHome_, 0.5f).SetEase(tween::Ease::Linear).SetLink(r->node());
}

void PopupChallengeMenu::Close() {
  if (SoundManager::Exists()) SoundManager::instance->ClickButton();
  Trace::Event("popup", {{"name", traceName.empty() ? node()->name : traceName}, {"action", "close"}});
  isShowing = false;
  node()->SetActive(false);
  if (RectTransform* r = buttonBackTranform ? GetRect(buttonBackTranform.get()) : nullptr) {
    Ref<PopupChallengeMenu> self(this);
    tween::AnchorPosTo(r, backHome_ - Vec2{backOffset, 0}, 0.5f)
        .SetEase(tween::Ease::Linear)
        .SetLink(r->node())
        .OnComplete([self] {
          // The popup may have been opened again during the half second of the slide; isShowing
          // keeps this late callback from hiding it.
          if (self && !self->isShowing) self->node()->SetActive(false);
        });
  }
  // The cast gives null when another form, or none, is current, and then nothing is animated.
  if (FormHome* home = UIManager::Exists() ? dynamic_cast<FormHome*>(UIManager::instance->form.get()) : nullptr)
    home->ButtonAppearAnimation();
}

}  // namespace tb
