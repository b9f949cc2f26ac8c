// Base of scene-wide single components. `instance` is the one most recently
// created (no duplicate check: the scene layout avoids duplicates) and reads
// null once it is destroyed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace tb {

template <class T>
class SingletonBehaviour : public Component {
 public:
  static inline T* instance = nullptr;
  /// Keeps the object across scene loads.
  bool isDontDestroy = false;

  static bool Exists() { return instance != nullptr && instance->IsAlive(); }

  SingletonBehaviour() = default;
  SingletonBehaviour(const SingletonBehaviour& o) : Component(o), isDontDestroy(o.isDontDestroy) {}
  ~SingletonBehaviour() override { Clear(); }

  /// Subclasses that override Awake call this first.
  void Awake() override {
    instance = static_cast<T*>(this);
    self_ = this;
    if (isDontDestroy) SceneManager::DontDestroyOnLoad(node());
  }
  void OnDestroy() override { Clear(); }

 private:
  // Compared through the base: in the destructor the derived part is gone.
  void Clear() {
    if (self_ == this) {
      instance = nullptr;
      self_ = nullptr;
    }
  }
  static inline const SingletonBehaviour* self_ = nullptr;
};

}  // namespace tb
