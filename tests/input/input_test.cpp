/*
 * Feeds Input from three directions (raw SDL events, InputEvents queued by hand, and JSON scripts
 * parsed by ScriptedInput) and checks the mouse, touch and wheel state that comes out frame by
 * frame. Nothing shows up until Frame() advances the clock and lets Input take in what has
 * arrived, so each check follows a Frame() call. Input, Time and Screen are static state shared by
 * the tests, which is why the fixture resets them on both sides of a test. The 1080 x 2400 screen
 * set there is behind the pixel values expected below.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInput.h"

namespace tb {
namespace {

using nlohmann::json;

class InputTest : public ::testing::Test {
protected:
  void SetUp() override {
    Input::Reset();
    Time::Reset();
    // Scripts use canvas coordinates by default, with the origin in the screen centre and y up, so
    // on this screen canvas (x, y) is pixel (x + 540, y + 1200).
    Screen::SetSize(1080, 2400);
  }
  void TearDown() override {
    Input::Reset();
    Time::Reset();
    Screen::Reset();
  }
  // One simulated frame of a sixtieth of a second. This fixed step turns script seconds into frame
  // counts: 0.1 s is 6 frames and 0.5 s is 30.
  static void Frame() {
    Time::BeginFrame(1.0f / 60.0f);
    Input::BeginFrame();
  }
  static std::shared_ptr<ScriptedInput> Script(const char *text) {
    std::string error;
    auto s = ScriptedInput::FromJson(json::parse(text), "steps.json", error);
    // gtest's ASSERT macros only work in functions returning void, so a script that does not parse
    // is reported with EXPECT and the pointer is returned as it is.
    EXPECT_TRUE(s) << error;
    return s;
  }
  struct Snapshot {
    bool down, held, up;
    Vec2 pos;
    std::vector<Vec2> observed;
    // Compares the observed presses as well as the button state and position, so one EXPECT_EQ
    // covers everything the two input paths could differ in.
    bool operator==(const Snapshot &) const = default;
  };
  static Snapshot Take(const std::vector<Vec2> &observed) {
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0),
            Input::GetMouseButtonUp(0), Input::mousePosition(), observed};
  }
};

TEST_F(InputTest, SdlClickAndScriptedPressGiveTheSameState) {
  std::vector<Vec2> observed;
  auto observe = [&](int button, Vec2 p) {
    EXPECT_EQ(button, 0);
    observed.push_back(p);
  };

  Input::SetPressObserver(observe);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  // Input counts y from the bottom, so 400 from the top of a 2400-high screen becomes 2000, the
  // value the script below gives directly in screen space.
  e.button.y = 400; // SDL counts from the top
  Input::FeedSdlEvent(e);
  Frame();
  const Snapshot fromSdl = Take(observed);

  Input::Reset();
  observed.clear();
  // Start the second half from the same setup: state reset, list emptied and the observer
  // installed again before the script plays.
  Input::SetPressObserver(observe);
  Input::AddSource(Script(R"([{"press": [100, 2000], "space": "screen"}])"));
  Frame();
  const Snapshot fromScript = Take(observed);

  EXPECT_EQ(fromSdl, fromScript);
  EXPECT_TRUE(fromSdl.down && fromSdl.held && !fromSdl.up);
  EXPECT_EQ(fromSdl.pos, Vec2(100, 2000));
  EXPECT_EQ(fromSdl.observed.size(), 1u);
}

// A button may go down or up once in a frame, not both, or game code polling once per frame would
// miss a click. The release therefore stays queued for the second frame, and the move behind it
// for the third, so the position reads (10, 10), (12, 10) and then (50, 50).
TEST_F(InputTest, PressAndReleaseInOneFrameAreSeenInTwo) {
  Input::Enqueue(InputEvent::Press({10, 10}));
  Input::Enqueue(InputEvent::Release({12, 10}));
  Input::Enqueue(InputEvent::Move({50, 50})); // stays behind the release
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(10, 10));
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(12, 10));
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(50, 50));
  EXPECT_EQ(Input::pendingCount(), 0u);
}

TEST_F(InputTest, FingersScaleToPixelsAndWalkThroughTheirPhases) {
  auto finger = [](Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 77;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Input::FeedSdlEvent(e);
  };
  // SDL gives finger positions as fractions of the window with y down: 0.5 x 1080 = 540 and (1 -
  // 0.25) x 2400 = 1800. SDL's finger id 77 comes out as the small id 0.
  finger(SDL_FINGERDOWN, 0.5f, 0.25f);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(540, 1800));

  Frame();
  // No event came for the finger this frame, yet the touch stays listed until it is lifted.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  finger(SDL_FINGERMOTION, 0.6f, 0.25f);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The finger went from 0.5 to 0.6 of the width, and 0.1 x 1080 = 108 pixels. The tolerance
  // absorbs float rounding.
  EXPECT_NEAR(Input::GetTouch(0).deltaPosition.x, 108, 1e-3);

  // Lifted in the frame it came down again: the release waits a frame.
  finger(SDL_FINGERUP, 0.6f, 0.25f);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  finger(SDL_FINGERDOWN, 0.1f, 0.1f);
  finger(SDL_FINGERUP, 0.1f, 0.1f);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  // An ended touch is listed for the one frame in which it reports Ended, then dropped.
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, WheelSumsWithinAFrame) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // Only preciseY is set and the integer wheel fields stay zero, so the sum of 2 below has to come
  // from the precise value.
  e.wheel.preciseY = 1;
  Input::FeedSdlEvent(e);
  Input::FeedSdlEvent(e);
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, 2));
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, 0));
}

TEST_F(InputTest, ScriptTimesTapsSpacesAndEnd) {
  auto script = Script(R"([
    {"at": 0.1, "tap": [0, 0]},
    {"wait": 0.1, "press": [1, 2], "space": "world"},
    {"release": [-540, 1200]}
  ])");
  // Stands in for a camera: world (1, 2) becomes pixel (100, 200).
  script->SetWorldToScreen([](Vec2 w) { return Vec2{w.x * 100, w.y * 100}; });
  int ended = 0;
  script->SetOnFinished([&] { ++ended; });
  Input::AddSource(script);

  std::vector<int> downFrames, upFrames;
  std::vector<Vec2> downAt, upAt;
  // Thirty frames run well past the last release on frame 13, so a repeated finish callback or a
  // stray press would be noticed.
  for (int f = 0; f < 30; ++f) {
    Frame();
    if (Input::GetMouseButtonDown(0))
      downFrames.push_back(f), downAt.push_back(Input::mousePosition());
    if (Input::GetMouseButtonUp(0))
      upFrames.push_back(f), upAt.push_back(Input::mousePosition());
  }
  // First pump is t = 0; 0.1 s is the sixth frame.
  EXPECT_EQ(downFrames, (std::vector<int>{6, 12}));
  // A tap presses and releases at the same script time, and the release slips to the next frame.
  // The wait of the second step counts from the tap's press on frame 6, so its press comes on
  // frame 12 and not 13.
  EXPECT_EQ(upFrames, (std::vector<int>{7, 13}));
  EXPECT_EQ(downAt[0], Vec2(540, 1200)); // canvas centre
  EXPECT_EQ(downAt[1], Vec2(100, 200));  // through the camera conversion
  // The space given to one step does not carry over to the next: this release names none and is
  // read as canvas, (-540 + 540, 1200 + 1200).
  EXPECT_EQ(upAt[1], Vec2(0, 2400));     // canvas top-left
  EXPECT_TRUE(script->finished());
  EXPECT_EQ(ended, 1);
}

TEST_F(InputTest, ScriptErrorsNameFilePointerAndReason) {
  struct Case {
    const char *text;
    const char *error;
  };
  // Each message is the file name, a JSON pointer to the offending step or field, and the reason.
  // A fault of the whole step points at /0, a fault of one field at /0/field.
  const Case cases[] = {
      {R"({"tap": [1, 2]})", "s.json: /: expected a list of steps"},
      {R"([7])", "s.json: /0: expected an object"},
      {R"([{"tap": [1]}])", "s.json: /0/tap: expected [x, y] with two numbers"},
      {R"([{"tap": [1, "a"]}])",
       "s.json: /0/tap: expected [x, y] with two numbers"},
      {R"([{"wait": -1, "tap": [1, 2]}])",
       "s.json: /0/wait: must not be negative"},
      {R"([{"at": "soon", "tap": [1, 2]}])",
       "s.json: /0/at: expected a number of seconds"},
      {R"([{"at": 1, "wait": 1, "tap": [1, 2]}])",
       "s.json: /0: give either \"at\" or \"wait\", not both"},
      {R"([{}])", "s.json: /0: expected an action (\"tap\", \"press\", "
                  "\"move\", \"release\", \"swipe\", \"drag\", "
                  "\"wait_scene\") or a wait"},
      {R"([{"tap": ""}])", "s.json: /0/tap: expected a node name"},
      {R"([{"tap": "Panel/"}])", "s.json: /0/tap: expected a node name"},
      {R"([{"wait_scene": 3}])", "s.json: /0/wait_scene: expected a scene name"},
      {R"([{"swipe": [0, 0, 1]}])",
       "s.json: /0/swipe: expected [x0, y0, x1, y1] with four numbers"},
      {R"([{"drag": [0, 0, 1, 1], "seconds": 0}])",
       "s.json: /0/seconds: expected seconds above 0"},
      {R"([{"tap": [0, 0], "seconds": 1}])",
       "s.json: /0/seconds: only a swipe or a drag takes seconds"},
      {R"([{"tap": [1, 2], "move": [1, 2]}])",
       "s.json: /0: expected at most one of \"tap\", \"press\", \"move\", "
       "\"release\""},
      {R"([{"tap": [1, 2], "space": "pixels"}])",
       "s.json: /0/space: expected \"canvas\", \"world\" or \"screen\""},
      {R"([{"tap": [1, 2], "tpa": 1}])", "s.json: /0/tpa: unknown field"},
      {R"([{"at": 2, "tap": [1, 2]}, {"at": 1, "tap": [1, 2]}])",
       "s.json: /1/at: goes back in time"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_FALSE(ScriptedInput::FromJson(json::parse(c.text), "s.json", error))
        << c.text;
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test
    // and a message may carry further text after the expected part.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
  std::string error;
  EXPECT_FALSE(ScriptedInput::Load("/nonexistent/steps.json", error));
  EXPECT_EQ(error, "/nonexistent/steps.json: /: cannot be read");
}

TEST_F(InputTest, NamedTapsWaitForTheirNodeAndScenesHoldTheScript) {
  auto script = Script(R"([
    {"wait_scene": "Home"},
    {"tap": "ButtonStart"},
    {"wait": 0.5, "tap": [0, 0]}
  ])");
  std::string scene = "Loading";
  ScriptNodeQuery answer; // none until the button shows
  std::vector<std::string> asked;
  script->SetSceneName([&] { return scene; });
  // The finder captures answer by reference, so changing that variable in the loop below changes
  // what the script is told from then on.
  script->SetNodeFinder([&](const std::string &name) {
    asked.push_back(name);
    return answer;
  });
  std::string failure;
  script->SetOnFailed([&](const std::string &why) { failure = why; });
  Input::AddSource(script);
  std::vector<int> downs;
  std::vector<Vec2> at;
  for (int f = 0; f < 200; ++f) {
    // The scene wait ends on frame 60 and the button appears on frame 90. In the 30 frames
    // between, the script has to keep asking for the node, hence the lower bound of 30 on asked.
    if (f == 60)
      scene = "Home";
    if (f == 90)
      answer = {ScriptNodeQuery::Result::Found, {300, 400}, {}};
    Frame();
    if (Input::GetMouseButtonDown(0))
      downs.push_back(f), at.push_back(Input::mousePosition());
  }
  EXPECT_TRUE(failure.empty()) << failure;
  ASSERT_EQ(at.size(), 2u);
  EXPECT_TRUE(asked.size() >= 30 && asked.front() == "ButtonStart");
  EXPECT_EQ(downs[0], 90);
  EXPECT_EQ(at[0], Vec2(300, 400));
  // The next step keeps its half second from the moment the tap was done.
  EXPECT_EQ(downs[1], 90 + 30);
  EXPECT_TRUE(script->finished());
}

TEST_F(InputTest, ANamedTapWithNoNodeOrSeveralFailsTheScript) {
  struct Case {
    ScriptNodeQuery answer;
    int frames;
    const char *reason;
  };
  // A missing node is waited for up to 30 s, and 31 x 60 frames go one second beyond that. An
  // ambiguous name cannot improve by waiting, so two frames are enough for it to fail.
  const Case cases[] = {
      {{ScriptNodeQuery::Result::None, {}, {}}, 31 * 60,
       "steps.json: /0: no visible, interactable node \"Close\" within 30 s"},
      {{ScriptNodeQuery::Result::Several, {}, "A/Close, B/Close"}, 2,
       "steps.json: /0: more than one node matches \"Close\": A/Close, "
       "B/Close"},
  };
  for (const Case &c : cases) {
    Input::Reset();
    // The second step needs no node, so it would show up as a press if the script carried on after
    // the failure.
    auto script = Script(R"([{"tap": "Close"}, {"tap": [0, 0]}])");
    script->SetNodeFinder([&](const std::string &) { return c.answer; });
    std::string failure;
    script->SetOnFailed([&](const std::string &why) { failure = why; });
    Input::AddSource(script);
    bool pressed = false;
    for (int f = 0; f < c.frames; ++f) {
      Frame();
      pressed = pressed || Input::GetMouseButtonDown(0);
    }
    EXPECT_EQ(failure, c.reason);
    EXPECT_TRUE(script->failed());
    EXPECT_FALSE(pressed); // nothing after a failed step is played
  }
}

TEST_F(InputTest, SwipesAndDragsMoveTheFingerOverTheirFrames) {
  struct Case {
    const char *text;
    int releaseFrame; // the press is on frame 0
    bool restsAtTheEnd;
  };
  const Case cases[] = {
      {R"([{"swipe": [-500, 0, 500, 0], "seconds": 0.25}])", 15, false},
      {R"([{"drag": [-500, 0, 500, 0]}])", 30 + 2, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Input::Reset();
    Input::AddSource(Script(c.text));
    std::vector<float> xs;
    // -1 stands for never seen. A later press or release would overwrite the frame number, so the
    // checks below also rule out a second one.
    int down = -1, up = -1;
    for (int f = 0; f < 60; ++f) {
      Frame();
      if (Input::GetMouseButtonDown(0))
        down = f;
      if (Input::GetMouseButtonUp(0))
        up = f;
      // The release frame is included because the button no longer counts as held then, and the
      // last sample has to be the point where the finger lifts.
      if (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0))
        xs.push_back(Input::mousePosition().x);
    }
    EXPECT_EQ(down, 0);
    // 0.25 s is 15 frames for the swipe. The drag gives no seconds and takes 30 frames, plus 2 at
    // rest before it lifts.
    EXPECT_EQ(up, c.releaseFrame);
    // Stops before front(), back() and the index size() - 2 below are used on a list too short for
    // them.
    ASSERT_GE(xs.size(), 4u);
    EXPECT_FLOAT_EQ(xs.front(), 40); // canvas -500 on a 1080-wide screen
    EXPECT_FLOAT_EQ(xs.back(), 1040);
    for (size_t i = 1; i < xs.size(); ++i)
      EXPECT_GE(xs[i], xs[i - 1]); // steadily to the right
    // A drag's finger stands still before it lifts; a swipe lifts while moving.
    EXPECT_EQ(xs[xs.size() - 2] == xs.back(), c.restsAtTheEnd);
  }
}

} // namespace
} // namespace tb
