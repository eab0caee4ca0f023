/*
 * Checks a thread wrapper that keeps an exception from its body and reports it as a result of
 * join(): true means that the body failed. Joining a whole list goes from the last worker to the
 * first and writes one line to stderr for each failure.
 */
#include "shared_state/worker_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace velmot::shared_state {
namespace {

constexpr WorkerSpec kSpec{"quorlin-test-worker", "test", "failed to start test worker"};

TEST(WorkerThread, ABodyThatReturnsEndsNormally) {
  bool ran = false;
  WorkerThread worker(kSpec, [&] { ran = true; });
  EXPECT_FALSE(worker.join());
  // Read only after the join, which makes the write from the other thread visible here.
  EXPECT_TRUE(ran);
}

TEST(WorkerThread, AnEscapingExceptionIsReportedAsAFailureAtTheJoin) {
  WorkerThread worker(kSpec, [] { throw std::runtime_error("worker broke"); });
  EXPECT_TRUE(worker.join());
  EXPECT_TRUE(worker.join());  // a second join reports the same and does not wait
  EXPECT_STREQ(worker.spec().label, "test");
}

TEST(WorkerThread, JoinsInReverseOrderAndReportsEachFailureWithItsLabel) {
  std::vector<WorkerThread> workers;
  workers.emplace_back(WorkerSpec{"quorlin-a", "calendar sync", ""}, [] { throw std::runtime_error("a"); });
  workers.emplace_back(WorkerSpec{"quorlin-b", "power monitor", ""}, [] {});
  // Throws an int, so catching only std::exception would not be enough.
  workers.emplace_back(WorkerSpec{"quorlin-c", "PotPlayer watcher", ""}, [] { throw 7; });
  // Capturing starts after the workers do, so the expected lines have to be written by the join.
  // The worker without a failure adds none.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(join_in_reverse_order(workers));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Velmot PotPlayer watcher worker stopped unexpectedly.\n"
            "Velmot calendar sync worker stopped unexpectedly.\n");
}

TEST(WorkerThread, NoFailureNoReport) {
  std::vector<WorkerThread> workers;
  workers.emplace_back(kSpec, [] {});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(join_in_reverse_order(workers));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace velmot::shared_state
