// A list of handlers a UI control calls (a button's onClick, a toggle's
// onValueChanged). A handler may name an owner; it is skipped once the owner
// is destroyed, so a click never reaches a dead screen.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace tb {

template <class... A> class UiSignal {
public:
  using Fn = std::function<void(A...)>;

  void AddListener(Fn fn) { listeners_.push_back({std::move(fn), {}, false}); }
  void AddListener(const Object *owner, Fn fn) {
    listeners_.push_back({std::move(fn),
                          owner ? std::weak_ptr<bool>(owner->AliveToken())
                                : std::weak_ptr<bool>{},
                          owner != nullptr});
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  void Invoke(A... args) const {
    // Copy: a handler may add or clear listeners.
    const auto copy = listeners_;
    for (const auto &l : copy) {
      if (l.owned) {
        auto alive = l.owner.lock();
        if (!alive || !*alive)
          continue;
      }
      if (l.fn)
        l.fn(args...);
    }
  }

private:
  struct Listener {
    Fn fn;
    std::weak_ptr<bool> owner;
    bool owned = false;
  };
  std::vector<Listener> listeners_;
};

} // namespace tb
