#include "shared_state/poisonable_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace velmot::shared_state {
namespace {

struct Counter {
  int value = 0;
};

// The taker's rule from the shared state: a poisoned lock means "change nothing".
bool add_unless_poisoned(PoisonableMutex<Counter>& m, int n) {
  auto guard = m.lock();
  if (guard.poisoned()) return false;
  guard->value += n;
  return true;
}

TEST(PoisonableMutex, AHolderThatFailsPoisonsItForEveryLaterTaker) {
  PoisonableMutex<Counter> m;
  ASSERT_TRUE(add_unless_poisoned(m, 1));

  std::thread failing([&] {
    try {
      auto guard = m.lock();
      guard->value = 100;  // half-done change
      throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {}
  });
  failing.join();

  EXPECT_FALSE(add_unless_poisoned(m, 1));
  EXPECT_FALSE(add_unless_poisoned(m, 1));
  auto guard = m.lock();
  EXPECT_TRUE(guard.poisoned());
  EXPECT_EQ(guard->value, 100);  // still reachable, unchanged by the takers
}

TEST(PoisonableMutex, AnExceptionCaughtInsideTheHolderDoesNotPoison) {
  PoisonableMutex<Counter> m;
  {
    auto guard = m.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {}
  }
  EXPECT_TRUE(add_unless_poisoned(m, 1));
}

TEST(PoisonableMutex, TakingTheLockDuringUnwindingOfAnOuterFailureDoesNotPoison) {
  // A guard created and released while another exception is already in flight belongs to a
  // clean-up that did not fail itself.
  PoisonableMutex<Counter> m;
  struct Cleanup {
    PoisonableMutex<Counter>* m;
    ~Cleanup() { (void)add_unless_poisoned(*m, 1); }
  };
  try {
    Cleanup c{&m};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {}
  EXPECT_TRUE(add_unless_poisoned(m, 1));
  EXPECT_EQ(m.lock()->value, 2);
}

TEST(PoisonableMutex, ExcludesConcurrentHolders) {
  PoisonableMutex<Counter> m;
  std::thread a([&] {
    for (int i = 0; i < 20000; ++i) (void)add_unless_poisoned(m, 1);
  });
  std::thread b([&] {
    for (int i = 0; i < 20000; ++i) (void)add_unless_poisoned(m, 1);
  });
  a.join();
  b.join();
  EXPECT_EQ(m.lock()->value, 40000);
}

}  // namespace
}  // namespace velmot::shared_state
