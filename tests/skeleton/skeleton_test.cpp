/*
 * Tests rig loading and playback. Rigs come from the stickman file in the source tree or from JSON
 * written inline; parsing yields shared data or null plus an error text, and a Skeleton then plays
 * animations over that data. The playback tests call SetAnimation, advance time with Update, then
 * read bones, slots or what the callbacks recorded. Assigning rootTransform is followed by
 * UpdateWorldTransform before world positions are read. Loaded files sit in a process-wide cache,
 * which the last test clears before and after its own work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonJson.h"

namespace tb {
namespace {

using nlohmann::json;

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. A failed load
// is therefore reported here, but the caller still receives null.
std::shared_ptr<const SkeletonData> Stickman() {
  std::string error;
  auto data = LoadSkeletonData(std::string(TB_SOURCE_DIR) + "/assets/rigs/stickman.json", &error);
  EXPECT_TRUE(data) << error;
  return data;
}

// One bone with a rotate timeline 0 -> 100 over 1 s using `ease`, and a second key set to test holds.
json OneBoneRig(const std::string& ease) {
  // The raw string is cut in two so that the ease name lands between its quotes: the first part
  // ends with an opening quote and the second starts with the closing one. The name must be plain
  // text with no quote in it. The arm comes second in the list, which makes it bone 1 in the tests
  // below.
  return json::parse(R"({
    "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "length": 1, "x": 2 } ],
    "slots": [ { "name": "arm", "bone": "arm", "attachment": "stick" } ],
    "skins": { "default": { "arm": { "stick": [ { "type": "circle", "radius": 1 } ] } } },
    "animations": {
      "swing": {
        "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0, "ease": ")" +
                     ease + R"(" },
                                        { "time": 1, "angle": 100 } ],
                            "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 1, "x": 4, "y": -2 } ] } },
        "events": [ { "time": 0, "name": "start" }, { "time": 0.5, "name": "mid" } ]
      }
    }
  })");
}

TEST(SkeletonData, StickmanRigLoadsWithItsParts) {
  auto data = Stickman();
  ASSERT_TRUE(data);
  // FindBone gives an index, so the check is for 0 or above; a bone at index 0 would fail a plain
  // truth test.
  for (const char* bone : {"root", "body", "head", "forearmF", "shinB", "hand"})
    EXPECT_GE(data->FindBone(bone), 0) << bone;
  for (const char* anim : {"idle", "run", "attack", "hit"}) EXPECT_TRUE(data->FindAnimation(anim)) << anim;
  for (const char* skin : {"default", "base", "sword", "axe", "hammer"}) EXPECT_TRUE(data->FindSkin(skin)) << skin;
  // A json object iterates its keys in sorted order, which would put "axe" and "base" ahead of
  // "default". The loader has to place the default skin first itself.
  EXPECT_EQ(data->skins.front().name, "default");
}

TEST(SkeletonData, JsonErrorsNameThePointerAndReason) {
  // Each patch follows JSON merge rules: objects merge member by member, while an array replaces
  // the old one whole. A patch to "bones" therefore also removes the arm that the slot still
  // refers to. The expected text names only the bone error, so bones must be checked before slots
  // and the first error must end the parse.
  struct Case {
    const char* patch;  // merged into a valid rig
    const char* error;
  } cases[] = {
      {R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "nope"}]})",
       "/bones/1/parent: unknown bone \"nope\" (parents come first)"},
      {R"({"bones": [{"name": "root", "lenght": 2}]})", "/bones/0/lenght: unknown field"},
      {R"({"bones": [{"name": "root"}, {"name": "root"}]})", "/bones/1/name: duplicate bone \"root\""},
      {R"({"slots": [{"name": "s", "bone": "leg"}]})", "/slots/0/bone: unknown bone \"leg\""},
      {R"({"skins": {"default": {"arm": {"stick": [{"type": "star"}]}}}})",
       "/skins/default/arm/stick/0/type: unknown primitive \"star\" (circle, capsule, roundRect, polygon)"},
      {R"({"skins": {"default": {"arm": {"stick": [{"type": "circle", "radius": 1, "fill": "#12345"}]}}}})",
       "/skins/default/arm/stick/0/fill: bad colour \"#12345\" (expected #RRGGBB, #RRGGBBAA or a palette name)"},
      {R"({"skins": {"default": {"arm": {"stick": [{"type": "circle", "radius": -1}]}}}})",
       "/skins/default/arm/stick/0/radius: must be positive"},
      {R"({"animations": {"swing": {"bones": {"arm": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
       "/animations/swing/bones/arm/rotate/1/time: keys must be in time order"},
      {R"({"animations": {"swing": {"bones": {"arm": {"rotate": [{"time": 0, "ease": "bouncy"}]}}}}})",
       "/animations/swing/bones/arm/rotate/0/ease: unknown ease \"bouncy\""},
      {R"({"animations": {"swing": {"duration": 0.5, "bones": {"arm": {"rotate": [{"time": 1}]}}}}})",
       "/animations/swing/duration: shorter than the last key"},
      {R"({"animations": {"a/b": {"slots": {"arm": {"attachment": [{"time": 0}]}}}}})",
       "/animations/a~1b/slots/arm/attachment/0/name: required (empty hides the slot)"},
      {R"({"bones": 3})", "/bones: expected an array"},
  };
  for (const Case& c : cases) {
    json rig = OneBoneRig("linear");
    rig.merge_patch(json::parse(c.patch));
    // Merging adds "a/b" next to "swing" instead of replacing it, so "swing" is dropped to leave
    // one animation. The slash in the name separates steps in a JSON pointer, which is why the
    // expected path spells it a~1b.
    if (rig["animations"].contains("a/b")) rig["animations"].erase("swing");
    std::string error;
    EXPECT_FALSE(ParseSkeletonData(rig, &error)) << c.patch;
    EXPECT_EQ(error, c.error) << c.patch;
  }
  std::string error;
  // The unpatched rig must parse, which shows that each failure above comes from its patch and not
  // from the shared base.
  EXPECT_TRUE(ParseSkeletonData(OneBoneRig("linear"), &error)) << error;
}

// Angles run from 0 to 100 over one second, so each expected angle is 100 times the eased
// fraction. For inOutSine at 0.25 that is 0.5 * (1 - 0.7071), about 14.6 degrees. For outBack at
// 0.7 it is 1 + 0.09 * 0.8911, about 108 degrees, so the ease result must not be clamped to 1. A
// stepped key holds 0 until the next key's time is reached exactly.
TEST(Skeleton, KeyframesInterpolateWithTheirEase) {
  struct Case {
    const char* ease;
    float time;
    float angle;
  } cases[] = {
      {"linear", 0.25f, 25},
      {"linear", 1.0f, 100},
      {"stepped", 0.99f, 0},
      {"stepped", 1.0f, 100},
      {"inOutSine", 0.25f, 100 * 0.5f * (1 - std::cos(kPi * 0.25f))},
      {"inOutSine", 0.5f, 50},
      {"outBack", 0.7f, 100 * (1 + 0.09f * (2.70158f * -0.3f + 1.70158f))},  // overshoots
      {"inQuad", 0.5f, 25},
  };
  for (const Case& c : cases) {
    std::string error;
    Skeleton s(ParseSkeletonData(OneBoneRig(c.ease), &error));
    ASSERT_TRUE(s.SetAnimation("swing", false));
    // A new Skeleton per case starts at time 0, so this single step lands exactly on the time
    // under test.
    s.Update(c.time);
    EXPECT_NEAR(s.bone(1).rotation, c.angle, 1e-3) << c.ease << " at " << c.time;
  }
  std::string error;
  Skeleton s(ParseSkeletonData(OneBoneRig("linear"), &error));
  s.SetAnimation("swing", false, 2);  // speed 2: half a second reaches the end
  // 0.25 s at speed 2 is 0.5 s of animation, halfway between the translate keys: x has moved by 2
  // of 4 and y by -1 of -2.
  s.Update(0.25f);
  // Translation adds to the setup pose (x 2), and the world follows the root transform.
  EXPECT_NEAR(s.bone(1).x, 2 + 2, 1e-5);
  EXPECT_NEAR(s.bone(1).y, -1, 1e-5);
  // The scale of -1 mirrors x before the shift by 10: the arm's origin at x 4 lands at 10 - 4 = 6.
  // The arm's own rotation does not move its origin.
  s.rootTransform = Affine2::TRS({10, 0}, 0, {-1, 1});  // facing left
  // World transforms are recomputed here without advancing time, so the pose stays at the halfway
  // point.
  s.UpdateWorldTransform();
  EXPECT_NEAR(s.bone(1).world.x, 10 - 4, 1e-5);
}

TEST(Skeleton, NonLoopingHoldsTheEndLoopingWraps) {
  std::string error;
  Skeleton s(ParseSkeletonData(OneBoneRig("linear"), &error));
  int completes = 0;
  std::vector<std::string> events;
  s.onComplete = [&](const std::string& name) {
    EXPECT_EQ(name, "swing");
    ++completes;
  };
  s.onEvent = [&](const std::string&, const std::string& e) { events.push_back(e); };

  s.SetAnimation("swing", false);
  // The steps run half a second past the end. Completion must still be reported once, not on each
  // later frame, and the animation time must stop at 1.
  for (int i = 0; i < 90; ++i) s.Update(1.0f / 60);  // 1.5 s
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(s.isComplete());
  EXPECT_FLOAT_EQ(s.animationTime(), 1);
  EXPECT_NEAR(s.bone(1).rotation, 100, 1e-4);
  // The "start" event sits at time 0, so the first step has to include its own starting moment or
  // that event would be lost.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "mid"}));

  completes = 0;
  events.clear();
  s.SetAnimation("swing", true);
  // 153 / 60 = 2.55 s crosses the end at 1 and at 2, giving two completions, and leaves 0.55 s in
  // the third pass. That pass has already gone by 0.5, hence a third "mid".
  for (int i = 0; i < 153; ++i) s.Update(1.0f / 60);  // 2.55 s
  EXPECT_EQ(completes, 2);
  EXPECT_FALSE(s.isComplete());
  EXPECT_NEAR(s.animationTime(), 0.55f, 1e-3);
  // The arm turns 100 degrees per second, so the 0.001 s allowed for summed rounding in the time
  // is worth 0.1 degree here.
  EXPECT_NEAR(s.bone(1).rotation, 55, 0.1);
  EXPECT_EQ(events, (std::vector<std::string>{"start", "mid", "start", "mid", "start", "mid"}));
  EXPECT_EQ(s.currentAnimation(), "swing");
  // The track time keeps growing across loops, while the animation time above wraps back into the
  // one-second range.
  EXPECT_NEAR(s.trackTime(), 2.55f, 1e-3);
}

TEST(Skeleton, CompletionCallbackMayStartTheNextAnimation) {
  auto data = Stickman();
  Skeleton s(data);
  s.onComplete = [&](const std::string& name) {
    // This runs from within Update, so the skeleton must cope with its animation being replaced
    // mid-step. Looping animations report completion too; without the name check each finished
    // pass of "idle" would restart it.
    if (name == "attack") s.SetAnimation("idle", true);
  };
  s.SetAnimation("attack", false);
  for (int i = 0; i < 40; ++i) s.Update(1.0f / 60);
  EXPECT_EQ(s.currentAnimation(), "idle");
  // 40 frames are about 0.67 s. A track time under 0.5 shows that the clock restarted with "idle"
  // instead of carrying on from "attack".
  EXPECT_LT(s.trackTime(), 0.5f);
  // An unknown name is refused and the running animation stays as it was.
  EXPECT_FALSE(s.SetAnimation("fly", true));
  EXPECT_EQ(s.currentAnimation(), "idle");
}

TEST(Skeleton, SkinSwapChangesOnlyTheNamedAttachments) {
  auto data = Stickman();
  Skeleton s(data);
  const int hand = s.FindSlot("hand");
  std::vector<const Attachment*> before;
  // Attachments are compared by address, which works because `data` stays alive for the whole test
  // and the skins belong to it.
  for (size_t i = 0; i < s.slotCount(); ++i) before.push_back(s.slot(static_cast<int>(i)).attachment);
  EXPECT_FALSE(before[hand]);  // the default skin holds no weapon

  // "base" comes after two weapon skins on purpose: the slot must be emptied when the new skin has
  // nothing for it, not left holding the axe.
  for (const char* skin : {"sword", "axe", "base", "hammer"}) {
    ASSERT_TRUE(s.SetSkin(skin));
    for (size_t i = 0; i < s.slotCount(); ++i) {
      if (static_cast<int>(i) == hand) continue;
      EXPECT_EQ(s.slot(static_cast<int>(i)).attachment, before[i]) << skin << " changed " << data->slots[i].name;
    }
    const Attachment* weapon = s.slot(hand).attachment;
    EXPECT_EQ(weapon, data->FindSkin(skin)->Find(hand, "weapon")) << skin;
    // For "base" both sides of the check above are null, so this one pins down which skins really
    // supply a weapon.
    EXPECT_EQ(weapon != nullptr, std::string(skin) != "base") << skin;
  }
  EXPECT_FALSE(s.SetSkin("cape"));
  EXPECT_EQ(s.skinName(), "hammer");
}

TEST(Skeleton, AttachmentKeysSwitchSlots) {
  auto data = Stickman();
  Skeleton s(data);
  const int head = s.FindSlot("head");
  s.SetAnimation("hit", false);
  // Two rules meet in this test. A key changes the slot when time passes it, and after a reset to
  // the setup pose the key in effect is applied again, even by a step of zero. Between keys a slot
  // set by hand is left alone.
  s.Update(0.1f);
  EXPECT_EQ(s.slot(head).attachmentName, "headHit");
  s.SetSlotsToSetupPose();
  EXPECT_EQ(s.slot(head).attachmentName, "head");
  s.Update(0);  // the key in effect applies again after a reset
  EXPECT_EQ(s.slot(head).attachmentName, "headHit");
  s.Update(0.3f);  // 0.4: past the key back to "head"
  EXPECT_EQ(s.slot(head).attachmentName, "head");
  // An empty name hides the slot, so its attachment becomes null.
  EXPECT_TRUE(s.SetAttachment("head", ""));
  s.Update(0.01f);  // no key crossed: a slot set by hand stays
  EXPECT_FALSE(s.slot(head).attachment);
}

TEST(Skeleton, DrawYieldsVisibleSlotsInOrderWithWorldTransforms) {
  auto data = Stickman();
  Skeleton s(data);
  // The default skin leaves the hand slot empty. With the sword on, each slot has something to
  // draw, which is why the draw count can equal the slot count.
  s.SetSkin("sword");
  // Turning 180 degrees about y flips x, so the flat transform has scale (-0.5, 0.5) and offset
  // (1, 2). The head's expected height is 2 + 0.5 * 3.16 = 3.58.
  s.rootTransform = Affine2::FromMat4(Mat4::TRS({1, 2, 0}, {0, 180, 0}, {0.5f, 0.5f, 1}));
  s.UpdateWorldTransform();
  std::vector<std::string> drawn;
  Vec2 headOrigin;
  s.Draw([&](const Affine2& world, const Attachment& a, const Color&) {
    drawn.push_back(a.name);
    if (a.name == "head") headOrigin = world.Translation();
  });
  EXPECT_EQ(drawn.front(), "upperArm");
  EXPECT_EQ(drawn.back(), "weapon");
  EXPECT_EQ(drawn.size(), data->slots.size());
  // Neck at 1.86 + 1.3 above the feet, halved and lifted by 2; mirrored about x = 1.
  EXPECT_NEAR(headOrigin.x, 1, 1e-4);
  EXPECT_NEAR(headOrigin.y, 2 + 0.5f * 3.16f, 1e-4);
  const Vec2 hand = s.bone(s.FindBone("hand")).world.Translation();
  EXPECT_LT(hand.x, 1);  // the front hand is in front, and front is -x when facing left
}

TEST(Skeleton, SwappingRigDataKeepsSkinAndAnimation) {
  auto data = Stickman();
  // The smaller rig repeats only the names in use, "sword" and "run". Skin and animation can
  // therefore be found again by name, although bone indices and pointers from the first rig no
  // longer apply.
  json j = json::parse(R"({"bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 3}],
    "skins": {"sword": {}}, "animations": {"run": {"duration": 2}}})");
  std::string error;
  auto other = ParseSkeletonData(j, &error);
  ASSERT_TRUE(other) << error;
  Skeleton s(data);
  s.SetSkin("sword");
  s.SetAnimation("run", true, 1.5f);
  // Track time counts animation seconds: 0.3 s at speed 1.5 gives 0.45, which must survive the
  // swap.
  s.Update(0.3f);
  s.SetData(other);
  EXPECT_EQ(s.boneCount(), 2u);
  EXPECT_EQ(s.skinName(), "sword");
  EXPECT_EQ(s.currentAnimation(), "run");
  EXPECT_NEAR(s.trackTime(), 0.45f, 1e-5);
  // Going back to the larger rig checks that per-bone state grows again as well as shrinks.
  s.SetData(data);
  EXPECT_EQ(s.boneCount(), data->bones.size());
}

// Palette colours are swapped on the parsed rig; written-out colours and other entries stay.
TEST(SkeletonData, RecoloredSwapsOnlyTheNamedPaletteEntries) {
  std::string error;
  // Slot "b" writes #FF0000 directly, the same value that "skin" has in the palette. A swap that
  // compared colour values instead of names would wrongly change that fill.
  auto base = ParseSkeletonData(json::parse(R"({
    "palette": { "skin": "#FF0000", "line": "#00FF00" },
    "bones": [ { "name": "root" } ],
    "slots": [ { "name": "a", "bone": "root", "attachment": "a", "color": "skin" },
               { "name": "b", "bone": "root", "attachment": "b", "color": "#102030" } ],
    "skins": { "default": { "a": { "a": [ { "type": "circle", "radius": 1, "fill": "skin", "outline": "line" } ] },
                            "b": { "b": [ { "type": "circle", "radius": 1, "fill": "#FF0000", "outline": "skin" } ] } },
               "other": { "a": { "a": [ { "type": "circle", "radius": 2, "fill": "line" } ] } } },
    "animations": { "wave": { "duration": 1 } }
  })"),
                                &error);
  ASSERT_TRUE(base) << error;
  const Color blue = Color::Hex(0x0000FF), red = Color::Hex(0xFF0000), green = Color::Hex(0x00FF00);
  // "missing" is not in the palette, and naming it must neither fail nor change a colour.
  auto out = Recolored(*base, {{"skin", blue}, {"missing", Color::White()}});
  // Each attachment in this rig has the same name as its slot, so one string serves for both
  // lookups. The primitive is returned by value.
  auto prim = [](const SkeletonData& d, const char* skin, const char* slot) {
    return d.FindSkin(skin)->Find(d.FindSlot(slot), slot)->primitives[0];
  };
  struct Case {
    const char* what;
    Color got, want;
  };
  const Case cases[] = {
      {"named slot colour", out->slots[0].color, blue},
      {"written slot colour", out->slots[1].color, Color::Hex(0x102030)},
      {"named fill", prim(*out, "default", "a").fill, blue},
      {"other entry", prim(*out, "default", "a").outline, green},
      {"written fill equal to the old colour", prim(*out, "default", "b").fill, red},
      {"named outline", prim(*out, "default", "b").outline, blue},
      {"second skin", prim(*out, "other", "a").fill, green},
      {"base untouched", prim(*base, "default", "a").fill, red},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.got.r, c.want.r) << c.what;
    EXPECT_FLOAT_EQ(c.got.g, c.want.g) << c.what;
    EXPECT_FLOAT_EQ(c.got.b, c.want.b) << c.what;
  }
  // Animations carry no colour: every recolouring shares the base's one copy.
  ASSERT_NE(base->FindAnimation("wave"), nullptr);
  // The null check above is needed because two failed lookups would also compare equal.
  EXPECT_EQ(out->FindAnimation("wave"), base->FindAnimation("wave"));
}

// Threads asking for one file share a single parse; a file that fails is read again next time.
TEST(SkeletonData, LoadsShareOneParseAndRetryFailures) {
  const std::string dir = ::testing::TempDir() + "rig_cache_test";
  std::filesystem::create_directories(dir);
  const std::string good = dir + "/good.json", bad = dir + "/bad.json";
  std::filesystem::copy_file(std::string(TB_SOURCE_DIR) + "/assets/rigs/stickman.json", good,
                             std::filesystem::copy_options::overwrite_existing);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // preload reads it.
  std::ofstream(bad) << "{ not json";
  // Earlier tests may have filled the cache in this process, so this one starts from an empty
  // cache.
  ClearSkeletonDataCache();
  PreloadSkeletonData({good, bad});
  std::vector<std::shared_ptr<const SkeletonData>> got(8);
  std::vector<std::thread> threads;
  // The "/./" spells the same file differently from the preloaded path, so the cache has to
  // recognise both as one. Each thread writes its own element of a vector that is already full
  // size, so no lock is needed, and `i` is captured by value because the loop goes on changing it.
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = LoadSkeletonData(dir + "/./good.json", nullptr); });
  for (std::thread& t : threads) t.join();
  for (const auto& g : got) {
    ASSERT_TRUE(g);
    EXPECT_EQ(g.get(), got[0].get());
  }
  std::string error;
  // The preload has already met this broken file. The caller must still get the full error text,
  // not just a null result.
  EXPECT_FALSE(LoadSkeletonData(bad, &error));
  EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
  // The file is repaired without clearing the cache, so the next load succeeds only if the earlier
  // failure was not remembered.
  std::filesystem::copy_file(good, bad, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(LoadSkeletonData(bad, &error)) << error;
  ClearSkeletonDataCache();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tb
