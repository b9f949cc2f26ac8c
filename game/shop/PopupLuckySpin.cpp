/*
 * Runs a prize wheel whose result is drawn before it turns. DrawPieces asks spin::Wedges for the
 * prizes, fills one piece for each and shuffles them, and from then on the order of the pieces
 * vector is the order around the wheel. StartSpinning picks an index into that vector, turns the
 * circle to the matching angle and passes the index to Pay when the tween ends. From the start
 * until Pay's follow-up, isSpinning and the blocked input hold off a second spin. The free and the
 * advertisement button share this path and differ in what lets them in and in the reset time.
 */
#include "game/shop/PopupLuckySpin.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <memory>
#include <set>

#include "engine/render/VectorSprite.h"

#include "engine/core/Clock.h"
#include "engine/core/Trace.h"
#include "game/foundation/GameHelper.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/shop/ShopCommon.h"
#include "game/shop/SkinFigures.h"
#include "game/ui/FormHome.h"

namespace tb {

namespace {

constexpr Color kSliceColours[] = {Color::Hex(0xFFC93C), Color::Hex(0xFF7A45), Color::Hex(0x4FB3FF),
                                   Color::Hex(0x3DDC84), Color::Hex(0xFF5C8A), Color::Hex(0x9B6CFF)};

// The angle is in degrees, and a null node is ignored.
void SetZ(Node* n, float z) {
  if (n) n->SetLocalEulerAngles({0, 0, z});
}

// One wedge of n, centred on the up axis in the unit box, white (the image's colour tints it),
// with dark edges so neighbouring wedges read apart.
std::string SliceSprite(int n) {
  const std::string name = "spin_slice_" + std::to_string(n);
  static std::set<int> made;
  // The insert succeeds only the first time a count is seen, so each wedge shape is built and
  // registered once and later calls just return its name.
  if (made.insert(n).second) {
    // Half the wedge's angle: for 8 wedges it is 22.5, and the pie runs from 67.5 to 112.5
    // degrees, with 90 pointing up.
    const float half = 180.0f / static_cast<float>(n);
    auto s = std::make_shared<VectorSprite>();
    s->Pie({0, 0}, 0.5f, 90 - half, 90 + half, Color::White());
    // Degrees to radians, for cos and sin. The edge lines end at radius 0.5, the same as the
    // pie's.
    const float r = 3.14159265f / 180.0f;
    for (float a : {90 - half, 90 + half})
      s->Line({0, 0}, {0.5f * std::cos(a * r), 0.5f * std::sin(a * r)}, Color::Hex(0x1B2230), 0.012f);
    SpriteLibrary::Register(name, s);
  }
  return name;
}

}  // namespace

// ------------------------------------------------------------------ wedge

void LuckySpinPiece::Init(const SkinData& body) {
  // Pieces are kept between drawings and may have held another kind of prize, so each Init
  // switches the other kind's parts off as well as its own on.
  piece = {SpinRewardType::StickColor, 0, body.id, body.sprite};
  if (iconImage) iconImage->node()->SetActive(false);
  if (amountTMP) amountTMP->node()->SetActive(false);
  if (stickImage) {
    const SkinFigure f = SkinFigureFor(SkinType::Body, body);
    stickImage->spriteName = f.sprite;
    stickImage->color = Color::White();
    stickImage->node()->SetActive(true);
  }
}

// A skin id of -1 means that the prize is no skin. Any type but Diamond gets the coin picture.
void LuckySpinPiece::Init(int amount, SpinRewardType type) {
  piece = {type, amount, -1, {}};
  if (iconImage) {
    iconImage->node()->SetActive(true);
    iconImage->spriteName = type == SpinRewardType::Diamond ? "diamond" : "coin";
  }
  if (amountTMP) amountTMP->node()->SetActive(true);
  if (stickImage) stickImage->node()->SetActive(false);
  SetAmount(amount);
}

// Changes the stored prize together with the label, so what Pay credits stays equal to what the
// wedge shows.
void LuckySpinPiece::SetAmount(int amount) {
  piece.amount = amount;
  if (amountTMP) amountTMP->text = std::to_string(amount);
}

void LuckySpinPiece::LateUpdate() {
  // Sets the overall angle, not the local one, which cancels the turn of both the wedge and the
  // circle. The slice is not touched and goes on turning with the wheel.
  if (Node* c = contentTransform.get()) c->SetEulerAngles({0, 0, 0});
}

void LuckySpinPiece::RemapRefs(const CloneMap& m) {
  m.Remap(myTransform);
  m.Remap(contentTransform);
  m.Remap(sliceImage);
  m.Remap(iconImage);
  m.Remap(stickImage);
  m.Remap(amountTMP);
}

// ------------------------------------------------------------------ popup

void PopupLuckySpin::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(objButtonSpinEnable, "Panel/ButtonSpinFree");
  b.Bind(objButtonSpinDisable, "Panel/ButtonSpinDisable");
  b.Bind(textTimeSpinCD, "Panel/ButtonSpinDisable/Time");
  b.Bind(circleTransform, "Panel/Wheel/Circle");
  b.Bind(pieceTemplate, "Panel/Wheel/Circle/Piece");
  b.Bind(objRewardSkin, "RewardSkin");
  b.Bind(collectButton, "RewardSkin/Card/ButtonCollect");
  b.Bind(stickRewardImage, "RewardSkin/Card/Figure");
  // DrawPieces later finds these parts by name in each copy of the template; here they are looked
  // up once in the template itself.
  for (const char* p : {"Panel/Wheel/Circle/Piece/Slice", "Panel/Wheel/Circle/Piece/Content/Icon",
                        "Panel/Wheel/Circle/Piece/Content/Amount", "Panel/Wheel/Circle/Piece/Content/Figure"})
    b.Find(p);
  if (!b.checking()) SetZ(b.Find("Panel/Wheel/Pointer"), -90);  // the play mark points down at the prize
  b.OnClick("Panel/ButtonSpinFree", this, [this] { ButtonSpinFree(); });
  b.OnClick("Panel/ButtonSpinAds", this, [this] { ButtonSpinAds(); });
  // The close button does nothing during a spin, so the popup stays up until the prize has been
  // handled.
  b.OnClick("Panel/ButtonClose", this, [this] {
    if (!isSpinning) Close();
  });
  b.OnClick("RewardSkin/Card/ButtonCollect", this, [this] { ButtonCollectStick(); });

