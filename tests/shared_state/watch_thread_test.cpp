#include "shared_state/watch_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmot::shared_state {
namespace {

using namespace std::chrono_literals;

// Waits for `condition` with one generous deadline.
bool eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WatchThread, ActsUntilItsActSucceedsThenEnds) {
  std::atomic<int> calls{0};
  WatchThread watch([&] { return ++calls == 3; }, 1ms);  // what it waits for comes late
  ASSERT_TRUE(eventually([&] { return watch.acted(); }));
  EXPECT_EQ(calls.load(), 3);
  watch.finish();
  EXPECT_EQ(calls.load(), 3);
}

TEST(WatchThread, FinishEndsAWatchThatNeverActed) {
  std::atomic<int> calls{0};
  WatchThread watch([&] { return ++calls, false; }, 1ms);
  ASSERT_TRUE(eventually([&] { return calls.load() >= 2; }));
  watch.finish();  // joined: no call can follow
  EXPECT_FALSE(watch.acted());
}

// The box's answer is written only once the watch has ended, so finish() does not wait out the
// poll (here an hour: without the wake-up the test would hang).
TEST(WatchThread, FinishDoesNotWaitForTheNextPoll) {
  std::atomic<int> calls{0};
  WatchThread watch([&] { return ++calls, false; }, std::chrono::hours(1));
  ASSERT_TRUE(eventually([&] { return calls.load() == 1; }));
  watch.finish();
  EXPECT_EQ(calls.load(), 1);
}

// Starting the alarm tone or converting a text can throw while the watch runs: its thread is
// joined on the way out all the same, instead of a joinable thread ending the process.
TEST(WatchThread, AnExceptionInTheOwnersScopeJoinsTheWatch) {
  EXPECT_THROW(
      {
        WatchThread watch([] { return false; }, 1ms);
        throw std::runtime_error("the tone could not start");
      },
      std::runtime_error);
}

}  // namespace
}  // namespace velmot::shared_state
