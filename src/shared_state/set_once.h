// A cell written once, before the threads that read it exist or through a release store after
// which every reader that sees it set also sees the value.
#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace velmot::shared_state {

template <class T>
class SetOnce {
 public:
  // False (and `value` dropped) when the cell was already set. Callers set it from one thread.
  bool set(T value) {
    if (set_.load(std::memory_order_acquire)) return false;
    value_.emplace(std::move(value));
    set_.store(true, std::memory_order_release);
    return true;
  }
  // Null until set.
  const T* get() const { return set_.load(std::memory_order_acquire) ? &*value_ : nullptr; }

 private:
  std::optional<T> value_;
  std::atomic<bool> set_{false};
};

}  // namespace velmot::shared_state
