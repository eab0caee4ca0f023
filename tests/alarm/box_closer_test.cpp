#include "alarm/box_closer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmot::alarm {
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

TEST(BoxCloser, LeavesTheBoxAloneUntilTheStop) {
  std::atomic<bool> stop{false};
  std::atomic<int> tries{0};
  BoxCloser closer([&] { return ++tries, true; }, stop, 1ms);
  std::this_thread::sleep_for(20ms);
  closer.finish();
  EXPECT_EQ(tries.load(), 0);
  EXPECT_FALSE(closer.closed());
}

TEST(BoxCloser, AfterTheStopTriesUntilTheBoxIsClosed) {
  std::atomic<bool> stop{false};
  std::atomic<int> tries{0};
  BoxCloser closer([&] { return ++tries == 3; }, stop, 1ms);  // the box appears late
  stop = true;
  ASSERT_TRUE(eventually([&] { return closer.closed(); }));
  EXPECT_EQ(tries.load(), 3);
  closer.finish();
  EXPECT_EQ(tries.load(), 3);
}

// Starting the tone or converting a text can throw while the watch runs: its thread is joined on
// the way out all the same, instead of a joinable thread ending the process.
TEST(BoxCloser, AnExceptionInTheOwnersScopeJoinsTheWatch) {
  std::atomic<bool> stop{false};
  EXPECT_THROW(
      {
        BoxCloser closer([] { return false; }, stop, 1ms);
        throw std::runtime_error("the tone could not start");
      },
      std::runtime_error);
}

}  // namespace
}  // namespace velmot::alarm
