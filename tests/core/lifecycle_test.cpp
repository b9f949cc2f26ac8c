/*
 * Drives the engine by hand, one Engine::Frame at a time, and checks when nodes, components,
 * timers and scenes change state. Probe components append each callback to a shared log, and most
 * order checks compare that log with an exact list. The fixture resets the engine, clears the log
 * and loads an empty scene before each test, so no state carries over. Small component types cover
 * single cases: reference remapping, pausing, callbacks found through inheritance, and singletons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Singleton.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace tb {
namespace {

// Shared by all the logging components, so entries from different nodes interleave in true call
// order. SetUp clears it, and some tests clear it again to drop their preparation steps.
std::vector<std::string> gLog;

// Logs each callback as "tag:Name". The tag is read at call time, so changing it affects only
// later entries.
class Probe : public Component {
  TB_COMPONENT(Probe)
 public:
  std::string tag = "p";
  void Awake() override { gLog.push_back(tag + ":Awake"); }
  void OnEnable() override { gLog.push_back(tag + ":OnEnable"); }
  void Start() override { gLog.push_back(tag + ":Start"); }
  void Update() override { gLog.push_back(tag + ":Update"); }
  void LateUpdate() override { gLog.push_back(tag + ":LateUpdate"); }
  void OnDisable() override { gLog.push_back(tag + ":OnDisable"); }
  void OnDestroy() override { gLog.push_back(tag + ":OnDestroy"); }
  void OnApplicationPause(bool p) override { gLog.push_back(tag + (p ? ":Pause" : ":Resume")); }
  void OnApplicationQuit() override { gLog.push_back(tag + ":Quit"); }
};

// Remaps inner but deliberately not outer, so a copy shows both outcomes: a reference moved to the
// cloned node and one left on the original target.
class Linker : public Component {
  TB_COMPONENT(Linker)
 public:
  Ref<Node> inner;
  Ref<Node> outer;
  void RemapRefs(const CloneMap& m) override { m.Remap(inner); }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, since the scene registered and loaded below must belong to the fresh
    // engine.
    Engine::Reset();
    gLog.clear();
    SceneManager::Register("Empty", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
  }
  void TearDown() override { Engine::Reset(); }
  static constexpr float kDt = 1.0f / 60.0f;
};

TEST_F(CoreTest, LifecycleOrderAndStartBeforeFirstUpdate) {
  Node* n = CreateNode("a");
  n->AddComponent<Probe>();
  // No frame has run yet: adding to an active node calls Awake and OnEnable before AddComponent
  // returns, while Start waits for the frame.
  EXPECT_EQ(gLog, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
  Engine::Frame(kDt);
  Engine::Frame(kDt);
  Engine::Pause(true);
  Engine::Pause(false);
  Engine::Quit();
  Destroy(n);
  EXPECT_EQ(gLog.back(), "p:Quit");  // destroy waits for the end of the frame
  Engine::Frame(kDt);
  // Start appears once, ahead of the first Update only. The frame after Destroy still runs Update
  // and LateUpdate before OnDisable and OnDestroy.
  EXPECT_EQ(gLog, (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:LateUpdate", "p:Update",
                                            "p:LateUpdate", "p:Pause", "p:Resume", "p:Quit", "p:Update", "p:LateUpdate",
                                            "p:OnDisable", "p:OnDestroy"}));
}

class Ticker : public Component {
  TB_COMPONENT(Ticker)
 public:
  int updates = 0;
  bool waited = false;
  void Update() override { ++updates; }
  Routine WaitOneSecond() {
    co_await WaitSeconds{1};
    waited = true;
  }
};

TEST_F(CoreTest, WhilePausedNoGameTimePassesAndResumingGoesOnFromThere) {
  tween::Install();
  auto* t = CreateNode("t")->AddComponent<Ticker>();
  StartRoutine(t, t->WaitOneSecond());
  // Both calls are due after one second. The one with the extra true runs on real time, yet it too
  // must stand still while the engine is paused.
  bool realTimeCall = false, gameTimeCall = false;
  tween::DelayedCall(
      1, [&] { realTimeCall = true; }, true);
  tween::DelayedCall(1, [&] { gameTimeCall = true; });
  for (int i = 0; i < 30; ++i) Engine::Frame(kDt);  // half a second
  const int updates = t->updates;
  const double time = Time::time();
  Engine::Pause(true);
  for (int i = 0; i < 5 * 60; ++i) Engine::Frame(kDt);  // five seconds in the background
  EXPECT_EQ(t->updates, updates);
  EXPECT_DOUBLE_EQ(Time::time(), time);
  EXPECT_FALSE(t->waited);
  EXPECT_FALSE(realTimeCall);
  EXPECT_FALSE(gameTimeCall);
  Engine::Pause(false);
  // 30 + 27 = 57 frames, or 0.95 s of unpaused time, so the one-second wait is not over yet.
  for (int i = 0; i < 27; ++i) Engine::Frame(kDt);
  EXPECT_FALSE(t->waited) << "the wait must resume where it stood, not count the pause";
  EXPECT_FALSE(realTimeCall);
  // Now 63 frames, or 1.05 s. Checking three frames either side of the 60th leaves room for
  // rounding in the summed steps.
  for (int i = 0; i < 6; ++i) Engine::Frame(kDt);
  EXPECT_TRUE(t->waited);
  EXPECT_TRUE(realTimeCall);
  EXPECT_TRUE(gameTimeCall);
  tween::Clear();
}

TEST_F(CoreTest, DeferredDestroyAndRefReadsEmpty) {
  Node* parent = CreateNode("parent");
  Node* child = CreateNode("child", parent);
  auto* probe = child->AddComponent<Probe>();
  Ref<Node> refChild(child);
  Ref<Probe> refProbe(probe);
  // Only the parent is destroyed; the child and its component must go with it, which the two
  // references show after the frame.
  Destroy(parent);
  EXPECT_TRUE(refChild);  // still usable this frame
  EXPECT_TRUE(parent->isDestroying());
  Engine::Frame(kDt);
  EXPECT_FALSE(refChild);
  EXPECT_FALSE(refProbe);
  EXPECT_EQ(SceneManager::active()->rootCount(), 0u);
}

TEST_F(CoreTest, InactiveNodesWaitForAwakeAndSkipUpdate) {
  Node* n = CreateNode("a");
  n->SetActive(false);
  n->AddComponent<Probe>();
  Engine::Frame(kDt);
  // Awake is held back too, not just Update, because the node was inactive when the component was
  // added.
  EXPECT_TRUE(gLog.empty());
  n->SetActive(true);
  Engine::Frame(kDt);
  n->SetActive(false);
  EXPECT_EQ(gLog,
            (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:LateUpdate", "p:OnDisable"}));
}

// Spawner adds a component in the middle of the Update pass. The new one gets Awake and OnEnable
// at once but joins neither that pass nor the same frame's LateUpdate.
TEST_F(CoreTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      node()->AddComponent<Probe>()->tag = "late";
    }
  };
  CreateNode("s")->AddComponent<Spawner>();
  Engine::Frame(kDt);
  // Awake and OnEnable ran inside AddComponent, so they were logged under the default tag "p"
  // before "late" was assigned.
  EXPECT_EQ(gLog, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));  // tag is set after AddComponent
  Engine::Frame(kDt);
  EXPECT_EQ(gLog[2], "late:Start");
  EXPECT_EQ(gLog[3], "late:Update");
}

TEST_F(CoreTest, TransformTreeAndReparenting) {
  Node* p = CreateNode("p");
  p->SetPosition({10, 0, 0});
  p->SetLocalScale({2, 2, 1});
  Node* c = CreateNode("c", p);
  c->SetLocalPosition({1, 1, 0});
  // Parent scale applies to the local offset before the parent position: 10 + 2 * 1 = 12 for x and
  // 0 + 2 * 1 = 2 for y.
  EXPECT_NEAR(c->position().x, 12, 1e-5);
  EXPECT_NEAR(c->position().y, 2, 1e-5);

  p->SetLocalEulerAngles({0, 180, 0});  // facing left mirrors children
  // The half turn negates the scaled x offset: 10 - 2 = 8.
  EXPECT_NEAR(c->position().x, 8, 1e-4);

  Node* q = CreateNode("q");
  q->SetPosition({-5, 3, 0});
  const Vec3 before = c->position();
  // With true the world pose is kept and the local one recomputed: q sits at x = -5 with no scale,
  // so local x becomes 8 + 5 = 13 and the node takes over the scale of 2.
  c->SetParent(q, true);
  EXPECT_NEAR(c->position().x, before.x, 1e-4);
  EXPECT_NEAR(c->position().y, before.y, 1e-4);
  EXPECT_NEAR(c->lossyScale().x, 2, 1e-4);
  EXPECT_NEAR(c->localPosition().x, 13, 1e-4);
  c->SetParent(p, false);  // local pose kept, world pose moves
  EXPECT_NEAR(c->localPosition().x, 13, 1e-4);
  // Back under p, the local x of 13 is doubled and mirrored, giving 10 - 26 = -16.
  EXPECT_NEAR(c->position().x, 10 - 2 * 13, 1e-3);
}

TEST_F(CoreTest, SiblingOrderMoveToFront) {
  Node* p = CreateNode("p");
  Node* a = CreateNode("a", p);
  Node* b = CreateNode("b", p);
  CreateNode("c", p);
  // The order a, b, c becomes b, c, a, so a moves to index 2 and b drops to 0.
  a->SetAsLastSibling();
  EXPECT_EQ(a->GetSiblingIndex(), 2);
  EXPECT_EQ(b->GetSiblingIndex(), 0);
  EXPECT_EQ(p->Find("a"), a);
}

TEST_F(CoreTest, InstantiateCopiesTreeAndRemapsInnerRefs) {
  Node* templ = CreateNode("templ");
  // Deactivated before Probe is added below, so the template never wakes and every log entry must
  // come from the copy.
  templ->SetActive(false);
  Node* inner = CreateNode("inner", templ);
  inner->AddComponent<Probe>()->tag = "copy";
  Node* outside = CreateNode("outside");
  auto* link = templ->AddComponent<Linker>();
  link->inner = inner;
  link->outer = outside;
  gLog.clear();

  Node* parent = CreateNode("parent");
  Node* copyRoot = Instantiate(*templ, parent);
  EXPECT_TRUE(gLog.empty());  // the template is inactive, so is its copy
  copyRoot->SetActive(true);
  auto* copyLink = copyRoot->GetComponent<Linker>();
  ASSERT_NE(copyLink, nullptr);
  // The remap leads to the copy's own child, while outer still points at the node outside the
  // cloned tree.
  EXPECT_EQ(copyLink->inner.get(), copyRoot->Find("inner"));
  EXPECT_NE(copyLink->inner.get(), inner);
  EXPECT_EQ(copyLink->outer.get(), outside);
  EXPECT_EQ(gLog, (std::vector<std::string>{"copy:Awake", "copy:OnEnable"}));
  EXPECT_EQ(copyRoot->parent(), parent);

  // Instantiating a component clones its whole node and returns the matching component on the
  // clone.
  Linker* typed = Instantiate(*link, nullptr);
  EXPECT_EQ(typed->node()->name, "templ");
}

// The frame loop only visits components whose type has the callback; every way of
// getting one must still be reached, in creation order.
class UpdateOnly : public Component {
  TB_COMPONENT(UpdateOnly)
 public:
  void Update() override { gLog.push_back("u:Update"); }
};
class LateOnly : public Component {
  TB_COMPONENT(LateOnly)
 public:
  void LateUpdate() override { gLog.push_back("l:LateUpdate"); }
};
class InheritsProbe : public Probe {  // its callbacks come from Probe
  TB_COMPONENT(InheritsProbe)
};
// Its override can't be named from outside the class, so it checks that finding the callback does
// not depend on access.
class HiddenUpdate : public Component {
  TB_COMPONENT(HiddenUpdate)
  void Update() override { gLog.push_back("h:Update"); }  // not public
};

TEST_F(CoreTest, FrameCallbacksReachEveryTypeThatHasThemInCreationOrder) {
  Node* n = CreateNode("n");
  n->AddComponent<UpdateOnly>();
  n->AddComponent<LateOnly>();
  n->AddComponent<InheritsProbe>()->tag = "i";
  n->AddComponent<HiddenUpdate>();
  Node* templ = CreateNode("templ");
  // The template's Probe also has tag "c" but stays inactive, so each "c" entry comes from the
  // copy alone.
  templ->SetActive(false);
  templ->AddComponent<Probe>()->tag = "c";
  Node* copy = Instantiate(*templ, nullptr);
  copy->SetActive(true);
  Node* kept = CreateNode("kept");
  kept->AddComponent<Probe>()->tag = "k";
  Engine::Frame(kDt);
  SceneManager::DontDestroyOnLoad(kept);  // after its Start, into the other scene
  gLog.clear();
  Engine::Frame(kDt);
  // The kept scene runs first.
  EXPECT_EQ(gLog, (std::vector<std::string>{"k:Update", "u:Update", "i:Update", "h:Update", "c:Update", "k:LateUpdate",
                                            "l:LateUpdate", "i:LateUpdate", "c:LateUpdate"}));
}

// Adds nothing of its own, so the test sees only how SingletonBehaviour maintains instance.
class Manager : public SingletonBehaviour<Manager> {
  TB_COMPONENT(Manager)
};

TEST_F(CoreTest, SingletonAndDontDestroyOnLoad) {
  Node* n = CreateNode("mgr");
  auto* m = n->AddComponent<Manager>();
  EXPECT_EQ(Manager::instance, m);
  EXPECT_TRUE(Manager::Exists());
  Node* kept = CreateNode("kept");
  auto* keptMgr = kept->AddComponent<Manager>();  // no duplicate check: last one wins
  keptMgr->isDontDestroy = true;
  SceneManager::DontDestroyOnLoad(kept);
  EXPECT_EQ(Manager::instance, keptMgr);

  Ref<Node> refN(n), refKept(kept);
  // The load is only requested here; the next frame carries it out, destroying n with the old
  // scene while the kept node survives.
  SceneManager::LoadScene("Empty");
  Engine::Frame(kDt);
  EXPECT_FALSE(refN);
  EXPECT_TRUE(refKept);
  EXPECT_TRUE(Manager::Exists());
  Destroy(kept);
  Engine::Frame(kDt);
  // Destroying the current instance must clear the singleton, leaving no pointer to a dead
  // component.
  EXPECT_FALSE(Manager::Exists());
}

}  // namespace
}  // namespace tb
