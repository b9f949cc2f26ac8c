// Base of everything a scene owns (nodes and components), and Ref<T>, the
// weak handle that reads empty once its object is destroyed. Holding a Ref
// across frames is the only safe way to remember a node or component.
#pragma once

#include <memory>
#include <string>

namespace tb {

class Object {
 public:
  Object() : alive_(std::make_shared<bool>(true)) {}
  // A copy is a new object with its own identity.
  Object(const Object&) : alive_(std::make_shared<bool>(true)) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { *alive_ = false; }

  const std::shared_ptr<bool>& AliveToken() const { return alive_; }
  bool IsAlive() const { return *alive_; }

 protected:
  void MarkDead() { *alive_ = false; }

 private:
  std::shared_ptr<bool> alive_;
};

/// Weak reference to a node or component; empty after the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) {
    Reset(o.get());
  }

  void Reset(T* p = nullptr) {
    ptr_ = p;
    alive_ = p ? std::shared_ptr<const bool>(p->AliveToken()) : nullptr;
  }
  T* get() const { return (alive_ && *alive_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  /// The raw pointer even when dead; only for identity comparisons.
  T* raw() const { return ptr_; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<const bool> alive_;
};

}  // namespace tb
