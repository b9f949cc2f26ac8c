// Layouts as data: the layout groups' arithmetic, the checks that stop a bad
// layout at start-up, and the built tree.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiDraw.h"
#include "game/foundation/DataManager.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiPreview.h"
#include "game/ui/UiScreen.h"
#include "game/ui/UiTheme.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

using LayoutGroupTest = UiFixture;

// Follows a layout from plain arithmetic to a working screen. The first tests set up layout groups
// by hand and compare the rectangles a draw gives their children. The later ones pass JSON text
// and a theme to UiLayouts::Parse, which returns a document or adds messages to an error list, and
// then let UiLayouts::Build turn the document into nodes that are tapped, bound or measured. The
// current theme is shared state, so a test sets it before it builds; the store of named layouts is
// shared too and is cleared by the test that uses it.
TEST_F(LayoutGroupTest, RowsColumnsAndGridsPlaceTheirChildren) {
  struct Case {
    const char* what;
    LayoutGroup::Kind kind;
    // The order is left, right, top, bottom: {10, 0, 20, 0} puts the first child at (10, 20), and
    // {0, 10, 0, 10} keeps 10 units free at the right and bottom.
    Padding padding;
    Vec2 spacing;
    TextAnchor align;
    // Control lets the group set the child's size; expand alone only widens the slot. Three
    // controlled, expanded children with gaps of 20 share 600 - 40 = 560, so each is 186.667 wide.
    // Two that are expanded but not controlled get slots of 300 and keep their width of 100,
    // centred at 100 to 200 and 400 to 500. Across the group's direction control is enough to fill
    // it, as the full-height row shows with expandH off.
    bool controlW, controlH, expandW, expandH;
    std::vector<Vec2> sizes;     // the children's own sizes
    // In the first row the second child starts after the padding, the first child and the gap: 10
    // + 100 + 5 = 115. In the centred row the children take 200 of 600, which leaves 200 on either
    // side.
    std::vector<Rect> expected;  // in the group's rectangle: origin top-left, y down, as {min, max}
  };
  // The group is 600 x 400.
  const Case cases[] = {
      {"row from the left with padding and spacing",
       LayoutGroup::Kind::Horizontal,
       {10, 0, 20, 0},
       {5, 0},
       TextAnchor::UpperLeft,
       false,
       false,
       false,
       false,
       {{100, 50}, {200, 60}},
       {{{10, 20}, {110, 70}}, {{115, 20}, {315, 80}}}},
      {"row centred",
       LayoutGroup::Kind::Horizontal,
       {},
       {0, 0},
       TextAnchor::MiddleCenter,
       false,
       false,
       false,
       false,
       {{100, 100}, {100, 100}},
       {{{200, 150}, {300, 250}}, {{300, 150}, {400, 250}}}},
      {"row aligned right and bottom",
       LayoutGroup::Kind::Horizontal,
       {0, 10, 0, 10},
       {0, 0},
       TextAnchor::LowerRight,
       false,
       false,
       false,
       false,
       {{100, 100}},
       {{{490, 290}, {590, 390}}}},
      {"row sharing the width, full height",
       LayoutGroup::Kind::Horizontal,
       {0, 0, 0, 0},
       {20, 0},
       TextAnchor::UpperLeft,
       true,
       true,
       true,
       false,
       {{10, 10}, {10, 10}, {10, 10}},
       {{{0, 0}, {186.667f, 400}}, {{206.667f, 0}, {393.333f, 400}}, {{413.333f, 0}, {600, 400}}}},
      {"expanded slots, own sizes centred in them",
       LayoutGroup::Kind::Horizontal,
       {},
       {0, 0},
       TextAnchor::MiddleCenter,
       false,
       false,
       true,
       false,
       {{100, 100}, {100, 100}},
       {{{100, 150}, {200, 250}}, {{400, 150}, {500, 250}}}},
      {"column from the top",
       LayoutGroup::Kind::Vertical,
       {0, 0, 30, 0},
       {0, 10},
       TextAnchor::UpperCenter,
       false,
       false,
       false,
       false,
       {{200, 50}, {100, 50}},
       {{{200, 30}, {400, 80}}, {{250, 90}, {350, 140}}}},
      {"column with full width",
       LayoutGroup::Kind::Vertical,
       {20, 20, 0, 0},
       {0, 0},
       TextAnchor::UpperLeft,
       true,
       false,
       false,
       false,
       {{50, 100}},
       {{{20, 0}, {580, 100}}}},
      {"column sharing the height",
       LayoutGroup::Kind::Vertical,
       {},
       {0, 0},
       TextAnchor::UpperLeft,
       false,
       true,
       false,
       true,
       {{50, 1}, {50, 1}},
       {{{0, 0}, {50, 200}}, {{0, 200}, {50, 400}}}},
  };
  Canvas* canvas = CreateCanvas("Canvas", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* g = CreateUiNode("Group", canvas->node());
    RectTransform* grt = GetRect(g);
    grt->sizeDelta = {600, 400};
    auto* lg = g->AddComponent<LayoutGroup>();
    lg->kind = c.kind;
    lg->padding = c.padding;
    lg->spacing = c.spacing;
    lg->childAlignment = c.align;
    lg->childControlWidth = c.controlW;
    lg->childControlHeight = c.controlH;
    lg->childForceExpandWidth = c.expandW;
    lg->childForceExpandHeight = c.expandH;
    std::vector<RectTransform*> kids;
    for (Vec2 s : c.sizes) {
      RectTransform* k = GetRect(CreateUiNode("Child", g));
      k->sizeDelta = s;
      kids.push_back(k);
    }
    Frame();
    UiDrawRecorder rec;
    DrawUi(*SceneManager::active(), rec);  // the walk lays out the tree
    for (size_t i = 0; i < kids.size(); ++i) {
      const Rect r = kids[i]->CanvasRect();  // canvas units: the group spans x -300..300, y -200..200
      const Rect& e = c.expected[i];
      // Moves the expected corner from the group's top-left to the canvas centre and turns y
      // upwards, so the table's smaller y is the upper edge. The corner (10, 20) becomes x = -290
      // and y = 180.
      EXPECT_NEAR(r.min.x, e.min.x - 300, 0.01f) << i;
      EXPECT_NEAR(r.max.x, e.max.x - 300, 0.01f) << i;
      EXPECT_NEAR(r.max.y, 200 - e.min.y, 0.01f) << i;
      EXPECT_NEAR(r.min.y, 200 - e.max.y, 0.01f) << i;
    }
    // Clears the group away, with a frame for it to go, so that the next case starts on an empty
    // canvas.
    Destroy(g);
    Frame();
  }
}

