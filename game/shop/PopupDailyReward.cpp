/*
 * Opens the weekly reward table on today's entry and pays it once, singly or doubled. Bind
 * collects the seven day items and parses the tables, and Show asks daily::Open for a view that
 * the items and the later claim both use. Both claim buttons end in Claim, which hands that view
 * to daily::ClaimToday and changes the screen only if it reports a payment. Show has to run before
 * a claim, since it fills the view.
 */
#include "game/shop/PopupDailyReward.h"

#include "engine/core/Trace.h"
#include "game/foundation/GameHelper.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/shop/ShopCommon.h"
#include "game/ui/FormHome.h"

namespace tb {

// The index is today's position in the week, not the item's own, so all the items get the same
// number. The reward data is copied into the item, which lets ResetUI run again later without the
// table.
void DailyRewardItem::Show(const DailyRewardData& d, bool, int index) {
  data = d;
  dayIndex = index;
  if (textRewardAmount) textRewardAmount->text = std::to_string(d.amount);
  shopui::Show(objIconCoin, d.type == DailyRewardType::Coin);
  shopui::Show(objIconDiamond, d.type == DailyRewardType::Diamond);
  ResetUI();
}

void DailyRewardItem::ResetUI() {
  const Data* d = shopui::Record();  // none in the layout tools: nothing claimed
  const bool done = daily::DayDone(data, dayIndex, d && d->isTodayDailyCollected);
  shopui::Show(objCheckMark, done);
  shopui::Show(bgEffect, !done);
}

void DailyRewardItem::RemapRefs(const CloneMap& m) {
  m.Remap(objIconCoin);
  m.Remap(objIconDiamond);
  m.Remap(objCheckMark);
  m.Remap(bgEffect);
  m.Remap(textRewardAmount);
}

void PopupDailyReward::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(objButtonClaim, "Panel/ButtonClaim");
  b.Bind(objButtonClaimAds, "Panel/ButtonClaimAds");
  b.Bind(objButtonClaimAdsDisable, "Panel/ButtonClaimAdsDisable");
  b.Bind(objClaimed, "Panel/Claimed");
  b.OnClick("Panel/ButtonClaim", this, [this] { ButtonClaim(); });
  b.OnClick("Panel/ButtonClaimAds", this, [this] { ButtonClaimAds(); });
  b.OnClick("Panel/ButtonClose", this, [this] { Close(); });
  // Emptied first so that a second Bind does not list the days twice.
  items.clear();
  // Node names count from 1 and items from 0: Day1 is items[0], which is the item for
  // view.dayIndex 0.
  for (int i = 1; i <= 7; ++i) {
    const std::string at = "Panel/Days/Day" + std::to_string(i);
    Node* n = b.Find(at);
    Ref<Node> coin, diamond, check, glow;
    Ref<Text> amount;
    b.Bind(coin, at + "/Card/IconCoin");
    b.Bind(diamond, at + "/Card/IconDiamond");
    b.Bind(check, at + "/Card/Check");
    b.Bind(glow, at + "/Glow");
    b.Bind(amount, at + "/Card/Amount");
    // The binds above run in a checking pass too, so the paths are still looked up, but no
    // component is added to the nodes.
    if (!n || b.checking()) continue;
    auto* item = n->GetComponent<DailyRewardItem>();
    if (!item) item = n->AddComponent<DailyRewardItem>();
    item->objIconCoin = coin;
    item->objIconDiamond = diamond;
    item->objCheckMark = check;
    item->bgEffect = glow;
    item->textRewardAmount = amount;
    items.emplace_back(item);
  }
  const nlohmann::json& d = b.Data();
  std::string why;
  // Without a "weeks" entry the parser gets a null value, and whatever it objects to comes back in
  // the reason string.
  allRewardData = daily::ParseTables(d.contains("weeks") ? d["weeks"] : nlohmann::json(), why);
  if (!why.empty()) b.DataError("weeks", why);
}

void PopupDailyReward::Show() {
  PopupBase::Show();
  // Without a data manager (the layout tools) the popup shows a new player's week.
  static Data scratch;
  Data* d = shopui::Record() ? shopui::Record() : &scratch;
  view = daily::Open(*d, GameHelper::GetDayNow(), allRewardData);
  shopui::Show(objButtonClaim, !view.claimed);
  shopui::Show(objButtonClaimAds, !view.claimed);
  shopui::Show(objClaimed, view.claimed);
  // With no table the buttons are already set, but the items keep what they showed before and
  // nothing is traced.
  if (!view.table) return;
  for (size_t i = 0; i < items.size() && i < 7; ++i)
    if (items[i]) items[i]->Show(view.table->rewardDatas[i], static_cast<int>(i) == view.dayIndex, view.dayIndex);
  Trace::Event("daily_reward", {{"day", view.dayIndex + 1}, {"week", view.weekIndex}, {"claimed", view.claimed}});
}

// The home screen's notification marks are refreshed here because a claim may have changed them.
// With another form open the cast gives null and the step is skipped.
void PopupDailyReward::Close() {
  PopupBase::Close();
  if (UIManager::Exists())
    if (auto* home = dynamic_cast<FormHome*>(UIManager::instance->form.get())) home->UpdateNoti();
}

void PopupDailyReward::Claim(int multiplier) {
  if (!DataManager::Exists()) return;
  const daily::Claim c = daily::ClaimToday(*DataManager::instance, view, multiplier);
  // An unpaid result leaves the buttons and the day item as they were, with no sound and no event.
  if (!c.paid) return;
  if (SoundManager::Exists()) SoundManager::instance->RewardSound();
  shopui::Show(objButtonClaim, false);
  shopui::Show(objButtonClaimAds, false);
  shopui::Show(objClaimed, true);
  // Refreshing today's item is enough, because the claim changes the collected flag and the other
  // days do not hang on it.
  if (view.dayIndex >= 0 && static_cast<size_t>(view.dayIndex) < items.size() && items[view.dayIndex])
    items[view.dayIndex]->ResetUI();
  if (const Data* d = shopui::Record())
    AnalyticsManager::LogEvent("daily_checkin_claim", {{"gift_ID", daily::GiftId(*d)}});
  shopui::UpdateCurrency(0.5f);
}

void PopupDailyReward::ButtonClaim() {
  const Data* d = shopui::Record();
  if (!d || d->isTodayDailyCollected) return;
  Claim(1);
}

void PopupDailyReward::ButtonClaimAds() {
  const Data* d = shopui::Record();
  // Tested before the advertisement, so a player who has already claimed is not made to watch one.
  // The claim itself is decided again afterwards by the paid result.
  if (!d || d->isTodayDailyCollected) return;
  shopui::SetRewardAdsButton("home_daily");
  Ref<PopupDailyReward> self(this);
  AdsManager::ShowRewardedAd(
      "home",
      [self] {
        if (self) self->Claim(2);
      },
      nullptr);
}

void PopupDailyReward::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  m.Remap(objButtonClaim);
  m.Remap(objButtonClaimAds);
  m.Remap(objClaimed);
  m.Remap(objButtonClaimAdsDisable);
  for (auto& i : items) m.Remap(i);
}

}  // namespace tb
