/*
 * Fills a paged shop with one kind of skin at a time and handles buying, wearing and trying them
 * on. UpdateListSkin sizes the pages and dots to the catalogue, clears the pages and deals the
 * skins out through ShopItemGroup::ShowSkin. Each ShopItem works out its one button from the
 * player's record. After a purchase or a change it has the popup refresh all shown items, because
 * the item worn before changes too. FadeInAnimation and Close move the panel, the back button and
 * the home screen's hero together.
 */
#include "game/shop/PopupShop.h"

#include <spdlog/spdlog.h>

#include "engine/core/Node.h"
#include "engine/core/Trace.h"
#include "engine/input/Screen.h"
#include "engine/ui/UiTweens.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/shop/ShopCommon.h"
#include "game/shop/SkinFigures.h"
#include "game/ui/FormHome.h"

namespace tb {

namespace {

constexpr Color kTabOn = Color::Hex(0x1B2230), kTabOff = Color::Hex(0xB8C2D6);
// Seconds, shared by the opening and closing moves so that panel, back button and hero arrive
// together.
constexpr float kMoveTime = 0.5f;

// Null without a UI manager or while another form is open, so callers test the result.
FormHome* Home() { return UIManager::Exists() ? dynamic_cast<FormHome*>(UIManager::instance->form.get()) : nullptr; }
// The level badge would stand over the shrunken hero's head while the shop is open.
void ShowLevelBadge(bool on) {
  FormHome* h = Home();
  if (Node* n = h ? h->node()->Find("LevelBadge") : nullptr) n->SetActive(on);
}
RectTransform* HeroSpot() {
  FormHome* h = Home();
  Node* n = h ? h->node()->Find("HeroSpot") : nullptr;
  return n ? n->GetComponent<RectTransform>() : nullptr;
}
bool TallScreen() {
  // The height is tested first to avoid dividing by zero. A 1080 by 2400 screen gives 0.45 and
  // counts as tall, while 1080 by 1920 gives 0.5625 and does not.
  return Screen::height() > 0 &&
         static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()) <= 0.47368422f;
}
// A null node or an unknown path gives an empty Ref, so optional parts of an item need no test at
// the call.
Ref<Node> Child(Node* n, const char* path) { return Ref<Node>(n ? n->Find(path) : nullptr); }
template <class T>
Ref<T> ChildComp(Node* n, const char* path) {
  Node* c = n ? n->Find(path) : nullptr;
  return Ref<T>(c ? c->GetComponent<T>() : nullptr);
}
Text* ButtonLabel(const Ref<Node>& button) {
  Node* l = button ? button->Find("Label") : nullptr;
  return l ? l->GetComponent<Text>() : nullptr;
}
// Takes a pointer to a SoundManager method, which keeps the test for a missing manager in one
// place.
void Sound(void (SoundManager::*s)()) {
  if (SoundManager::Exists()) (SoundManager::instance->*s)();
}

}  // namespace

// ------------------------------------------------------------------ item

bool ShopItem::shown() const { return objIcon && objIcon->activeSelf(); }

// The icon's active flag doubles as the mark that the slot is in use: shown() reads it and
// DisableAll clears it. ResetUI comes last because it works from the data, type and index stored
// here.
void ShopItem::Show(const SkinData& d, SkinType t, int i) {
  data = d;
  type = t;
  index = i;
  node()->SetActive(true);
  shopui::Show(objIcon, true);
  if (borderImage) borderImage->node()->SetActive(true);
  ResetUI();
}

// Switching the icon off is what makes ShopItemGroup::ResetAllUI pass over this slot later, so its
// old skin data does no harm.
void ShopItem::DisableAll() {
  shopui::Show(objIcon, false);
  if (borderImage) borderImage->node()->SetActive(false);
  for (auto* b :
       {&objButtonRemove, &objButtonUse, &objButtonBuyCoin, &objButtonBuyDiamond, &objButtonWatchAds, &objButtonSpin})
    shopui::Show(*b, false);
  node()->SetActive(false);
}