TEST_F(LayoutGroupTest, GridFillsRowsAndSkipsHiddenChildren) {
  Canvas* canvas = CreateCanvas("Canvas", 0);
  Node* g = CreateUiNode("Week", canvas->node());
  GetRect(g)->sizeDelta = {700, 500};
  auto* lg = g->AddComponent<LayoutGroup>();
  lg->kind = LayoutGroup::Kind::Grid;
  // Columns start at 10, 10 + 200 + 20 = 230 and 450. A fourth cell would need 860 units of width,
  // so the last day wraps to y = 10 + 200 + 30 = 240.
  lg->cellSize = {200, 200};
  lg->spacing = {20, 30};
  lg->padding = {10, 10, 10, 10};
  lg->childAlignment = TextAnchor::UpperLeft;
  std::vector<RectTransform*> days;
  for (int i = 0; i < 5; ++i) days.push_back(GetRect(CreateUiNode("Day", g)));
  days[1]->node()->SetActive(false);  // a hidden day leaves no hole
  UiDrawRecorder rec;
  DrawUi(*SceneManager::active(), rec);
  // 680 inner width fits three 200 cells with 20 gaps: rows of three.
  const Vec2 expected[] = {{10, 10}, {0, 0}, {230, 10}, {450, 10}, {10, 240}};
  // Index 1 is the hidden day, so its entry in the expected list is just a placeholder.
  for (int i : {0, 2, 3, 4}) {
    const Rect r = days[static_cast<size_t>(i)]->CanvasRect();
    EXPECT_NEAR(r.min.x, expected[i].x - 350, 0.01f) << i;
    EXPECT_NEAR(r.max.y, 250 - expected[i].y, 0.01f) << i;
    EXPECT_NEAR(r.width(), 200, 0.01f);
  }
  // A set column count replaces the number that would fit. The shown days 0 and 2 fill the first
  // row, and day 3 moves from the third column to the start of the second row.
  lg->columns = 2;
  // Drawing again is enough to lay the tree out anew, with no frame in between.
  DrawUi(*SceneManager::active(), rec);
  EXPECT_NEAR(days[3]->CanvasRect().min.x, 10 - 350, 0.01f);  // the third shown day starts the second row
  EXPECT_NEAR(days[3]->CanvasRect().max.y, 250 - 240, 0.01f);
}

