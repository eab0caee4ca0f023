/*
 * Runs a DownloadWatch with a counting callback to show that it cancels once at the deadline or on
 * the stop flag, and not at all after finish.
 */
#include "calendar/feed/download_watch.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmot::calendar::feed {
namespace {

using namespace std::chrono_literals;

// Polls every millisecond and gives up after 60 seconds, so a slow machine passes and a broken
// watch fails instead of hanging.
bool eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(DownloadWatch, CancelsOnceWhenTheDeadlinePasses) {
  std::atomic<bool> stop{false};
  std::atomic<int> cancels{0};
  // Taken before the watch exists, so the measured time cannot come out shorter than the watch's
  // own wait.
  const auto start = std::chrono::steady_clock::now();
  DownloadWatch watch(200ms, stop, [&] { ++cancels; });
  ASSERT_TRUE(eventually([&] { return cancels.load() > 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  // Finish comes before the exact count, so a second cancel can no longer slip in after the check.
  watch.finish();
  EXPECT_EQ(cancels.load(), 1);
  EXPECT_EQ(watch.cancelled(), DownloadCancel::timed_out);
}

TEST(DownloadWatch, CancelsWhenTheProgramStops) {
  std::atomic<bool> stop{false};
  std::atomic<int> cancels{0};
  DownloadWatch watch(kFeedDeadline, stop, [&] { ++cancels; });
  stop = true;
  ASSERT_TRUE(eventually([&] { return cancels.load() > 0; }));
  watch.finish();
  EXPECT_EQ(cancels.load(), 1);
  EXPECT_EQ(watch.cancelled(), DownloadCancel::stopping);
}

TEST(DownloadWatch, ADownloadThatEndsInTimeIsLeftAlone) {
  std::atomic<bool> stop{false};
  std::atomic<int> cancels{0};
  DownloadWatch watch(kFeedDeadline, stop, [&] { ++cancels; });
  watch.finish();  // joined: nothing can cancel any more
  stop = true;
  EXPECT_EQ(cancels.load(), 0);
  EXPECT_EQ(watch.cancelled(), DownloadCancel::none);
}

}  // namespace
}  // namespace velmot::calendar::feed