// Rebuilds the item from the record: all six buttons go off, then at most one comes on. It must
// run again after any change of ownership or of the skin in use, as nothing here follows the
// record by itself.
void ShopItem::ResetUI() {
  for (auto* b :
       {&objButtonRemove, &objButtonUse, &objButtonBuyCoin, &objButtonBuyDiamond, &objButtonWatchAds, &objButtonSpin})
    shopui::Show(*b, false);
  static Data scratch;  // the layout tools run without a record
  Data& d = shopui::Record() ? *shopui::Record() : scratch;
  const int* current = shop::CurrentId(d, type);
  // With no current id for this kind of skin, 0 is used.
  currentUsingId = current ? *current : 0;
  if (Image* img = icon.get()) {
    const SkinFigure f = SkinFigureFor(type, data);
    // A skin without a picture falls back to the star.
    img->spriteName = f.sprite.empty() ? "star" : f.sprite;
    // White leaves a picture that has its own colours unchanged; other pictures are tinted with
    // the skin's colour.
    img->color = SkinFigureIsColoured(type, data) ? Color::White() : data.color;
    const Vec2 size = shop::IconSize(f.width, f.height);
    if (iconRectTransform) iconRectTransform->sizeDelta = size;
    // Weapons lie at 45 degrees, except the first in the list. The angle is written in both cases
    // because the same slot may have shown a turned weapon on another tab.
    const bool turned = type == SkinType::Weapon && index != 0;
    img->node()->SetLocalEulerAngles({0, 0, turned ? 45.0f : 0.0f});
  }
  switch (shop::ItemButton(d, type, data)) {
    case ShopButton::Remove:
      shopui::Show(objButtonRemove, true);
      break;
    case ShopButton::Use:
      shopui::Show(objButtonUse, true);
      break;
    case ShopButton::BuyCoin:
      shopui::Show(objButtonBuyCoin, true);
      if (textPriceCoin) textPriceCoin->text = std::to_string(data.price);
      break;
    case ShopButton::BuyDiamond:
      shopui::Show(objButtonBuyDiamond, true);
      if (textPriceDiamond) textPriceDiamond->text = std::to_string(data.price);
      break;
    case ShopButton::WatchAds:
      shopui::Show(objButtonWatchAds, true);
      break;
    case ShopButton::Spin:
      shopui::Show(objButtonSpin, true);
      break;
    case ShopButton::None:
      break;
  }
  if (Image* b = borderImage.get()) {
    // Ownership is tested as well, because the fallback id 0 could otherwise mark a skin with id 0
    // that the player does not have.
    const bool inUse = shop::IsOwned(d, type, data.id) && currentUsingId == data.id;
    b->outlineColor = inUse ? Color::Hex(0x2F8CFF) : Color::Hex(0x1B2230);
    b->outlineWidth = inUse ? 12 : 6;
    b->color = inUse ? Color::Hex(0xDDEEFF) : Color::Hex(0xFFFFFF);
  }
}

void ShopItem::ChangeSkin(int id) {
  if (Data* d = shopui::Record()) shop::ChangeSkin(*d, type, id);
}

void ShopItem::BuySkin() {
  if (Data* d = shopui::Record()) shop::BuySkin(*d, type, data.id);
}

// Tries a skin on the hero without writing the record here. Tab and Close call LoadCurrentSkin
// afterwards. Types other than Body and Weapon get the sound alone.
void ShopItem::ButtonIcon() {
  Sound(&SoundManager::ClickPopup);
  if (!HomePlayer::Exists()) return;
  if (type == SkinType::Body) HomePlayer::instance->ChangeSkin(data.id);
  if (type == SkinType::Weapon) HomePlayer::instance->EquipWeapon(data.id);
}

void ShopItem::ButtonUse() {
  Sound(&SoundManager::CollectSound);
  // The record changes before the refresh, so both the item worn until now and the new one are
  // drawn from the new state.
  ChangeSkin(data.id);
  if (popupShop) popupShop->ResetAllUI();
  if (HomePlayer::Exists()) {
    if (type == SkinType::Body) HomePlayer::instance->UseSkin(data.id);
    if (type == SkinType::Weapon) HomePlayer::instance->UseWeapon(data.id);
  }
  Trace::Event("shop", {{"action", "use"}, {"type", static_cast<int>(type)}, {"id", data.id}});
}