// Gives the layout tests a small theme with one text style, "title", and one box style, "panel".
// The two kinds have separate names, which the mistake cases depend on: a button asking for
// "title" is refused although a text style of that name exists.
class LayoutFileTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    std::vector<std::string> errors;
    auto t = UiTheme::Parse(R"({"palette": {"ink": "#1B2230", "sky": "#56C1FF"},
      "text": {"title": {"size": 90, "color": "ink", "outline": 6}},
      "box": {"panel": {"color": "sky", "radius": 30, "label": "title"}}})",
                            "theme.json", errors);
    // The message is evaluated only when the check fails, so front() is not called on the empty
    // list of a good parse. A fatal failure here also keeps the test body from running with an
    // empty theme.
    ASSERT_TRUE(t) << errors.front();
    theme = *t;
  }
  // Drops the parsed document and keeps the messages. The fixed file name is the prefix that the
  // expected messages start with.
  std::vector<std::string> Errors(const std::string& text) {
    std::vector<std::string> errors;
    UiLayouts::Parse(text, "assets/ui/x.json", "x", theme, errors);
    return errors;
  }
  UiTheme theme;
};

TEST_F(LayoutFileTest, MistakesAreReportedWithFileAndPointer) {
  struct Case {
    const char* layout;
    const char* message;
  };
  // The pointer after the file name leads to the faulty field, with children counted from 0. Of
  // the two numeric anchors, one has its left edge at 0.8 beyond its right edge at 0.2, and the
  // other reaches 1.5, outside the range of 0 to 1. The last layout lacks its closing brace, so it
  // has no field to point to and is reported at the root.
  const Case cases[] = {
      {R"({"name": "A", "type": "widget"})", "assets/ui/x.json: /type: unknown type \"widget\""},
      {R"({"name": "A", "type": "node", "children": [{"name": "T", "type": "text", "style": "huge"}]})",
       "assets/ui/x.json: /children/0/style: unknown text style \"huge\""},
      {R"({"name": "A", "type": "node", "children": [{"name": "B", "type": "button", "style": "title"}]})",
       "assets/ui/x.json: /children/0/style: unknown box style \"title\""},
      {R"({"name": "A", "type": "node", "anchor": "middle"})", "assets/ui/x.json: /anchor: expected a preset"},
      {R"({"name": "A", "type": "node", "anchor": [0.8, 0, 0.2, 1]})", "assets/ui/x.json: /anchor: expected a preset"},
      {R"({"name": "A", "type": "node", "anchor": [0, 0, 1, 1.5]})", "assets/ui/x.json: /anchor: expected a preset"},
      {R"({"name": "A", "type": "text", "colour": "ink"})", "assets/ui/x.json: /colour: unknown field for a text"},
      {R"({"name": "A", "type": "image", "sprite": "banana"})", "assets/ui/x.json: /sprite: unknown sprite \"banana\""},
      {R"({"name": "A", "type": "image", "color": "teal"})", "assets/ui/x.json: /color: expected \"#RRGGBB\""},
      {R"({"name": "A", "type": "node", "children": [{"name": "B", "type": "node"}, {"name": "B", "type": "node"}]})",
       "assets/ui/x.json: /children/1/name: \"B\" is already a sibling's name"},
      {R"({"type": "node"})", "assets/ui/x.json: /name: expected the node's name"},
      {R"({"name": "A", "type": "layout", "layout": "diagonal"})", "assets/ui/x.json: /layout: expected one of"},
      {R"({"name": "A", "type": "node", "size": [1]})", "assets/ui/x.json: /size: expected [x, y]"},
      {R"({"name": "A", "type": "node", "style": "panel"})", "assets/ui/x.json: /style: a node takes no style"},
      {R"({"name": "A", "type": "node")", "assets/ui/x.json: /: invalid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const std::vector<std::string> errors = Errors(c.layout);
    // Stops this test before errors[0] is read from an empty list.
    ASSERT_FALSE(errors.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of a message, such as the list of accepted values, may change without breaking it.
    EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
  }
  // The counterpart to the mistakes: a named anchor preset, a box style on a button, a label and
  // an icon must all pass without a message.
  EXPECT_TRUE(Errors(R"({"name": "A", "type": "node", "anchor": "top-stretch", "children": [
      {"name": "B", "type": "button", "style": "panel", "label": "GO", "icon": "play"}]})")
                  .empty());
}

