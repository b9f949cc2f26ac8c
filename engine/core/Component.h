// Component: behaviour attached to a node, called by the frame loop through
// a fixed lifecycle: Awake, OnEnable, Start (before the first Update),
// Update, LateUpdate, OnDisable, OnDestroy, plus application pause and quit.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "engine/core/Object.h"

namespace tb {

class Node;
class Component;

/// Maps objects of a template tree to their copies while instantiating.
class CloneMap {
 public:
  void Add(const Object* from, Object* to) { map_[from] = to; }
  Object* Find(const Object* from) const {
    auto it = map_.find(from);
    return it == map_.end() ? nullptr : it->second;
  }
  /// Points a Ref that targets something inside the template at its copy.
  template <class T>
  void Remap(Ref<T>& ref) const {
    T* p = ref.get();
    if (!p) return;
    if (Object* o = Find(p)) ref.Reset(dynamic_cast<T*>(o));
  }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o)
      : Object(o), isRenderer2D_(o.isRenderer2D_), kinds_(o.kinds_), enabled_(o.enabled_), callbacks_(o.callbacks_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  Node* node() const { return node_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  /// Copy for template instantiation; TB_COMPONENT(Type) defines it.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  /// Re-targets Refs that point inside the copied template.
  virtual void RemapRefs(const CloneMap&) {}
  virtual const char* TypeName() const { return "Component"; }

  /// Stops every routine this component owns.
  void StopAllRoutines();

  /// A world drawer (Renderer2D): the draw walk visits every component of every node each
  /// frame, and a cast to find the drawers cost more than the walk itself.
  bool isRenderer2D() const { return isRenderer2D_; }
  /// ComponentKind bits of the tagged types this component is (TB_COMPONENT_KIND).
  uint16_t kinds() const { return kinds_; }

 protected:
  bool isRenderer2D_ = false;
  uint16_t kinds_ = 0;

 private:
  friend class Node;
  friend class Scene;
  friend void Destroy(Component*);
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyed_ = false;      // Destroy was requested

  // Which per-frame callbacks the concrete type overrides, so the frame loop only
  // visits components with work to do. Set by Node::AddComponent<T>; unknown types
  // get every callback.
  enum : uint8_t { kCallsUpdate = 1, kCallsLateUpdate = 2 };
  uint8_t callbacks_ = kCallsUpdate | kCallsLateUpdate;

  template <class T>
  static constexpr uint8_t CallbacksOf() {
    uint8_t m = 0;
    // A member the trait cannot see (not public) counts as overridden.
    if constexpr (requires { &T::Update; }) {
      if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCallsUpdate;
    } else {
      m |= kCallsUpdate;
    }
    if constexpr (requires { &T::LateUpdate; }) {
      if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kCallsLateUpdate;
    } else {
      m |= kCallsLateUpdate;
    }
    return m;
  }
};

/// Types the UI walk looks up on every node, every frame. A tagged type sets its bit in its
/// constructors, so GetComponent<T> for it tests a bit where it would run a dynamic_cast.
enum ComponentKind : uint16_t {
  kKindCanvas = 1 << 0,
  kKindRectTransform = 1 << 1,
  kKindCanvasGroup = 1 << 2,
  kKindRectMask = 1 << 3,
  kKindGraphic = 1 << 4,
  kKindUiBehaviour = 1 << 5,
  kKindSelectable = 1 << 6,
  kKindLayoutGroup = 1 << 7,
};

/// Tags Type with a ComponentKind bit; Type's constructors must set it in kinds_. Only Type
/// itself takes the fast lookup: a subclass inherits the tag, not the owner, so
/// GetComponent<Subclass> still casts.
#define TB_COMPONENT_KIND(Type, Bit)              \
 public:                                          \
  using ComponentKindOwner = Type;                \
  static constexpr uint16_t kComponentKind = Bit; \
                                                  \
 private:

/// T carries its own ComponentKind bit (not one inherited from a tagged base).
template <class T>
constexpr bool KindTagged() {
  if constexpr (requires { typename T::ComponentKindOwner; })
    return std::is_same_v<typename T::ComponentKindOwner, std::remove_cv_t<T>>;
  else
    return false;
}

#define TB_COMPONENT(Type)                                                                          \
 public:                                                                                            \
  std::unique_ptr<::tb::Component> Clone() const override { return std::make_unique<Type>(*this); } \
  const char* TypeName() const override { return #Type; }                                           \
                                                                                                    \
 private:

}  // namespace tb