// Takes the price, grants the skin, refreshes the shop and then puts the skin on through
// ButtonUse. Without a record or a data manager nothing happens.
void ShopItem::ButtonBuyCoin() {
  const Data* d = shopui::Record();
  if (!d || !DataManager::Exists()) return;
  // A balance equal to the price is enough: 300 coins buy a skin at 300, while 299 bring up the
  // message and leave everything unchanged.
  if (d->coin < data.price) return NotEnough("Not enough coin");
  Sound(&SoundManager::CollectSound);
  DataManager::instance->ChangeCurrency(Currency::Coin, -data.price);
  shopui::UpdateCurrency(0.5f);
  // The skin is granted before the refresh, or the item would still show its price.
  BuySkin();
  if (popupShop) popupShop->ResetAllUI();
  Trace::Event("shop", {{"action", "buy"}, {"type", static_cast<int>(type)}, {"id", data.id}, {"coin", d->coin}});
  ButtonUse();
}

// The same steps as ButtonBuyCoin, with the diamond balance tested and charged.
void ShopItem::ButtonBuyDiamond() {
  const Data* d = shopui::Record();
  if (!d || !DataManager::Exists()) return;
  if (d->diamond < data.price) return NotEnough("Not enough diamond");
  Sound(&SoundManager::CollectSound);
  DataManager::instance->ChangeCurrency(Currency::Diamond, -data.price);
  shopui::UpdateCurrency(0.5f);
  BuySkin();
  if (popupShop) popupShop->ResetAllUI();
  Trace::Event("shop", {{"action", "buy"}, {"type", static_cast<int>(type)}, {"id", data.id}, {"diamond", d->diamond}});
  ButtonUse();
}

// No currency is taken here; the finished advertisement is the payment. The callback holds a Ref,
// since the item may be gone when it runs.
void ShopItem::ButtonBuyWatchAds() {
  Sound(&SoundManager::ClickPopup);
  shopui::SetRewardAdsButton(type == SkinType::Body ? "shop_body" : "shop_weapon");
  Ref<ShopItem> self(this);
  AdsManager::ShowRewardedAd(
      "shop",
      [self] {
        if (!self) return;
        Sound(&SoundManager::CollectSound);
        self->BuySkin();
        if (self->popupShop) self->popupShop->ResetAllUI();
        self->ButtonUse();
      },
      nullptr);
}

void ShopItem::ButtonSpin() {
  Sound(&SoundManager::ClickPopup);
  if (popupShop) popupShop->Close();
  if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::LuckySpin);
  // These two calls must follow the shop's Close, which shows the banner and hides the medium
  // rectangle and would undo them.
  AdsManager::HideBanner();
  AdsManager::ShowMREC();
}

// Shows a message that rises and fades within a second. The animation is built on the first use
// and restarted after that, so quick repeated presses do not stack up several of them.
void ShopItem::NotEnough(const char* message) {
  Sound(&SoundManager::ClickButton);
  Text* t = textNotEnough.get();
  if (!t) return;
  t->text = message;
  t->node()->SetActive(true);
  RectTransform* r = t->node()->GetComponent<RectTransform>();
  // The start values are set by hand each time: the text rises from -50 to 50 and the alpha falls
  // from 1 to 0.
  if (r) r->anchoredPosition = {0, -50};
  if (textNotEnoughCG) textNotEnoughCG->alpha = 1;
  if (notEnoughSequence) {
    notEnoughSequence.Restart();
    return;
  }
  Ref<Node> text(t->node());
  notEnoughSequence = tween::NewSequence();
  if (r) notEnoughSequence.Join(tween::AnchorPosTo(r, {0, 50}, 1.0f).SetEase(tween::Ease::Linear));
  if (textNotEnoughCG)
    notEnoughSequence.Join(tween::FadeTo(textNotEnoughCG.get(), 0, 1.0f).SetEase(tween::Ease::InExpo));
  // Captures a Ref to the text node and not the item, as hiding the text is all it has to do.
  notEnoughSequence.OnComplete([text] {
    if (text) text->SetActive(false);
  });
  // Without this the finished sequence would be dropped, and the restart above would have nothing
  // to run.
  notEnoughSequence.SetAutoKill(false).SetLink(this);
}

void ShopItem::RemapRefs(const CloneMap& m) {
  m.Remap(icon);
  m.Remap(borderImage);
  m.Remap(iconRectTransform);
  m.Remap(textPriceCoin);
  m.Remap(textPriceDiamond);
  m.Remap(textNotEnough);
  m.Remap(textNotEnoughCG);
  for (auto* r : {&objIcon, &objButtonRemove, &objButtonUse, &objButtonBuyCoin, &objButtonBuyDiamond,
                  &objButtonWatchAds, &objButtonSpin})
    m.Remap(*r);
  m.Remap(popupShop);
}