  const nlohmann::json& d = b.Data();
  if (d.contains("coinRewardAmounts")) {
    const auto& a = d["coinRewardAmounts"];
    bool ok = a.is_array() && !a.empty();
    // Collected in a local list so that the authored amounts are taken whole or not at all. For
    // [50, 0, 100] the 0 clears ok, an error is reported and the amounts set before stay in force.
    std::vector<int> amounts;
    if (ok)
      for (const auto& x : a) {
        if (!x.is_number_integer() || x.get<int>() <= 0)
          ok = false;
        else
          amounts.push_back(x.get<int>());
      }
    if (ok)
      coinRewardAmounts = amounts;
    else
      b.DataError("coinRewardAmounts", "expected a list of positive whole coin amounts");
  }
  if (d.contains("roundCount")) {
    if (d["roundCount"].is_number_integer() && d["roundCount"].get<int>() >= 1)
      roundCount = d["roundCount"].get<int>();
    else
      b.DataError("roundCount", "expected a whole number of turns, 1 or more");
  }
  if (d.contains("duration")) {
    if (d["duration"].is_number() && d["duration"].get<float>() > 0)
      duration = d["duration"].get<float>();
    else
      b.DataError("duration", "expected a positive number of seconds");
  }
  if (d.contains("spinAnimationCurve")) {
    std::string why;
    // Parsed into a local curve, so a bad one leaves the member as it was. If that is empty,
    // StartSpinning uses its built-in ease.
    tween::Curve c;
    if (tween::Curve::FromJson(d["spinAnimationCurve"], c, &why))
      spinAnimationCurve = c;
    else
      b.DataError("spinAnimationCurve", why);
  }
}

void PopupLuckySpin::Show() {
  // A second call while the popup is open must not go on: DrawPieces would shuffle the wedges, and
  // the index of a running spin would then mean another prize.
  if (isShowing) return;
  PopupBase::Show();
  ReloadUI();
  DrawPieces();
}