// A minimal screen with one text reference and one click handler. The same Bind runs twice in the
// test below, against a parsed tree to find missing nodes and against built nodes to connect them.
class BindingScreen : public FormBase {
  TB_COMPONENT(BindingScreen)
 public:
  Ref<Text> title;
  int clicks = 0;
  // Paths start below the root node. A missing node is recorded in the binder and does not
  // interrupt the binding, so a caller has to look at errors() afterwards.
  void Bind(UiBinder& b) override {
    b.Bind(title, "Panel/Title");
    b.OnClick("Panel/ButtonGo", this, [this] { ++clicks; });
  }
};

TEST_F(LayoutFileTest, AMissingBoundNodeIsAnErrorAtLoadAndABuiltScreenIsWired) {
  std::vector<std::string> errors;
  auto broken = UiLayouts::Parse(R"({"name": "S", "type": "node", "children": [
      {"name": "Panel", "type": "panel", "style": "panel", "children": [{"name": "Title", "type": "text"}]}]})",
                                 "assets/ui/s.json", "s", theme, errors);
  // The layout is valid by itself; what it lacks is known only to the screen, so Parse succeeds
  // and the fault appears in the binding check.
  ASSERT_TRUE(broken);
  // Never attached to a node: checking the paths needs just the parsed tree, so no scene has to be
  // built for it.
  BindingScreen scratch;
  UiBinder check(broken->root, broken->file, "s");
  scratch.Bind(check);
  // Exactly one message also shows that the title, which is present, was found.
  ASSERT_EQ(check.errors().size(), 1u);
  EXPECT_EQ(check.errors()[0], "assets/ui/s.json: /: node \"Panel/ButtonGo\" is missing (the screen binds it)");

  UiTheme::SetCurrent(theme);
  auto good = UiLayouts::Parse(R"({"name": "S", "type": "node", "anchor": "stretch", "children": [
      {"name": "Panel", "type": "panel", "style": "panel", "size": [800, 800], "children": [
        {"name": "Title", "type": "text", "style": "title", "text": "HELLO"},
        {"name": "ButtonGo", "type": "button", "style": "panel", "label": "GO", "pos": [0, -200], "size": [300, 140]}]}]})",
                               "assets/ui/s.json", "s", theme, errors);
  ASSERT_TRUE(good);
  Canvas* canvas = CreateCanvas("Canvas", 0);
  Node* root = UiLayouts::Build(*good, canvas->node());
  auto* screen = root->AddComponent<BindingScreen>();
  // This binder gets the real root node along with the parsed tree, so the title and the click are
  // connected to live components.
  UiBinder live(root, "s", &good->root);
  screen->Bind(live);
  EXPECT_TRUE(live.errors().empty());
  ASSERT_TRUE(screen->title);
  EXPECT_EQ(screen->title->text, "HELLO");
  EXPECT_EQ(screen->title->fontSize, 90);  // the style reached the text
  EXPECT_EQ(root->Find("Panel/ButtonGo/Label")->GetComponent<Text>()->text, "GO");
  Frame();
  // The button is centred at (0, -200) and 140 high, so it covers y from -270 to -130 and this tap
  // hits its middle.
  Tap({0, -200});
  EXPECT_EQ(screen->clicks, 1);
  Tap({0, 300});  // the panel, not the button
  EXPECT_EQ(screen->clicks, 1);
}

