/*
 * Owns a screen's node tree and takes its components through start, update and destruction.
 * Components also sit in flat lists beside the tree; passes walk these by index, and removal
 * writes null into the slot instead of erasing, so indexes hold while handlers add or drop
 * components. Destroy requests wait in two queues until FlushDestroyed, which also squeezes out
 * the nulls. SceneManager keeps the factories, the current and persistent scenes and one pending
 * name in a single static state; LoadScene records the name and ApplyPendingLoad later swaps the
 * scenes.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <map>

#include "engine/core/RoutineHooks.h"

namespace tb {

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Each root is torn down while roots_ still owns it, so its handlers run on a live node; popping
// then frees it. Services are popped from the back, so the last one made is destroyed first.
Scene::~Scene() {
  tearingDown_ = true;
  // Roots go last-first so later objects never outlive what they were built on.
  while (!roots_.empty()) {
    Node* n = roots_.back().get();
    TearDown(n);
    roots_.pop_back();
  }
  // Services (physics world ...) go after the nodes that used them.
  services_.clear();
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();
}

// A child copies its parent's activeInHierarchy_, so a node made under an inactive parent starts
// inactive.
Node* Scene::CreateNode(std::string name, Node* parent) {
  auto n = std::make_unique<Node>(std::move(name));
  Node* raw = n.get();
  raw->scene_ = this;
  if (parent) {
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(n));
  } else {
    roots_.push_back(std::move(n));
  }
  return raw;
}

// Roots and children are pushed in reverse so that the first one is popped first: roots A
// (children A1, A2) and B are visited as A, A1, A2, B. Inactive nodes are matched too.
Node* Scene::FindNode(std::string_view name) const {
  std::vector<const Node*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->name == name) return const_cast<Node*>(n);
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

void Scene::AddRoot(std::unique_ptr<Node> n) {
  n->parent_ = nullptr;
  roots_.push_back(std::move(n));
}

std::unique_ptr<Node> Scene::TakeRoot(Node* n) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == n; });
  if (it == roots_.end()) return nullptr;
  auto out = std::move(*it);
  roots_.erase(it);
  return out;
}

void Scene::Register(Component* c) {
  components_.push_back(c);
  if (c->callbacks_ & Component::kCallsUpdate) updaters_.push_back(c);
  if (c->callbacks_ & Component::kCallsLateUpdate) lateUpdaters_.push_back(c);
  if (!c->started_) unstarted_.push_back(c);
}

namespace {
// Newest entries are the likeliest to go first (effects, ragdolls), so search from the back.
bool Forget(std::vector<Component*>& list, Component* c) {
  auto it = std::find(list.rbegin(), list.rend(), c);
  if (it == list.rend()) return false;
  *it = nullptr;
  return true;
}
}  // namespace

// Tests the same callback bits as Register, so they must not change while c is registered, or a
// stale pointer would stay in a list. nulls_ counts the holes in components_ alone.
void Scene::Unregister(Component* c) {
  if (Forget(components_, c)) ++nulls_;
  if (c->callbacks_ & Component::kCallsUpdate) Forget(updaters_, c);
  if (c->callbacks_ & Component::kCallsLateUpdate) Forget(lateUpdaters_, c);
  if (!c->started_) Forget(unstarted_, c);
}

void Scene::RunStarts() {
  // Components made during a Start get theirs in the same pass.
  bool done = false;
  // size() is read again on each turn, which is how components appended by a Start are reached. An
  // inactive one keeps its slot and is tried again on the next call.
  for (size_t i = 0; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i];
    if (c && c->awoken_ && !c->started_ && !c->destroyed_ && c->isActiveAndEnabled()) {
      // Set before the call, so a nested RunStarts or an Unregister made during Start does not
      // treat c as still waiting.
      c->started_ = true;
      unstarted_[i] = nullptr;
      done = true;
      c->Start();
    }
  }
  if (done) std::erase(unstarted_, nullptr);
}

void Scene::RunUpdate() {
  const size_t n = updaters_.size();  // components made during Update wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    Component* c = updaters_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
  }
}

void Scene::RunLateUpdate() {
  const size_t n = lateUpdaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = lateUpdaters_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  }
}

void Scene::RunFixedUpdate(float dt) {
  for (auto& s : serviceOrder_) s->FixedUpdate(dt);
}

void Scene::RunLateFrame() {
  for (auto& s : serviceOrder_) s->LateFrame();
}

// started_ is not tested, so an active component still waiting for its Start is told as well.
void Scene::BroadcastPause(bool paused) {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

void Scene::BroadcastQuit() {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; c && c->isActiveAndEnabled()) c->OnApplicationQuit();
}

// Children go first. Within a node, every enabled component gets OnDisable before the first one
// gets OnDestroy. Nothing is freed here; the caller drops the node afterwards.
void Scene::TearDown(Node* n) {
  for (size_t i = 0; i < n->children_.size(); ++i) TearDown(n->children_[i].get());
  for (auto& c : n->components_) {
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->StopAllRoutines();
      c->OnDisable();
    }
  }
  for (auto& c : n->components_) {
    RoutineHooks::StopOwner(c.get());
    if (c->awoken_) c->OnDestroy();
    Unregister(c.get());
  }
  n->MarkDead();
  for (auto& c : n->components_) c->MarkDead();
}

void Scene::DestroyNow(Node* n) {
  // OnDisable and OnDestroy run while the whole subtree is still in place.
  TearDown(n);
  std::unique_ptr<Node> gone = n->DetachFromParent();
}

void Scene::DestroyComponentNow(Component* c) {
  Node* n = c->node();
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->StopAllRoutines();
    c->OnDisable();
  }
  RoutineHooks::StopOwner(c);
  if (c->awoken_) c->OnDestroy();
  Unregister(c);
  auto& list = n->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);
}

void Scene::FlushDestroyed() {
  // Destroy calls made by OnDestroy handlers are served in the same flush.
  while (!destroyNodes_.empty() || !destroyComponents_.empty()) {
    // Moving the queue out lets handlers add to it while this batch runs; the outer loop picks
    // those up. An entry whose object has gone meanwhile reads null and is passed over.
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& r : comps)
      if (Component* c = r.get()) DestroyComponentNow(c);
    auto nodes = std::move(destroyNodes_);
    destroyNodes_.clear();
    for (auto& r : nodes)
      if (Node* n = r.get()) DestroyNow(n);
  }
  // Compaction waits for more than 64 holes that also make up over half of components_: 65 holes
  // in 129 entries trigger it (130 > 129), 65 in 130 do not. Erasing shifts indexes, so this must
  // not run inside one of the Run passes.
  if (nulls_ > 64 && nulls_ * 2 > components_.size()) {
    std::erase(components_, nullptr);
    std::erase(updaters_, nullptr);
    std::erase(lateUpdaters_, nullptr);
    std::erase(unstarted_, nullptr);
    nulls_ = 0;
  }
}

// ---------------------------------------------------------------------------

namespace {
struct ManagerState {
  std::map<std::string, SceneManager::Factory> factories;
  std::unique_ptr<Scene> active;
  std::unique_ptr<Scene> persistent;
  std::string pending;
  std::function<void(const std::string&)> observer;
};
ManagerState& State() {
  static ManagerState s;
  return s;
}
}  // namespace

void SceneManager::Register(std::string name, Factory build) { State().factories[std::move(name)] = std::move(build); }

bool SceneManager::IsRegistered(const std::string& name) { return State().factories.count(name) > 0; }

std::vector<std::string> SceneManager::RegisteredNames() {
  std::vector<std::string> out;
  for (auto& [k, v] : State().factories) out.push_back(k);
  return out;
}

void SceneManager::LoadScene(const std::string& name) { State().pending = name; }

const std::string& SceneManager::pendingLoad() { return State().pending; }

bool SceneManager::LoadSceneNow(const std::string& name) {
  auto& s = State();
  auto it = s.factories.find(name);
  if (it == s.factories.end()) return false;
  s.active.reset();  // the old scene goes first, as on a phone engine
  // The new, still empty scene is already active() when its factory runs, so build code can look
  // it up.
  s.active = std::make_unique<Scene>(name);
  it->second(*s.active);
  if (s.observer) s.observer(name);
  return true;
}

bool SceneManager::ApplyPendingLoad() {
  auto& s = State();
  if (s.pending.empty()) return false;
  // Taken out before loading, so a LoadScene call made by the factory stays pending for the next
  // time instead of being wiped.
  const std::string name = std::move(s.pending);
  s.pending.clear();
  return LoadSceneNow(name);
}

Scene* SceneManager::active() { return State().active.get(); }

Scene& SceneManager::persistent() {
  auto& s = State();
  if (!s.persistent) s.persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  return *s.persistent;
}

void SceneManager::DontDestroyOnLoad(Node* node) {
  if (!node) return;
  while (node->parent()) node = node->parent();  // only whole roots move
  Scene& keep = persistent();
  if (node->scene() == &keep) return;
  std::unique_ptr<Node> root = node->scene()->TakeRoot(node);
  if (!root) return;
  root->dontDestroyOnLoad_ = true;
  root->SetSceneRecursive(&keep);
  keep.AddRoot(std::move(root));
}

void SceneManager::SetLoadObserver(std::function<void(const std::string&)> fn) { State().observer = std::move(fn); }

// The active scene goes before the persistent one. Factories and the observer are kept, so scenes
// can be loaded again afterwards.
void SceneManager::Shutdown() {
  auto& s = State();
  s.pending.clear();
  s.active.reset();
  s.persistent.reset();
}

void SceneManager::ClearRegistry() { State().factories.clear(); }

}  // namespace tb
