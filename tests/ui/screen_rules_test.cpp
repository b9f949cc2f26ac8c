// The main-game screens' rules as plain functions: the end screen's needle
// bands, the screen after a reward, the opening element by level, what a skip
// writes and logs, the home markers and the win popup's needle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Trace.h"
#include "game/ui/ScreenRules.h"

namespace tb {
namespace {

// Checks screen decisions by feeding tables of inputs to plain functions, with no nodes or frames
// involved. Some of these functions change what they are given: ChooseOpeningElement adds to the
// list of levels already offered, and SkipLevel rewrites the Data and draws from a seeded Random.
// The skip test also reads the analytics events that Trace keeps in memory, so it empties them
// before each case and turns keeping off at the end.
TEST(ScreenRules, NeedleBandsPayFiveUprightThreeBesideAndTwoAtTheEnds) {
  struct Case {
    float angle;
    int previous, expected;
  };
  // Up to 23 degrees either side pays 5, from 23 to 66 pays 3, and beyond that up to 103 pays 2.
  // Angles wrap first: 294 reads as -66 and pays 3, 293.5 as -66.5 and pays 2. Further out the
  // previous multiplier stays, as 180 with 3 gives 3.
  const Case cases[] = {
      {0, 2, 5},      {22.9f, 2, 5},  {-22.9f, 2, 5}, {23, 5, 3},   {-23, 5, 3}, {66, 5, 3},     {-66, 5, 3},
      {66.5f, 5, 2},  {-66.5f, 5, 2}, {103, 5, 2},    {-103, 5, 2}, {360, 2, 5}, {337.5f, 2, 5}, {294, 5, 3},
      {293.5f, 5, 2}, {257, 5, 2},    {104, 3, 3},    {-104, 5, 5}, {180, 3, 3}, {720, 2, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(NeedleMultiplier(c.angle, c.previous), c.expected) << "angle " << c.angle;
}

TEST(ScreenRules, AGirlRescuedFromLevelFourOnGoesToTheCastle) {
  struct Case {
    int level;
    TargetType target;
    ui::Scene expected;
  };
  // Both conditions are needed: level 3 fails on the level alone, and SEDUCE_TREASURES at level 10
  // fails on the target alone.
  const Case cases[] = {
      {4, TargetType::SAVE_THE_GIRL, ui::Scene::BuildCastle}, {4, TargetType::SEDUCE_GIRLS, ui::Scene::BuildCastle},
      {9, TargetType::SAVE_THE_GIRL, ui::Scene::BuildCastle}, {3, TargetType::SAVE_THE_GIRL, ui::Scene::GameUI},
      {4, TargetType::KILL_GIANT_BOSS, ui::Scene::GameUI},    {4, TargetType::FIND_TREASURE, ui::Scene::GameUI},
      {10, TargetType::SEDUCE_TREASURES, ui::Scene::GameUI},  {0, TargetType::KILL_ALL_ENEMIES, ui::Scene::GameUI},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextScreenAfterReward(c.level, c.target), c.expected)
        << "level " << c.level << " target " << static_cast<int>(c.target);
}

TEST(ScreenRules, OpeningElementByLevelShowsTheChallengeOfferOncePerLevel) {
  // Carried from step to step, so the order of the steps matters: the first 7 is added here and
  // the second 7 finds it and falls back to the skin offer.
  std::vector<int> shown;
  struct Step {
    int level;
    OpeningElement expected;
  };
  const Step steps[] = {
      {0, OpeningElement::None},
      {1, OpeningElement::None},
      {2, OpeningElement::TouchTutorial},
      {3, OpeningElement::SkinOffer},
      {4, OpeningElement::SkinOffer},
      {7, OpeningElement::ChallengeOffer},
      {7, OpeningElement::SkinOffer},  // back at 7 after a loss
      {8, OpeningElement::SkinOffer},
      {9, OpeningElement::SkinOffer},
      {10, OpeningElement::ChallengeOffer},
      {13, OpeningElement::ChallengeOffer},
      {14, OpeningElement::SkinOffer},
  };
  for (const Step& s : steps) EXPECT_EQ(ChooseOpeningElement(s.level, shown), s.expected) << "level " << s.level;
  EXPECT_EQ(shown, (std::vector<int>{7, 10, 13}));
}

TEST(ScreenRules, SkipLogsCheckPointsUpToTenThenEveryFifth) {
  Trace::KeepInMemory(true);
  struct Case {
    int level;
    bool checkPoint;
    const char* event;
  };
  // The event is numbered one above the level index and padded to two digits: 0 gives 01, 9 gives
  // 10, 14 gives 15. Index 11 would be 12, which is no multiple of five, so it has no check point.
  const Case cases[] = {{9, true, "check_point_end_10"},  {11, false, nullptr},
                        {14, true, "check_point_end_15"}, {0, true, "check_point_end_01"},
                        {19, true, "check_point_end_20"}, {20, false, nullptr}};
  for (const Case& c : cases) {
    Trace::ClearKept();
    Data d;
    d.level = c.level;
    // The next level is at most 21, well inside the 100 authored ones, so this value must survive
    // the skip.
    d.realLevel = 3;
    Random random(1);
    EXPECT_EQ(SkipLevel(d, 100, true, random), c.checkPoint) << "skip at " << c.level;
    EXPECT_EQ(d.level, c.level + 1);
    EXPECT_EQ(d.startedLevel, c.level + 1);
    EXPECT_EQ(d.realLevel, 3) << "inside the authored list realLevel stays";
    std::vector<std::string> names;
    for (const auto& e : Trace::Kept())
      if (e["event"] == "analytics") names.push_back(e["name"].get<std::string>());
    const std::string complete = "level_complete";
    // A check point's event comes before level_complete; without one, level_complete is the first
    // event.
    if (c.event)
      EXPECT_EQ(names.front(), c.event);
    else
      EXPECT_EQ(names.front(), complete);
    EXPECT_NE(std::find(names.begin(), names.end(), complete), names.end());
  }
  Trace::ClearKept();
  Trace::KeepInMemory(false);
}

TEST(ScreenRules, SkippingPastTheAuthoredListDrawsARealLevelOfAtLeastTwo) {
  Random random(5);
  std::vector<bool> seen(10);
  for (int i = 0; i < 400; ++i) {
    Data d;
    d.level = 9;  // ten levels authored: the skip lands past them
    SkipLevel(d, 10, true, random);
    // These two assertions also keep the index into seen within its ten entries.
    ASSERT_GE(d.realLevel, 2);
    ASSERT_LT(d.realLevel, 10);
    seen[static_cast<size_t>(d.realLevel)] = true;
  }
  for (int l = 2; l < 10; ++l) EXPECT_TRUE(seen[static_cast<size_t>(l)]) << "never drew " << l;
  Data d;
  d.level = 9;
  // Zero lies outside the drawn range of 2 to 9, so an unwanted draw cannot go unnoticed.
  d.realLevel = 0;
  SkipLevel(d, 10, false, random);  // the end screen's skip keeps realLevel
  EXPECT_EQ(d.realLevel, 0);
}

TEST(ScreenRules, HomeMarkersFollowTheLevelInRowsOfSix) {
  struct Case {
    int level;
    std::vector<int> states;
  };
  // 0 marks the current level, 2 a level already passed and 1 one still ahead. The position is the
  // remainder by six: level 8 gives 2, the third marker, and level 6 starts a fresh row.
  const Case cases[] = {
      {0, {0, 1, 1, 1, 1, 1}}, {5, {2, 2, 2, 2, 2, 0}}, {6, {0, 1, 1, 1, 1, 1}}, {8, {2, 2, 0, 1, 1, 1}}};
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) got.push_back(ProgressMarkerState(c.level, i));
    EXPECT_EQ(got, c.states) << "level " << c.level;
  }
}

TEST(ScreenRules, WinPopupNeedleReadsItsAngleInTheFifteenDegreeSwing) {
  struct Case {
    float angle;
    int expected;
  };
  // The inner boundary belongs to different bands on each side: -2.5 still pays 5 while 2.5 pays
  // 3. Angles near a full turn count as negative, so 355 reads as -5 and pays 3.
  const Case cases[] = {{-2, 5},  {2.4f, 5}, {-2.5f, 5}, {2.5f, 3}, {-8.5f, 3},  {10, 2},
                        {-15, 2}, {-9, 2},   {350, 2},   {355, 3},  {358.5f, 5}, {15, 2}};
  for (const Case& c : cases) EXPECT_EQ(PopupWinMultiplier(c.angle), c.expected) << "angle " << c.angle;
}

}  // namespace
}  // namespace tb
