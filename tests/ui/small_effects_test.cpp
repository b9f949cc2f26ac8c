// The small self-playing looks: a flash that grows from its current scale,
// a sprite fade that stops when hidden and a UI fade that does not.
#include <gtest/gtest.h>

#include "engine/render/Renderer2D.h"
#include "engine/tween/Tween.h"
#include "game/ui/SmallEffects.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

// Starts each effect by activating its node, steps frames, and reads back the scale or
// transparency it has reached. The nodes are built inactive, given their component and its
// reference, and then shown, because showing is what starts the effect. Tweens are cleared around
// each test so that a fade still running cannot reach the next one.
class SmallEffects : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    tween::Clear();
  }
  void TearDown() override {
    tween::Clear();
    UiFixture::TearDown();
  }
};

TEST_F(SmallEffects, AFlashShownTwiceGrowsFromItsEnlargedScale) {
  Node* n = CreateUiNode("Flash", CreateNode("Canvas")->AddComponent<Canvas>()->node());
  auto* cg = n->AddComponent<CanvasGroup>();
  n->SetActive(false);
  n->AddComponent<ExtraEffect>()->cg = Ref<CanvasGroup>(cg);
  n->SetActive(true);
  Frame(24);  // 0.4 s: the flash peaks
  EXPECT_NEAR(cg->alpha, 0.8f, 0.05f);
  Frame(30);
  EXPECT_NEAR(n->localScale().x, 1.2f, 1e-3f);
  EXPECT_NEAR(cg->alpha, 0, 1e-3f);
  n->SetActive(false);
  n->SetActive(true);
  Frame(40);
  // The second showing multiplies the scale it finds instead of restarting from 1: 1.2 x 1.2 =
  // 1.44.
  EXPECT_NEAR(n->localScale().x, 1.44f, 1e-3f);
}

TEST_F(SmallEffects, HidingStopsTheSpriteFadeButNotTheUiFade) {
  Node* sprite = CreateNode("Sprite");
  auto* rend = sprite->AddComponent<SpriteRenderer>();
  sprite->SetActive(false);
  sprite->AddComponent<FadeObj>()->rend = Ref<SpriteRenderer>(rend);
  sprite->SetActive(true);
  Node* ui = CreateUiNode("Label", CreateNode("Canvas")->AddComponent<Canvas>()->node());
  auto* cg = ui->AddComponent<CanvasGroup>();
  ui->SetActive(false);
  ui->AddComponent<FadeUI>()->cg = Ref<CanvasGroup>(cg);
  ui->SetActive(true);
  Frame(15);
  sprite->SetActive(false);
  ui->SetActive(false);
  // Read after hiding, so a change from here on can only come from a fade that kept running.
  const float spriteAlpha = rend->color.a, uiAlpha = cg->alpha;
  // Proves the sprite fade had begun; otherwise the equality below would hold for a fade that
  // never started.
  EXPECT_LT(spriteAlpha, 1);
  Frame(10);
  EXPECT_EQ(rend->color.a, spriteAlpha) << "the sprite fade stopped";
  EXPECT_NE(cg->alpha, uiAlpha) << "the UI fade runs on while hidden";
}

}  // namespace
}  // namespace tb