// Checked layouts give their trees back after start-up; the first screen that asks parses its
// own again, and what it builds is what the checked tree built.
TEST_F(LayoutFileTest, AForgottenLayoutIsParsedAgainWhenAskedFor) {
  UiTheme::SetCurrent(theme);
  const std::string text = R"({"name": "S", "type": "node", "anchor": "stretch", "children": [
      {"name": "Panel", "type": "panel", "style": "panel", "size": [800, 800], "children": [
        {"name": "ButtonGo", "type": "button", "style": "panel", "label": "GO", "size": [300, 140]}]}]})";
  std::vector<std::string> errors;
  auto withText = UiLayouts::Parse(text, "assets/ui/s.json", "s", theme, errors);
  auto kept = UiLayouts::Parse(text, "assets/ui/t.json", "t", theme, errors);
  ASSERT_TRUE(withText && kept);
  // Starts from an empty store, so layouts added elsewhere cannot answer for these names.
  UiLayouts::Clear();
  // Handing over the source text is what allows the parsed tree to be dropped and made again
  // later.
  UiLayouts::Add(*withText, text);
  UiLayouts::Add(*kept);  // no text to parse again: stays
  const UiLayoutDoc* keptBefore = UiLayouts::Get("t");
  UiLayouts::ForgetParsed();
  // The same address shows that the document without text was neither dropped nor replaced.
  EXPECT_EQ(UiLayouts::Get("t"), keptBefore);
  const UiLayoutDoc* again = UiLayouts::Get("s");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(UiLayouts::Get("s"), again) << "parsed once, then kept";
  EXPECT_EQ(again->file, "assets/ui/s.json");
  // Get must return a complete tree again, not just the remembered file name.
  ASSERT_NE(again->root.Find("Panel/ButtonGo"), nullptr);
  Canvas* canvas = CreateCanvas("Canvas", 0);
  Node* root = UiLayouts::Build(*again, canvas->node());
  EXPECT_EQ(root->Find("Panel/ButtonGo/Label")->GetComponent<Text>()->text, "GO");
  EXPECT_EQ(UiLayouts::Get("missing"), nullptr);
  UiLayouts::Clear();
}

