// Lookups of the UI types the walk asks for on every node test a kind bit instead of casting;
// these check that the bit answers exactly as the cast would, copies included.
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

using ComponentKindTest = UiFixture;

// The answer a dynamic_cast gives.
template <class T>
T* CastLookup(const Node& n) {
  // Returns the first match in component order, so comparing pointers also checks which of several
  // matching components a lookup picks.
  for (const auto& c : n.components())
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

// Compares pointers, not just presence. The list mixes base types such as Graphic and UiBehaviour
// with concrete ones such as Image, and a type the node lacks must give null on both sides.
void ExpectLookupsMatchCasts(const Node& n) {
  SCOPED_TRACE(n.name);
  EXPECT_EQ(n.GetComponent<Canvas>(), CastLookup<Canvas>(n));
  EXPECT_EQ(n.GetComponent<RectTransform>(), CastLookup<RectTransform>(n));
  EXPECT_EQ(n.GetComponent<CanvasGroup>(), CastLookup<CanvasGroup>(n));
  EXPECT_EQ(n.GetComponent<RectMask>(), CastLookup<RectMask>(n));
  EXPECT_EQ(n.GetComponent<Graphic>(), CastLookup<Graphic>(n));
  EXPECT_EQ(n.GetComponent<const Graphic>(), CastLookup<const Graphic>(n));
  EXPECT_EQ(n.GetComponent<UiBehaviour>(), CastLookup<UiBehaviour>(n));
  EXPECT_EQ(n.GetComponent<Selectable>(), CastLookup<Selectable>(n));
  EXPECT_EQ(n.GetComponent<LayoutGroup>(), CastLookup<LayoutGroup>(n));
  // Subclasses of tagged types are not tagged themselves: a Toggle is no Button.
  EXPECT_EQ(n.GetComponent<Button>(), CastLookup<Button>(n));
  EXPECT_EQ(n.GetComponent<Toggle>(), CastLookup<Toggle>(n));
  EXPECT_EQ(n.GetComponent<Image>(), CastLookup<Image>(n));
  EXPECT_EQ(n.GetComponent<Text>(), CastLookup<Text>(n));
  EXPECT_EQ(n.GetComponent<ScrollView>(), CastLookup<ScrollView>(n));
  // Only the number of matches is compared here, not their order.
  EXPECT_EQ(n.GetComponents<Graphic>().size(), [&] {
    size_t k = 0;
    for (const auto& c : n.components()) k += dynamic_cast<Graphic*>(c.get()) != nullptr;
    return k;
  }());
}

// Builds one tree with different mixes of components, checks each node against the casts, then
// repeats the checks on a copy of the tree and on a copy made from a single component.
TEST_F(ComponentKindTest, TaggedLookupsAnswerAsACastWouldOnOriginalsAndCopies) {
  Canvas* canvas = CreateCanvas("canvas", 0);
  Node* root = canvas->node();
  Node* toggleRow = CreateUiNode("toggleRow", root);
  toggleRow->AddComponent<LayoutGroup>();
  toggleRow->AddComponent<RectMask>();
  Node* toggle = CreateUiNode("toggle", toggleRow);
  toggle->AddComponent<Text>();
  toggle->AddComponent<Toggle>();
  Node* button = CreateUiNode("button", root);
  button->AddComponent<CanvasGroup>();
  button->AddComponent<Image>();
  button->AddComponent<Button>();
  Node* scroll = CreateUiNode("scroll", root);
  scroll->AddComponent<InputBlocker>();
  scroll->AddComponent<ScrollView>();
  // Covers the empty answer: every lookup run on this node itself must give null.
  Node* bare = CreateNode("bare", root);  // no rect transform, nothing tagged

  for (const Node* n : {root, toggleRow, toggle, button, scroll, bare}) ExpectLookupsMatchCasts(*n);
  EXPECT_NE(toggle->GetComponent<Selectable>(), nullptr);
  EXPECT_EQ(toggle->GetComponent<Button>(), nullptr);
  EXPECT_EQ(scroll->GetComponent<Selectable>(), nullptr);
  EXPECT_NE(scroll->GetComponent<UiBehaviour>(), nullptr);
  // The node has no Canvas of its own, so the search has to climb to the root.
  EXPECT_EQ(bare->GetComponentInParent<Canvas>(), canvas);
  EXPECT_EQ(root->GetComponentsInChildren<Graphic>().size(), 3u);
  // The Toggle and the Button count; the ScrollView does not, as checked above.
  EXPECT_EQ(root->GetComponentsInChildren<Selectable>().size(), 2u);

  // Copies keep their kinds: the walk must find the copied controls and graphics too.
  Node* copy = Instantiate(*root);
  ASSERT_NE(copy, nullptr);
  // The loop below indexes both trees with the copy's child count, so a mismatch has to stop the
  // test here.
  ASSERT_EQ(copy->childCount(), root->childCount());
  EXPECT_NE(copy->GetComponent<Canvas>(), nullptr);
  // The copy must own a Canvas of its own rather than point back at the original's.
  EXPECT_NE(copy->GetComponent<Canvas>(), canvas);
  // Visits direct children only; the toggle one level further down is looked up by path after the
  // loop.
  for (size_t i = 0; i < copy->childCount(); ++i) {
    ExpectLookupsMatchCasts(*copy->child(i));
    EXPECT_EQ(copy->child(i)->components().size(), root->child(i)->components().size());
  }
  EXPECT_EQ(copy->GetComponentsInChildren<Graphic>().size(), 3u);
  EXPECT_NE(copy->Find("toggleRow/toggle")->GetComponent<Toggle>(), nullptr);
  Button* single = Instantiate(*button->GetComponent<Button>());
  ASSERT_NE(single, nullptr);
  // Copying a component hands back the component on the copied node, so a lookup through that node
  // must return the same pointer.
  EXPECT_EQ(single->node()->GetComponent<Selectable>(), single);
}

}  // namespace
}  // namespace tb
