// Node: a scene object with a transform (local position, Euler rotation in
// degrees, scale), children it owns, components it owns, and an active flag.
// World transforms are cached and recomputed on demand after a change.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace tb {

class Scene;

class Node : public Object {
 public:
  std::string name;
  int layer = 0;  // physics and render layer index

  explicit Node(std::string n = "Node") : name(std::move(n)) {}
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Scene* scene() const { return scene_; }
  Node* parent() const { return parent_; }
  /// Moves this node under `p` (nullptr: a root of its scene). With
  /// worldPositionStays the world pose is kept, otherwise the local one.
  void SetParent(Node* p, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Last sibling: drawn in front of its siblings.
  void SetAsLastSibling();
  void SetAsFirstSibling();
  /// A descendant by slash-separated path of names ("arm/hand").
  Node* Find(std::string_view path) const;
  bool IsChildOf(const Node* ancestor) const;

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Vec3 localEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(Vec3 e);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);
  Vec3 position() const { return localToWorld().Translation(); }
  void SetPosition(Vec3 world);
  Vec3 eulerAngles() const;
  void SetEulerAngles(Vec3 worldEuler);
  Vec3 lossyScale() const;
  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return localToWorld().Inverse(); }
  Vec3 TransformPoint(Vec3 p) const { return localToWorld().MultiplyPoint(p); }
  Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocal().MultiplyPoint(p); }
  /// Bumped whenever this node's world transform may have changed.
  uint64_t transformVersion() const { return version_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);
  /// Destroy was requested for this node or an ancestor.
  bool isDestroying() const;

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    static_cast<Component*>(raw)->callbacks_ = Component::CallbacksOf<T>();
    AttachComponent(std::move(c));
    return raw;
  }
  /// `c` as a T, or null. A kind-tagged T is a bit test instead of a dynamic_cast.
  template <class T>
  static T* As(Component* c) {
    if constexpr (KindTagged<T>())
      return (c->kinds() & T::kComponentKind) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (T* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

  /// Adds an already built component (used by AddComponent and cloning).
  Component* AttachComponent(std::unique_ptr<Component> c);

 private:
  friend class Scene;
  friend Node* Instantiate(const Node&, Node*);
  friend void Destroy(Node*);
  friend class SceneManager;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }
  void MarkTransformDirty();
  void UpdateActiveInHierarchy(bool parentActive);
  void SetSceneRecursive(Scene* s);
  std::unique_ptr<Node> DetachFromParent();
  static std::unique_ptr<Node> CloneTree(const Node& src, CloneMap& map, std::vector<Component*>& made);

  Scene* scene_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{};
  Vec3 localEuler_{};
  Vec3 localScale_{1, 1, 1};
  mutable Mat4 world_;
  mutable bool worldDirty_ = true;
  uint64_t version_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool dontDestroyOnLoad_ = false;
};

/// Creates a node under `parent`, or as a root of the active scene.
Node* CreateNode(std::string name, Node* parent = nullptr);
/// Deep copy of a template tree (nodes and components) under `parent`.
Node* Instantiate(const Node& templ, Node* parent = nullptr);
/// Copies the template that owns `templ` and returns the copy's matching component.
template <class T>
T* Instantiate(const T& templ, Node* parent = nullptr) {
  Node* copy = Instantiate(*templ.node(), parent);
  // The copy's components mirror the template's, in the same order.
  const auto& src = templ.node()->components();
  for (size_t i = 0; i < src.size(); ++i)
    if (src[i].get() == &templ) return dynamic_cast<T*>(copy->components()[i].get());
  return nullptr;
}
/// Deferred to the end of the frame; the object stays usable until then.
void Destroy(Node* node);
void Destroy(Component* component);

}  // namespace tb