void PopupLuckySpin::Close() {
  PopupBase::Close();
  if (UIManager::Exists())
    if (auto* home = dynamic_cast<FormHome*>(UIManager::instance->form.get())) {
      shopui::Show(home->objButtonSettings, true);
      home->UpdateNoti();
    }
  // Puts back the advertisement state that ShopItem::ButtonSpin reverses when it opens this popup.
  AdsManager::ShowBanner();
  AdsManager::HideMREC();
}

void PopupLuckySpin::ReloadUI() {
  const double reset = DataManager::Exists() ? DataManager::instance->spinResetTimestamp : 0;
  const bool free = spin::FreeSpinAvailable(reset, Clock::NowSeconds());
  shopui::Show(objButtonSpinEnable, free);
  shopui::Show(objButtonSpinDisable, !free);
  // Set before Update, which does nothing while the flag is false. With a free spin ready there is
  // no time to count.
  counting_ = !free;
  Update();
}

void PopupLuckySpin::Update() {
  if (!counting_ || !DataManager::Exists()) return;
  const double left = DataManager::instance->spinResetTimestamp - Clock::NowSeconds();
  if (left <= 0) {
    ReloadUI();
    return;
  }
  const std::string text = FormatCountdown(left, false);
  // The test also keeps the trace down to one event for each new text, where it would otherwise
  // get one a frame.
  if (textTimeSpinCD && textTimeSpinCD->text != text) {
    textTimeSpinCD->text = text;
    Trace::Event("lucky_spin", {{"action", "countdown"}, {"text", text}});
  }
}

// Brings the number of pieces in line with the prizes, fills them, shuffles them and places them
// around the circle. Called when the popup opens and after a skin is collected. It must not run
// during a spin, since it changes what the drawn index refers to.
void PopupLuckySpin::DrawPieces() {
  Node* circle = circleTransform.get();
  Node* templ = pieceTemplate.get();
  if (!circle || !templ) return;
  std::vector<SpinPiece> wedges;
  static const ListSkinData none{SkinType::Body, {}};
  const Data* d = shopui::Record();
  // Without a data manager the skin list is empty, and without a record no skin counts as
  // unlocked.
  wedges = spin::Wedges(DataManager::Exists() ? DataManager::instance->bodyData : none,
                        d ? d->listBodyUnlocked : std::vector<bool>{}, coinRewardAmounts);
  // One copy of the template per wedge, kept between drawings.
  while (pieces.size() < wedges.size()) {
    Node* n = Instantiate(*templ, circle);
    n->name = "Piece" + std::to_string(pieces.size());
    n->SetActive(true);
    auto* p = n->AddComponent<LuckySpinPiece>();
    p->myTransform = Ref<Node>(n);
    // The copy's parts are found by name, and one that is missing leaves its Ref empty, which the
    // Init methods allow for.
    p->contentTransform = Ref<Node>(n->Find("Content"));
    if (Node* s = n->Find("Slice")) p->sliceImage = Ref<Image>(s->GetComponent<Image>());
    if (Node* s = n->Find("Content/Icon")) p->iconImage = Ref<Image>(s->GetComponent<Image>());
    if (Node* s = n->Find("Content/Figure")) p->stickImage = Ref<Image>(s->GetComponent<Image>());
    if (Node* s = n->Find("Content/Amount")) p->amountTMP = Ref<Text>(s->GetComponent<Text>());
    pieces.emplace_back(p);
  }
  while (pieces.size() > wedges.size()) {
    // The node is destroyed before its Ref is dropped, because the vector holds the way to reach
    // it.
    if (pieces.back()) Destroy(pieces.back()->node());
    pieces.pop_back();
  }
  // After an earlier shuffle the pieces stand in any order here. That does no harm, as each is
  // filled anew and the whole list is shuffled again below.
  for (size_t i = 0; i < wedges.size(); ++i) {
    LuckySpinPiece* p = pieces[i].get();
    if (!p) continue;
    if (wedges[i].type == SpinRewardType::StickColor) {
      // Stays a default skin if the id is not found in the catalogue.
      SkinData skin;
      for (const SkinData& s : DataManager::instance->bodyData.skinDatas)
        if (s.id == wedges[i].skinId) skin = s;
      p->Init(skin);
    } else {
      p->Init(wedges[i].amount, wedges[i].type);
    }
  }
  // Wedge angles are local to the circle, so it goes back to zero before the new layout is shown.
  SetZ(circle, 0);
  GameHelper::Shuffle(pieces);
  const int n = static_cast<int>(pieces.size());
  // With 8 pieces a slice is 45 degrees, and piece 3 stands at 135.
  const float slice = 360.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    LuckySpinPiece* p = pieces[static_cast<size_t>(i)].get();
    if (!p) continue;
    SetZ(p->node(), static_cast<float>(i) * slice);
    if (Image* s = p->sliceImage.get()) {
      // Set again at each drawing because the shape depends on the number of wedges. The six
      // colours repeat, so piece 6 has the colour of piece 0.
      s->spriteName = SliceSprite(n);
      s->color = kSliceColours[static_cast<size_t>(i) % std::size(kSliceColours)];
    }
  }
  Trace::Event("lucky_spin", {{"action", "draw"}, {"wedges", n}});
}

