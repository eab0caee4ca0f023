// A mutex that owns the value it guards and remembers when a holder failed: a guard that is
// destroyed while an exception leaves its scope marks the mutex poisoned, and every later taker
// learns of the mark together with access. The value stays reachable, so a taker decides.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace velmot::shared_state {

template <class T>
class PoisonableMutex {
 public:
  template <class... Args>
  explicit PoisonableMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  class [[nodiscard]] Guard {
   public:
    explicit Guard(PoisonableMutex& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }

    // A previous holder failed while it held the lock; the value may be half changed.
    bool poisoned() const { return owner_->poisoned_; }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    PoisonableMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // read and written only with mutex_ held
  T value_;
};

}  // namespace velmot::shared_state