// ------------------------------------------------------------------ page

void ShopItemGroup::Init() {
  // Has to run before a page is filled: it hides what an earlier tab left and sends the fill
  // position back to the first slot.
  for (auto& i : items)
    if (i) i->DisableAll();
  nextUseIndex = 0;
}

// Puts the skin into the next free slot of the page and ignores it if the page is full. The index
// is the place in the whole catalogue, not in the page.
void ShopItemGroup::ShowSkin(const SkinData& data, SkinType type, int index) {
  if (nextUseIndex >= static_cast<int>(items.size())) return;
  if (ShopItem* i = items[static_cast<size_t>(nextUseIndex++)].get()) i->Show(data, type, index);
}

void ShopItemGroup::ResetAllUI() {
  // Slots without a skin are passed over, since a refresh would switch on a button from old data.
  for (auto& i : items)
    if (i && i->shown()) i->ResetUI();
}

// ------------------------------------------------------------------ popup

void PopupShop::Bind(UiBinder& b) {
  b.Bind(buttonBackTranform, "ButtonBack");
  b.Bind(shopPanelTransform, "ShopPanel");
  b.Bind(listButtonTransform, "ShopPanel/Tabs");
  b.Bind(contentTransform, "ShopPanel/Pages/Content");
  b.Bind(scrollView, "ShopPanel/Pages");
  b.Bind(paginationTransform, "ShopPanel/Dots");
  b.Bind(pageTemplate, "PageTemplate");
  b.Bind(dotTemplate, "DotTemplate");
  b.Bind(imageHeadButton, "ShopPanel/Tabs/ButtonHead/Fill");
  b.Bind(imageBodyButton, "ShopPanel/Tabs/ButtonBody/Fill");
  b.Bind(imageSetButton, "ShopPanel/Tabs/ButtonSet/Fill");
  b.Bind(imageWeaponButton, "ShopPanel/Tabs/ButtonWeapon/Fill");
  // MakePage finds these parts by name in each copy; here they are looked up once in the
  // templates.
  for (const char* p :
       {"PageTemplate/Item0/ButtonIcon/Icon", "PageTemplate/Item0/Border", "PageTemplate/Item0/ButtonBuyCoin",
        "PageTemplate/Item0/ButtonBuyDiamond", "PageTemplate/Item0/ButtonUse", "PageTemplate/Item0/ButtonRemove",
        "PageTemplate/Item0/ButtonWatchAds", "PageTemplate/Item0/ButtonSpin", "PageTemplate/Item0/NotEnough",
        "DotTemplate/Dot"})
    b.Find(p);
  b.OnClick("ButtonBack", this, [this] { Close(); });
  b.OnClick("ShopPanel/Tabs/ButtonHead", this, [this] { ButtonHead(); });
  b.OnClick("ShopPanel/Tabs/ButtonBody", this, [this] { ButtonBody(); });
  b.OnClick("ShopPanel/Tabs/ButtonSet", this, [this] { ButtonSet(); });
  b.OnClick("ShopPanel/Tabs/ButtonWeapon", this, [this] { ButtonWeapon(); });
}

void PopupShop::Show() {
  PopupBase::Show();
  if (FormHome* h = Home()) h->ButtonDisappearAnimation();
  ShowLevelBadge(false);
  // The shop opens on the Body tab whatever was open before. This has to be set first, because
  // UpdateListSkin reads it.
  currentType = SkinType::Body;
  UpdateListSkin();
}

