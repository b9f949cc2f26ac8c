// Scene: the root nodes of one screen, its components in creation order, its
// per-scene services (physics world, render list ...) and the deferred
// destroy queue. Scenes are built by named factories (SceneManager).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Node.h"

namespace tb {

/// A system that lives and dies with a scene.
struct SceneService {
  virtual ~SceneService() = default;
  /// Fixed-step phase of a frame.
  virtual void FixedUpdate(float /*dt*/) {}
  /// After LateUpdate, before the destroy queue.
  virtual void LateFrame() {}
};

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Node* CreateNode(std::string name, Node* parent = nullptr);
  size_t rootCount() const { return roots_.size(); }
  Node* root(size_t i) const { return i < roots_.size() ? roots_[i].get() : nullptr; }
  /// First node with this name, searched depth-first over the whole scene.
  Node* FindNode(std::string_view name) const;

  template <class T>
  T& Service() {
    auto it = services_.find(typeid(T));
    if (it == services_.end()) {
      serviceOrder_.push_back(std::make_unique<T>());
      it = services_.emplace(typeid(T), serviceOrder_.back().get()).first;
    }
    return *static_cast<T*>(it->second);
  }
  template <class T>
  T* FindService() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Frame phases, called by the frame loop.
  void RunStarts();
  void RunUpdate();
  void RunLateUpdate();
  void RunFixedUpdate(float dt);
  void RunLateFrame();
  void FlushDestroyed();
  void BroadcastPause(bool paused);
  void BroadcastQuit();

  /// Components in creation order (null where destroyed, until compaction).
  const std::vector<Component*>& components() const { return components_; }

 private:
  friend class Node;
  friend class SceneManager;
  friend void Destroy(Node*);
  friend void Destroy(Component*);
  friend Node* Instantiate(const Node&, Node*);

  void Register(Component* c);
  void Unregister(Component* c);
  void AddRoot(std::unique_ptr<Node> n);
  std::unique_ptr<Node> TakeRoot(Node* n);
  void DestroyNow(Node* n);
  void DestroyComponentNow(Component* c);
  void TearDown(Node* n);

  std::string name_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Component*> components_;
  // Subsets of components_ in the same order: those with an Update, with a
  // LateUpdate, and those still waiting for their Start.
  std::vector<Component*> updaters_, lateUpdaters_, unstarted_;
  std::vector<Ref<Node>> destroyNodes_;
  std::vector<Ref<Component>> destroyComponents_;
  std::unordered_map<std::type_index, SceneService*> services_;
  std::vector<std::unique_ptr<SceneService>> serviceOrder_;
  bool tearingDown_ = false;
  size_t nulls_ = 0;
};

class SceneManager {
 public:
  using Factory = std::function<void(Scene&)>;
  static void Register(std::string name, Factory build);
  static bool IsRegistered(const std::string& name);
  static std::vector<std::string> RegisteredNames();
  /// Replaces the current scene at the end of the frame.
  static void LoadScene(const std::string& name);
  /// Loads immediately (start-up and tests).
  static bool LoadSceneNow(const std::string& name);
  static Scene* active();
  /// The scene that holds nodes kept across loads.
  static Scene& persistent();
  static void DontDestroyOnLoad(Node* node);
  /// Runs a pending load; called by the frame loop at the end of a frame.
  static bool ApplyPendingLoad();
  static const std::string& pendingLoad();
  /// Observer of every completed load (the trace records them).
  static void SetLoadObserver(std::function<void(const std::string&)> fn);
  /// Destroys every scene (end of run, tests).
  static void Shutdown();
  static void ClearRegistry();
};

}  // namespace tb
