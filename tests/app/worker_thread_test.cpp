#include "app/worker_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmot::app {
namespace {

constexpr WorkerSpec kSpec{"quorlin-test-worker", "test", "failed to start test worker"};

TEST(WorkerThread, ABodyThatReturnsEndsNormally) {
  bool ran = false;
  WorkerThread worker(kSpec, [&] { ran = true; });
  EXPECT_FALSE(worker.join());
  EXPECT_TRUE(ran);
}

TEST(WorkerThread, AnEscapingExceptionIsReportedAsAFailureAtTheJoin) {
  WorkerThread worker(kSpec, [] { throw std::runtime_error("worker broke"); });
  EXPECT_TRUE(worker.join());
  EXPECT_TRUE(worker.join());  // a second join reports the same and does not wait
  EXPECT_STREQ(worker.spec().label, "test");
}

}  // namespace
}  // namespace velmot::app