// Copies the template, gives each item node a ShopItem and connects its parts and buttons. It uses
// the template and the content node without a test, which UpdateListSkin has made before calling.
ShopItemGroup* PopupShop::MakePage() {
  Node* page = Instantiate(*pageTemplate, contentTransform->node());
  // The page is not in the list yet, so its number is the present count and the first one is
  // Page0.
  page->name = "Page" + std::to_string(itemGroups.size());
  page->SetActive(true);
  auto* g = page->AddComponent<ShopItemGroup>();
  for (int i = 0; i < shop::kItemsPerPage; ++i) {
    Node* n = page->Find("Item" + std::to_string(i));
    // A template with fewer item nodes gives a page with fewer slots.
    if (!n) continue;
    auto* it = n->AddComponent<ShopItem>();
    it->popupShop = Ref<PopupShop>(this);
    it->objIcon = Child(n, "ButtonIcon");
    it->icon = ChildComp<Image>(n, "ButtonIcon/Icon");
    it->iconRectTransform = ChildComp<RectTransform>(n, "ButtonIcon/Icon");
    it->borderImage = ChildComp<Image>(n, "Border");
    it->objButtonRemove = Child(n, "ButtonRemove");
    it->objButtonUse = Child(n, "ButtonUse");
    it->objButtonBuyCoin = Child(n, "ButtonBuyCoin");
    it->objButtonBuyDiamond = Child(n, "ButtonBuyDiamond");
    it->objButtonWatchAds = Child(n, "ButtonWatchAds");
    it->objButtonSpin = Child(n, "ButtonSpin");
    it->textPriceCoin = Ref<Text>(ButtonLabel(it->objButtonBuyCoin));
    it->textPriceDiamond = Ref<Text>(ButtonLabel(it->objButtonBuyDiamond));
    it->textNotEnough = ChildComp<Text>(n, "NotEnough");
    if (Node* ne = n->Find("NotEnough")) {
      auto* cg = ne->GetComponent<CanvasGroup>();
      // The fade works on a CanvasGroup, so one is added if the layout has none.
      if (!cg) cg = ne->AddComponent<CanvasGroup>();
      it->textNotEnoughCG = Ref<CanvasGroup>(cg);
      ne->SetActive(false);
    }
    // Ties each child node to its method. A child that is missing or has no Button is left without
    // a handler.
    const std::pair<const char*, void (ShopItem::*)()> handlers[] = {{"ButtonIcon", &ShopItem::ButtonIcon},
                                                                     {"ButtonRemove", &ShopItem::ButtonRemove},
                                                                     {"ButtonUse", &ShopItem::ButtonUse},
                                                                     {"ButtonBuyCoin", &ShopItem::ButtonBuyCoin},
                                                                     {"ButtonBuyDiamond", &ShopItem::ButtonBuyDiamond},
                                                                     {"ButtonWatchAds", &ShopItem::ButtonBuyWatchAds},
                                                                     {"ButtonSpin", &ShopItem::ButtonSpin}};
    for (const auto& [path, fn] : handlers)
      if (Node* bn = n->Find(path))
        if (auto* button = bn->GetComponent<Button>()) {
          Ref<ShopItem> self(it);
          // A plain copy, because a C++17 lambda cannot capture the structured binding itself.
          auto handler = fn;
          button->onClick.AddListener(it, [self, handler] {
            if (self) (self.get()->*handler)();
          });
        }
    g->items.emplace_back(it);
  }
  return g;
}

// Shows the catalogue of currentType. The order matters: first the number of pages, then clearing
// them, then the scroll view, then the skins. Pages are kept between tabs, and only the difference
// is created or destroyed.
void PopupShop::UpdateListSkin() {
  if (!pageTemplate || !contentTransform || !dotTemplate || !paginationTransform) return;
  const ListSkinData* list = DataManager::Exists() ? shop::Catalogue(*DataManager::instance, currentType) : nullptr;
  static const ListSkinData empty;
  // With no catalogue an empty list goes through the same steps, which clears away the old tab's
  // items.
  if (!list) list = &empty;
  const int pages = shop::PageCount(static_cast<int>(list->skinDatas.size()));
  while (static_cast<int>(itemGroups.size()) > pages) {
    if (itemGroups.back()) Destroy(itemGroups.back()->node());
    itemGroups.pop_back();
    // One dot belongs to each page, so both lists shrink from the end together.
    if (!paginationDots.empty()) {
      if (paginationDots.back()) Destroy(paginationDots.back().get());
      paginationDots.pop_back();
    }
  }
  while (static_cast<int>(itemGroups.size()) < pages) {
    itemGroups.emplace_back(MakePage());
    Node* dot = Instantiate(*dotTemplate, paginationTransform->node());
    dot->name = "Dot" + std::to_string(paginationDots.size());
    dot->SetActive(true);
    paginationDots.emplace_back(dot);
  }
  // Dots in a centred row.
  const float spacing = 70;
  for (size_t i = 0; i < paginationDots.size(); ++i)
    if (paginationDots[i])
      if (auto* r = paginationDots[i]->GetComponent<RectTransform>())
        r->anchoredPosition = {
            (static_cast<float>(i) - (static_cast<float>(paginationDots.size()) - 1) * 0.5f) * spacing, 0};
  for (auto& g : itemGroups)
    if (g) g->Init();
  if (ScrollView* s = scrollView.get()) {
    // Follows the change in the number of pages, before the view jumps to the first one without an
    // animation.
    s->Rebuild();
    s->GoToPage(0, false);
  }
  for (size_t p = 0; p < list->skinDatas.size(); ++p)
    if (ShopItemGroup* g = itemGroups[p / shop::kItemsPerPage].get())
      g->ShowSkin(list->skinDatas[p], list->type, static_cast<int>(p));
  ChangeActiveButton(list->type);
  // Called directly so that the dots are right at once and do not wait for the next frame.
  Update();
}

