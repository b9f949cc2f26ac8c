#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

TEST(ScrollSnapTest, NearestPageOrTheFlickDirection) {
  struct Case {
    float position, velocity;
    int page;
  };
  const Case cases[] = {
      {0.6f, 0, 1},     {0.3f, 0, 0},     {1.4f, 0, 1},
      {1.6f, 0, 2},     {0.2f, -3000, 1}, // quick swipe left: next page
      {1.0f, -3000, 2}, {1.2f, 3000, 1},  {0.8f, 3000, 0},
      {2.0f, -3000, 2},                   // already last
      {0.0f, 3000, 0},  {0.6f, -1000, 1}, // slow: nearest
  };
  for (const auto &c : cases)
    EXPECT_EQ(ScrollSnapTarget(c.position, c.velocity, 1500, 3), c.page)
        << c.position << " " << c.velocity;
  EXPECT_EQ(ScrollSnapTarget(0.7f, -3000, 1500, 1), 0);
}

class ScrollViewTest : public UiFixture {
protected:
  static constexpr float kPage = 1080;
  void SetUp() override {
    UiFixture::SetUp();
    Canvas *canvas = CreateCanvas("canvas", 0);
    view = CreateScrollView("pages", {kPage, 800}, canvas->node());
    for (int i = 0; i < 3; ++i) {
      Node *page = CreateUiNode("page", view->content->node());
      GetRect(page)->sizeDelta = {kPage, 800};
      Node *dot = CreateUiNode("dot", canvas->node());
      GetRect(dot)->anchoredPosition = {-100.0f + 100 * i, -700};
      dot->AddComponent<Image>();
      view->pageDots.push_back(Ref<Toggle>(dot->AddComponent<Toggle>()));
    }
    Node *buy = CreateUiNode("buy", view->content->node()->child(0));
    GetRect(buy)->sizeDelta = {300, 120};
    buy->AddComponent<Image>();
    buy->AddComponent<Button>()->onClick.AddListener([this] { ++buys; });
    view->onPageChanged.AddListener([this](int p) { pages.push_back(p); });
    Frame(); // Start lays the pages out
  }
  // Drags at `speed` canvas units per frame, holds still, then lets go.
  void Drag(Vec2 from, float dx, float speed, int holdFrames) {
    Press(from);
    const int steps = static_cast<int>(std::ceil(std::fabs(dx) / speed));
    for (int i = 1; i <= steps; ++i)
      MoveTo({from.x + dx * i / steps, from.y});
    Frame(holdFrames);
    Release({from.x + dx, from.y});
  }
  void Settle() { Frame(30); }

  ScrollView *view = nullptr;
  int buys = 0;
  std::vector<int> pages;
};

TEST_F(ScrollViewTest, ReleaseSnapsToTheNearestPage) {
  Drag({0, 0}, -0.6f * kPage, 12, 10);
  Settle();
  EXPECT_EQ(view->currentPage(), 1);
  EXPECT_FLOAT_EQ(view->position(), 1);
  EXPECT_FLOAT_EQ(view->value(), 0.5f);
  EXPECT_FLOAT_EQ(view->content->anchoredPosition.x, -kPage);
  EXPECT_TRUE(view->pageDots[1]->isOn);
  EXPECT_FALSE(view->pageDots[0]->isOn);

  Drag({0, 0}, -0.3f * kPage, 12, 10);
  EXPECT_TRUE(view->isSnapping());
  Settle();
  EXPECT_EQ(view->currentPage(), 1); // pulled back
  EXPECT_FLOAT_EQ(view->position(), 1);
  EXPECT_EQ(pages, (std::vector<int>{1}));
}

TEST_F(ScrollViewTest, FlickMovesOnePageInItsDirection) {
  Drag({0, 0}, -0.2f * kPage, 0.1f * kPage, 0);
  Settle();
  EXPECT_EQ(view->currentPage(), 1);
  Drag({0, 0}, 0.2f * kPage, 0.1f * kPage, 0);
  Settle();
  EXPECT_EQ(view->currentPage(), 0);
  // The same distance dragged slowly and held is not a flick.
  Drag({0, 0}, -0.2f * kPage, 12, 10);
  Settle();
  EXPECT_EQ(view->currentPage(), 0);
}

TEST_F(ScrollViewTest, TapOnAPageButtonClicksButADragTakesOver) {
  Tap({0, 0});
  EXPECT_EQ(buys, 1);
  Drag({0, 0}, -0.6f * kPage, 12, 0);
  Settle();
  EXPECT_EQ(buys, 1);
  EXPECT_EQ(view->currentPage(), 1);
  // Clipped: the page-0 button, now off to the left, is out of reach even where
  // it would be drawn.
  EXPECT_EQ(UiEvents::Raycast(ToScreen({-kPage, 0})), nullptr);
}

TEST_F(ScrollViewTest, GoToPageAndValueFollowEachOther) {
  view->GoToPage(2);
  Settle();
  EXPECT_FLOAT_EQ(view->value(), 1);
  view->SetValue(0.5f);
  EXPECT_EQ(view->currentPage(), 1);
  EXPECT_FLOAT_EQ(view->position(), 1);
  // Own snapping off: a release leaves the strip where the finger put it.
  view->snapToPages = false;
  Drag({0, 0}, -0.3f * kPage, 12, 10);
  Settle();
  EXPECT_NEAR(view->value(), 0.65f, 1e-3);
}

} // namespace
} // namespace tb