TEST_F(LayoutFileTest, PagedScrollViewsToggleGroupsAndGameWidgetsAreBuiltFromData) {
  // Has to come before Parse, which refuses a type it does not know; the currency counter in this
  // layout is one of the game's types.
  RegisterUiScreens();  // the game's own widget types
  UiTheme::SetCurrent(theme);
  std::vector<std::string> errors;
  auto doc = UiLayouts::Parse(R"({"name": "Shop", "type": "node", "anchor": "stretch", "children": [
      {"name": "Pages", "type": "scroll", "size": [900, 600], "children": [
        {"name": "Page0", "type": "layout", "layout": "horizontal", "anchor": "stretch", "children": [
          {"name": "A", "type": "panel", "style": "panel"}, {"name": "B", "type": "panel", "style": "panel"}]},
        {"name": "Page1", "type": "node", "anchor": "stretch"}]},
      {"name": "Tabs", "type": "togglegroup", "pos": [0, 500], "size": [600, 150], "children": [
        {"name": "Skins", "type": "toggle", "style": "panel", "isOn": true, "pos": [-150, 0], "size": [250, 140]},
        {"name": "Weapons", "type": "toggle", "style": "panel", "pos": [150, 0], "size": [250, 140]}]},
      {"name": "CoinUI", "type": "currency", "currency": "coin", "pos": [0, -600], "size": [300, 90]},
      {"name": "Later", "type": "template", "children": [{"name": "Row", "type": "node"}]}]})",
                              "assets/ui/shop.json", "shop", theme, errors);
  ASSERT_TRUE(doc) << errors.front();
  // The file lists Page1 directly under Pages. A scroll puts a Content node in between, already in
  // the parsed document, so paths have to include it in both the document and the built tree.
  EXPECT_TRUE(doc->root.Find("Pages/Content/Page1"));  // the path as built
  Node* managers = CreateNode("Managers");
  // Made before the layout is built, because the currency counter shows its balance from here when
  // it starts.
  auto* data = managers->AddComponent<DataManager>();
  Canvas* canvas = CreateCanvas("Canvas", 0);
  Node* root = UiLayouts::Build(*doc, canvas->node());
  Frame();

  auto* scroll = root->Find("Pages")->GetComponent<ScrollView>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->pageCount(), 2);
  EXPECT_NE(root->Find("Pages/Content/Page0/B"), nullptr);
  EXPECT_FALSE(root->Find("Later")->activeSelf());  // templates wait for code to copy them

  auto* skins = root->Find("Tabs/Skins")->GetComponent<Toggle>();
  auto* weapons = root->Find("Tabs/Weapons")->GetComponent<Toggle>();
  ASSERT_TRUE(skins && weapons);
  // The toggles name no group in the file; being children of the togglegroup is enough to join it.
  EXPECT_EQ(skins->group(), root->Find("Tabs")->GetComponent<ToggleGroup>());
  // Tabs sits at (0, 500) and Weapons is 150 to its right, which gives this canvas position.
  Tap({150, 500});
  EXPECT_TRUE(weapons->isOn);
  EXPECT_FALSE(skins->isOn);  // one tab at a time

  auto* coins = root->Find("CoinUI")->GetComponent<CurrencyUI>();
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->amountTMP->text, std::to_string(data->dataSaved->coin));  // the balance at start
  data->dataSaved->coin = 250;
  coins->ChangeAmount(0, false);
  Frame();
  EXPECT_EQ(coins->amountTMP->text, "250");
  data->dataSaved->coin = 400;
  coins->ChangeAmount(0.5f, true);
  // 20 frames are a third of a second, still inside the 0.5 s count; the 20 after them take it to
  // about 0.67 s, past the end.
  Frame(20);
  const int midway = std::stoi(coins->amountTMP->text);
  EXPECT_GT(midway, 250);
  EXPECT_LT(midway, 400);
  Frame(20);
  EXPECT_EQ(coins->amountTMP->text, "400");
  EXPECT_NEAR(coins->node()->localScale().x, 1, 1e-3);  // the pulse settles back
}

TEST_F(LayoutFileTest, AButtonThatCannotBeUsedIsGreyRaisedEdgeAndAll) {
  std::vector<std::string> errors;
  // A theme of its own, because the fixture's panel has no shadow and the test needs a raised edge
  // with a separate colour.
  auto t = UiTheme::Parse(R"({"palette": {"ink": "#1B2230", "green": "#3DDC84", "greenDark": "#1E9C57"},
      "text": {}, "box": {"primary": {"color": "green", "pressedColor": "greenDark", "radius": 40,
        "shadow": [0, -16], "shadowColor": "greenDark"}}})",
                          "theme.json", errors);
  ASSERT_TRUE(t) << errors.front();
  UiTheme::SetCurrent(*t);
  auto doc = UiLayouts::Parse(R"({"name": "S", "type": "node", "anchor": "stretch", "children": [
      {"name": "Group", "type": "node", "anchor": "stretch", "children": [
        {"name": "ButtonAgree", "type": "button", "style": "primary", "size": [400, 160]}]}]})",
                              "s.json", "s", *t, errors);
  ASSERT_TRUE(doc) << errors.front();
  Canvas* canvas = CreateCanvas("Canvas", 0);
  Node* root = UiLayouts::Build(*doc, canvas->node());
  Node* node = root->Find("Group/ButtonAgree");
  auto* button = node->GetComponent<Button>();
  auto* img = node->GetComponent<Image>();
  ASSERT_TRUE(button && img);
  const Color green = t->Palette("green"), greenDark = t->Palette("greenDark");
  // Compares neighbouring channels with a little room, so a slightly tinted grey passes while the
  // theme's greens do not.
  auto grey = [](Color c) { return std::abs(c.r - c.g) < 0.06f && std::abs(c.g - c.b) < 0.06f; };

  struct Case {
    const char* what;
    // The button is usable only when both flags are true. The third case leaves the button's own
    // flag on, so the grey has to come from the group above it.
    bool interactable, groupInteractable;
  };
  // The last case repeats the first to show that greying out is not permanent.
  const Case cases[] = {{"usable", true, true},
                        {"switched off", false, true},
                        {"in a group that takes no taps", true, false},
                        {"usable again", true, true}};
  // Added to the parent after the build, so the button has to notice a group that was not part of
  // its layout.
  auto* group = root->Find("Group")->AddComponent<CanvasGroup>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    button->interactable = c.interactable;
    group->interactable = c.groupInteractable;
    // The flags are plain fields, so the button gets a frame to pick up the change before its
    // colours are read.
    Frame();
    if (c.interactable && c.groupInteractable) {
      // Exact equality on the way back shows that the theme's colours are restored, not worked out
      // again from the grey.
      EXPECT_EQ(img->color, green);
      EXPECT_EQ(img->shadowColor, greenDark);
    } else {
      EXPECT_TRUE(grey(img->color));
      EXPECT_TRUE(grey(img->shadowColor)) << "no green edge under a grey button";
      // Both colours have just been checked to be nearly grey, so comparing the red channel is
      // enough to compare brightness.
      EXPECT_LT(img->shadowColor.r, img->color.r) << "the edge stays darker than the face";
    }
  }
}