void PopupShop::Update() {
  // Without a scroll view the first dot is the lit one.
  const int page = scrollView ? scrollView->currentPage() : 0;
  for (size_t i = 0; i < paginationDots.size(); ++i)
    if (Node* d = paginationDots[i].get())
      if (Node* on = d->Find("Dot/On")) on->SetActive(static_cast<int>(i) == page);
}

void PopupShop::ResetAllUI() {
  for (auto& g : itemGroups)
    if (g) g->ResetAllUI();
}

void PopupShop::ChangeActiveButton(SkinType type) {
  // Holds pointers to the members, so the loop works on the popup's own Refs without copying them.
  const std::pair<SkinType, Ref<Image>*> tabs[] = {{SkinType::Head, &imageHeadButton},
                                                   {SkinType::Body, &imageBodyButton},
                                                   {SkinType::Set, &imageSetButton},
                                                   {SkinType::Weapon, &imageWeaponButton}};
  for (const auto& [t, img] : tabs)
    if (Image* i = img->get()) i->color = t == type ? kTabOn : kTabOff;
}

void PopupShop::Tab(SkinType type) {
  Sound(&SoundManager::ClickButton);
  // Pressing the open tab makes the sound but does not rebuild the list or send the player back to
  // its first page.
  if (type == currentType) return;
  currentType = type;
  UpdateListSkin();
  // The hero may be wearing something tried on from the tab just left, so the current skin is
  // loaded again.
  if (HomePlayer::Exists()) HomePlayer::instance->LoadCurrentSkin();
}

void PopupShop::FadeInAnimation() {
  RectTransform* back = buttonBackTranform.get();
  RectTransform* panel = shopPanelTransform.get();
  if (back) {
    // The button's present position is taken as its resting place, which is why Close puts it back
    // there after sliding it out.
    const Vec2 rest = back->anchoredPosition;
    back->anchoredPosition = {rest.x - 400, rest.y};
    tween::AnchorPosTo(back, rest, kMoveTime).SetEase(tween::Ease::Linear).SetLink(this);
  }
  const bool tall = TallScreen();
  // Both cases start at the same height: 200 - 1500 and 0 - 1300 are each -1300, which is also
  // where Close sends the panel.
  const float offset = tall ? 1500.0f : 1300.0f;
  const float restY = tall ? 200.0f : 0.0f;
  if (panel) {
    panel->anchoredPosition = {0, restY - offset};
    tween::AnchorPosTo(panel, {0, restY}, kMoveTime).SetEase(tween::Ease::Linear).SetLink(this);
  }
  // The hero shrinks to 0.6 and stands on the tab row of the raised panel.
  if (RectTransform* spot = HeroSpot()) {
    // Noted on the first opening only. Later the spot may still be shrunken or moving, and Close
    // needs the true values to return to.
    if (!spotNoted_) {
      spotPos_ = spot->anchoredPosition;
      spotSize_ = spot->sizeDelta;
      spotNoted_ = true;
    }
    float tabTop = spotPos_.y;
    if (panel && listButtonTransform) {
      // The panel is put at its resting place just long enough to measure where the tabs will be,
      // then moved back so that its slide starts from below.
      const Vec2 was = panel->anchoredPosition;
      panel->anchoredPosition = {0, restY};
      const Rect tabs = listButtonTransform->CanvasRect();
      tabTop = tabs.max.y;
      panel->anchoredPosition = was;
    }
    // Taken from the noted size and not the present one, so repeated openings do not shrink the
    // hero further.
    const Vec2 size = spotSize_ * 0.6f;
    // The spot's centre, so that its bottom (the hero's feet) sits just above the tabs.
    const Rect parent = spot->node()->parent() && spot->node()->parent()->GetComponent<RectTransform>()
                            ? spot->node()->parent()->GetComponent<RectTransform>()->CanvasRect()
                            : Rect{};
    const float parentMid = (parent.min.y + parent.max.y) * 0.5f;
    // For a tab top at 600, a shrunken height of 300 and a parent centred on 0, the centre goes to
    // 600 + 20 + 150 = 770, which puts the bottom at 620.
    const Vec2 to{spotPos_.x, tabTop + 20 + size.y * 0.5f - parentMid};
    Ref<RectTransform> s(spot);
    tween::Float(0, 1, kMoveTime,
                 [s, from = spot->anchoredPosition, fromSize = spot->sizeDelta, to, size](float k) {
                   if (!s) return;
                   s->anchoredPosition = from + (to - from) * k;
                   s->sizeDelta = fromSize + (size - fromSize) * k;
                 })
        .SetEase(tween::Ease::Linear)
        .SetLink(this)
        .OnComplete([] {
          // The banner goes; the medium rectangle stays away: at the bottom centre it would
          // cover the items the player is choosing from.
          AdsManager::HideBanner();
        });
  }
}