// Locks the popup and the input, then lets the tween's end call Pay, which starts the unlocking.
// Both spin buttons come through here, and the test for a running spin covers an advertisement
// that ends late.
void PopupLuckySpin::StartSpinning() {
  if (isSpinning || pieces.empty()) return;
  isSpinning = true;
  if (UIManager::Exists()) UIManager::instance->BlockInput(true);
  const int n = static_cast<int>(pieces.size());
  // The prize is drawn before the wheel moves; every wedge is equally likely.
  const int k = GameHelper::rng().Range(0, n);
  lastPrize = k;
  Node* circle = circleTransform.get();
  // An absolute angle made from the number of full turns and the prize's place. The tween runs
  // from 0 on each spin, not from where the wheel last stopped.
  const float target = spin::TargetAngle(roundCount, k, n);
  Ref<PopupLuckySpin> self(this);
  Ref<Node> wheel(circle);
  spinTween_ = tween::Float(0, target, duration, [wheel](float z) {
                 if (wheel) wheel->SetLocalEulerAngles({0, 0, z});
               }).SetLink(this);
  // An authored curve takes the place of the default ease, which starts fast and slows towards the
  // prize.
  if (!spinAnimationCurve.empty())
    spinTween_.SetEase(spinAnimationCurve);
  else
    spinTween_.SetEase(tween::Ease::OutQuart);
  spinTween_.OnComplete([self, k] {
    if (self) self->Pay(k);
  });
  Trace::Event("lucky_spin", {{"action", "spin"}, {"prize", k}});
}