TEST_F(LayoutFileTest, WrappedTextTakesItsStylesLineSpacing) {
  // A value of the wrong type, then one too small and one too large. Each is pasted into the JSON
  // as it stands, which is why the string carries its own quotes.
  for (const char* bad : {R"("wide")", "0", "9"}) {
    std::vector<std::string> errors;
    UiTheme::Parse(std::string(R"({"palette": {}, "text": {"p": {"size": 40, "lineSpacing": )") + bad + "}}}",
                   "theme.json", errors);
    ASSERT_FALSE(errors.empty()) << bad;
    EXPECT_EQ(errors[0].rfind("theme.json: /text/p/lineSpacing: expected a number", 0), 0u) << errors[0];
  }
  std::vector<std::string> errors;
  // The two styles differ in line spacing alone, so a different result below can have no other
  // cause.
  auto t = UiTheme::Parse(R"({"palette": {"ink": "#1B2230"}, "text": {
      "tight": {"face": "extrabold", "size": 48, "color": "ink"},
      "airy": {"face": "extrabold", "size": 48, "color": "ink", "lineSpacing": 1.5}}, "box": {}})",
                          "theme.json", errors);
  ASSERT_TRUE(t) << errors.front();
  UiTheme::SetCurrent(*t);
  Font* font = Font::Get(FontFace::ExtraBold);
  ASSERT_NE(font, nullptr);
  const std::string words = "Tower Breaker and its partners use your device's identifier to show ads that suit you.";
  TextStyle one;
  one.size = 48;
  // The same width as the text box built below, so the measured lines break where the box's lines
  // do.
  one.maxWidth = 500;
  // The height at normal spacing. The box is made about 4 units taller, which is room enough for
  // "tight" but not for lines opened up to 1.5.
  const Vec2 need = font->Measure(words, one);
  ASSERT_GT(need.y, 48 * 3) << "the text wraps onto several lines";
  // The same box holds the text at the font's own spacing and is too short once the lines open up.
  const std::string size = "[500, " + std::to_string(static_cast<int>(need.y) + 4) + "]";
  for (const char* style : {"tight", "airy"}) {
    SCOPED_TRACE(style);
    auto doc = UiLayouts::Parse(std::string(R"({"name": "S", "type": "node", "anchor": "stretch", "children": [
        {"name": "Body", "type": "text", "style": ")") +
                                    style + R"(", "text": ")" + words + R"(", "size": )" + size + "}]}",
                                "s.json", "s", *t, errors);
    ASSERT_TRUE(doc) << errors.front();
    Canvas* canvas = CreateCanvas("Canvas", 0);
    Node* root = UiLayouts::Build(*doc, canvas->node());
    const bool airy = std::string(style) == "airy";
    // A style that leaves out lineSpacing gets 1.
    EXPECT_FLOAT_EQ(root->Find("Body")->GetComponent<Text>()->lineSpacing, airy ? 1.5f : 1.0f);
    const std::vector<std::string> problems = CheckUiGeometry(root, "S");
    // The exact count matters: "airy" must be reported for its height and nothing else, and
    // "tight" must not be reported at all.
    EXPECT_EQ(problems.size(), airy ? 1u : 0u);
    // The count check above does not stop the test when it fails, so the list is checked again
    // before its first entry is read.
    if (airy && !problems.empty()) {
      EXPECT_EQ(problems[0].rfind("S: S/Body needs", 0), 0u) << problems[0];
    }
    Destroy(canvas->node());
    Frame();
  }
}