// Does its own closing without calling PopupBase::Close, because the node has to stay active until
// the slide is over. isShowing goes false at once, which lets the end of the slide tell a closed
// shop from one opened again.
void PopupShop::Close() {
  Sound(&SoundManager::ClickPopup);
  Trace::Event("popup", {{"name", traceName.empty() ? node()->name : traceName}, {"action", "close"}});
  isShowing = false;
  if (FormHome* h = Home()) h->ButtonAppearAnimation();
  ShowLevelBadge(true);
  if (HomePlayer::Exists()) HomePlayer::instance->LoadCurrentSkin();
  // Skipped if FadeInAnimation never noted the spot, since there would be no values to go back to.
  if (RectTransform* spot = HeroSpot(); spot && spotNoted_) {
    Ref<RectTransform> s(spot);
    tween::Float(
        0, 1, kMoveTime,
        [s, from = spot->anchoredPosition, fromSize = spot->sizeDelta, to = spotPos_, size = spotSize_](float k) {
          if (!s) return;
          s->anchoredPosition = from + (to - from) * k;
          s->sizeDelta = fromSize + (size - fromSize) * k;
        })
        .SetEase(tween::Ease::Linear)
        .SetLink(this);
  }
  if (RectTransform* panel = shopPanelTransform.get())
    tween::AnchorPosTo(panel, {0, -1300}, kMoveTime).SetEase(tween::Ease::Linear).SetLink(this);
  Ref<PopupShop> self(this);
  if (RectTransform* back = buttonBackTranform.get()) {
    const Vec2 rest = back->anchoredPosition;
    tween::AnchorPosTo(back, {rest.x - 400, rest.y}, kMoveTime)
        .SetEase(tween::Ease::Linear)
        .SetLink(this)
        .OnComplete([self, rest] {
          // If the shop was opened again during the half second, it must not be hidden now.
          if (!self || self->isShowing) return;
          // Set back while leaving the screen, so that the next FadeInAnimation reads the right
          // resting place.
          if (self->buttonBackTranform) self->buttonBackTranform->anchoredPosition = rest;
          self->node()->SetActive(false);
        });
  } else {
    // With no back button there is no slide to wait for, so the node is hidden straight away.
    node()->SetActive(false);
  }
  // FadeInAnimation hid the banner when the hero had moved up, so it comes back here.
  AdsManager::ShowBanner();
  AdsManager::HideMREC();
}

void PopupShop::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  for (auto* r :
       {&buttonBackTranform, &contentTransform, &paginationTransform, &shopPanelTransform, &listButtonTransform})
    m.Remap(*r);
  m.Remap(pageTemplate);
  m.Remap(dotTemplate);
  for (auto& g : itemGroups) m.Remap(g);
  for (auto& d : paginationDots) m.Remap(d);
  m.Remap(scrollView);
  for (auto* r : {&imageHeadButton, &imageBodyButton, &imageSetButton, &imageWeaponButton}) m.Remap(*r);
}

}  // namespace tb