void PopupLuckySpin::Pay(int k) {
  // The index is tested again because it comes back after the whole spin. This exit undoes both
  // locks that StartSpinning set; without that the popup would stay stuck.
  if (k < 0 || static_cast<size_t>(k) >= pieces.size() || !pieces[static_cast<size_t>(k)] || !DataManager::Exists()) {
    isSpinning = false;
    if (UIManager::Exists()) UIManager::instance->BlockInput(false);
    return;
  }
  // Copied, so the steps below do not depend on the piece staying as it is.
  const SpinPiece prize = pieces[static_cast<size_t>(k)]->piece;
  spin::Pay(*DataManager::instance, prize);
  Trace::Event(
      "lucky_spin",
      {{"action", "pay"}, {"type", static_cast<int>(prize.type)}, {"amount", prize.amount}, {"skin", prize.skinId}});
  Ref<PopupLuckySpin> self(this);
  if (prize.type == SpinRewardType::StickColor) {
    // Holds back ButtonCollectStick until the figure has finished growing.
    isCanClose = false;
    skinID = prize.skinId;
    if (SoundManager::Exists()) SoundManager::instance->RewardSound();
    if (Node* panel = objRewardSkin.get()) {
      panel->SetActive(true);
      if (Image* fig = stickRewardImage.get()) {
        SkinData skin;
        for (const SkinData& s : DataManager::instance->bodyData.skinDatas)
          if (s.id == prize.skinId) skin = s;
        fig->spriteName = SkinFigureFor(SkinType::Body, skin).sprite;
        fig->color = Color::White();
        Node* f = fig->node();
        // Grows from nothing to full size in one second, swinging a little past it. The end of
        // this tween, not the payment, lifts the locks.
        f->SetLocalScale({0, 0, 1});
        tween::Scale(f, 1.0f, 1.0f).SetEase(tween::Ease::OutBack).SetLink(f).OnComplete([self] {
          if (!self) return;
          self->isCanClose = true;
          self->isSpinning = false;
          if (UIManager::Exists()) UIManager::instance->BlockInput(false);
        });
      }
    }
    if (Node* c = collectButton.get()) {
      // The old pulse is stopped and the size put back to 1 first, so the new one swings between 1
      // and 1.2 and does not start from a half-grown button. It repeats without end until
      // ButtonCollectStick kills it.
      collectPulse_.Kill();
      c->SetLocalScale({1, 1, 1});
      collectPulse_ =
          tween::Scale(c, 1.2f, 0.5f).SetEase(tween::Ease::Linear).SetLoops(-1, tween::LoopType::Yoyo).SetLink(c);
    }
    // A skin prize is unlocked by the figure's tween above, so it must not reach the short delay
    // used for currency.
    return;
  }
  // Coins and diamonds are credited at once; the counters follow a moment later.
  const bool coins = prize.type == SpinRewardType::Coin;
  tween::DelayedCall(
      0.3f,
      [self, coins] {
        shopui::UpdateCurrency(coins ? 0.8f : 0.6f);
        if (!self) return;
        // Lifted together with the counter update, so no new spin can start during the 0.3 seconds
        // in between.
        self->isSpinning = false;
        if (UIManager::Exists()) UIManager::instance->BlockInput(false);
      },
      true)
      .SetLink(this);
}

void PopupLuckySpin::ButtonSpinFree() {
  if (isSpinning || !DataManager::Exists()) return;
  // Asked again at the click against the clock, since the button's look was settled at an earlier
  // moment.
  if (!spin::FreeSpinAvailable(DataManager::instance->spinResetTimestamp, Clock::NowSeconds())) return;
  if (SoundManager::Exists()) SoundManager::instance->ClickSpin();
  StartSpinning();
  // The wait counts from the press and not from the end of the spin. ReloadUI follows so that the
  // button changes to the countdown straight away.
  DataManager::instance->spinResetTimestamp = Clock::NowSeconds() + spin::kFreeSpinSeconds;
  ReloadUI();
}

// Leaves the reset time alone, so an advertisement spin neither uses up the free one nor delays
// it.
void PopupLuckySpin::ButtonSpinAds() {
  if (isSpinning) return;
  shopui::SetRewardAdsButton("home_spin");
  Ref<PopupLuckySpin> self(this);
  AdsManager::ShowRewardedAd(
      "home",
      [self] {
        if (!self) return;
        if (SoundManager::Exists()) SoundManager::instance->ClickSpin();
        self->StartSpinning();
      },
      nullptr);
}

void PopupLuckySpin::ButtonCollectStick() {
  // A negative id means there is no skin waiting. It is set back to -1 below, so a second press
  // pays no heed to the same prize.
  if (!isCanClose || skinID < 0) return;
  if (SoundManager::Exists()) SoundManager::instance->CollectSound();
  shopui::Show(objRewardSkin, false);
  collectPulse_.Kill();
  if (HomePlayer::Exists()) {
    HomePlayer::instance->UseSkin(skinID);
    HomePlayer::instance->ChangeSkin(skinID);
  }
  if (Data* d = shopui::Record()) d->currentBodyId = skinID;
  skinID = -1;
  // The wedges depend on which skins are unlocked, so the wheel is built afresh after a skin has
  // been won.
  DrawPieces();
}

void PopupLuckySpin::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  m.Remap(objButtonSpinEnable);
  m.Remap(objButtonSpinDisable);
  m.Remap(circleTransform);
  m.Remap(pieceTemplate);
  m.Remap(textTimeSpinCD);
  m.Remap(objRewardSkin);
  m.Remap(collectButton);
  m.Remap(stickRewardImage);
  for (auto& p : pieces) m.Remap(p);
}

}  // namespace tb