TEST_F(LayoutFileTest, TheGeometryCheckFindsSmallTargetsClippingOverlapsAndSpillingText) {
  struct Case {
    const char* children;
    const char* problem;  // empty: none
  };
  // The panel's centre sits on the right screen edge at x = 540, so its right side reaches 640.
  // The overlapping buttons cover -100 to 100 and 50 to 250. In the last two cases the label's box
  // runs from -450 to 450 but its short text starts at the left: a button from 200 to 400 misses
  // the words, while one from -480 to -280 covers them. Overlap with text is therefore judged by
  // the words, not by the box.
  const Case cases[] = {
      {R"([{"name": "B", "type": "button", "style": "panel", "size": [200, 140]}])", ""},
      {R"([{"name": "B", "type": "button", "style": "panel", "size": [200, 100]}])",
       "S: S/B is 200 x 100 units; a touch target needs at least 120 x 120"},
      {R"([{"name": "P", "type": "panel", "style": "panel", "anchor": "right", "pivot": [0.5, 0.5], "size": [200, 200]}])",
       "S: S/P reaches outside the 1080 x 1920 screen"},
      {R"([{"name": "A", "type": "button", "style": "panel", "size": [200, 200]},
           {"name": "B", "type": "button", "style": "panel", "pos": [150, 0], "size": [200, 200]}])",
       "S: button S/A overlaps S/B"},
      {R"([{"name": "T", "type": "text", "style": "title", "text": "A LONG TITLE THAT WRAPS", "size": [300, 100]}])",
       "S: S/T needs"},
      {R"([{"name": "T", "type": "text", "style": "title", "text": "HI", "align": "left", "size": [900, 140]},
           {"name": "B", "type": "button", "style": "panel", "pos": [300, 0], "size": [200, 140]}])",
       ""},  // beside the words, inside the label's wide box
      {R"([{"name": "T", "type": "text", "style": "title", "text": "HI", "align": "left", "size": [900, 140]},
           {"name": "B", "type": "button", "style": "panel", "pos": [-380, 0], "size": [200, 140]}])",
       "S: button S/B overlaps text S/T"},
  };
  UiTheme::SetCurrent(theme);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    std::vector<std::string> errors;
    // Each case supplies just the children array; the root around it stretches over its parent, so
    // positions count from the centre.
    auto doc = UiLayouts::Parse(
        std::string(R"({"name": "S", "type": "node", "anchor": "stretch", "children": )") + c.children + "}", "s.json",
        "s", theme, errors);
    ASSERT_TRUE(doc) << errors.front();
    Canvas* canvas = CreateCanvas("Canvas", 0);
    Node* root = UiLayouts::Build(*doc, canvas->node());
    const std::vector<std::string> problems = CheckUiGeometry(root, "S");
    if (std::string(c.problem).empty()) {
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      ASSERT_FALSE(problems.empty());
      // Compares the first problem alone, and only its beginning, so a layout may have further
      // problems without failing the case.
      EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
    // The canvas goes as well, so nodes from one case cannot overlap those of the next.
    Destroy(canvas->node());
    Frame();
  }
}

}  // namespace
}  // namespace tb
