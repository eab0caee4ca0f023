#include "app/shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "os/os.h"
#include "os/path.h"
#include "shared_state/shared_state.h"
#include "storage/app_data_json.h"
#include "test_support/temp_dir.h"

namespace velmot::app {
namespace {

using namespace std::chrono_literals;

constexpr shared_state::WorkerSpec kWatcher{"quorlin-test-watch", "PotPlayer watcher", ""};
constexpr shared_state::WorkerSpec kAlarm{"quorlin-test-alarm", "calendar alarm", ""};

class WorkerShutdownTest : public testing::Test {
 protected:
  void TearDown() override { shared_state::stop_requested.store(false); }

  // A store whose cloud folder is known and whose last change is not shared yet.
  shared_state::SharedStateHandle dirty_store() {
    EXPECT_TRUE(os::create_directories(cloud_).ok());
    storage::StateStore store;
    store.state_path = tmp_.file("state.json");
    store.device_id = "device-test";
    store.cloud_folder = cloud_;
    store.data.alarm_lead_minutes = 30;
    store.cloud_dirty = true;
    return shared_state::make_shared_state(std::move(store));
  }
  std::optional<storage::AppData> shared_copy() const {
    Result<std::string> bytes = os::read_file(os::path_join(cloud_, "devices/device-test.json"));
    if (!bytes) return std::nullopt;
    Result<storage::AppData> data = storage::decode_app_data(*bytes);
    return data ? std::optional(*data) : std::nullopt;
  }

  test_support::TempDir tmp_;
  std::string cloud_ = tmp_.file("Quorlin");
};

// A worker pausing for an hour between passes ends at the stop request, so the end of a session
// is not held by anyone's pause; the joins come before the flush, which shares the last change.
TEST_F(WorkerShutdownTest, WakesPausedWorkersJoinsThemAndThenSharesTheLastChange) {
  const shared_state::SharedStateHandle state = dirty_store();
  std::atomic<int> passes{0};
  const auto paused_worker = [&] {
    while (!shared_state::sleep_unless_stopped(1h)) ++passes;
  };
  std::vector<shared_state::WorkerThread> workers;
  workers.emplace_back(kWatcher, paused_worker);
  // The last pass of a worker changes the state; the flush after the joins shares it.
  workers.emplace_back(kAlarm, [&] {
    paused_worker();
    state->lock()->store.data.alarm_volume_percent = 42;
  });
  WorkerShutdown shutdown(workers, *state);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(shutdown.finish());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(passes.load(), 0);
  const std::optional<storage::AppData> shared = shared_copy();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->alarm_lead_minutes, 30u);
  EXPECT_EQ(shared->alarm_volume_percent, 42u);
  EXPECT_FALSE(state->lock()->store.cloud_dirty);
}

// The end of the session finishes first; the end of the message loop then finds it done and
// answers as the first call did, without a second report.
TEST_F(WorkerShutdownTest, ASecondFinishRepeatsTheAnswerAndDoesNothingAgain) {
  const shared_state::SharedStateHandle state = dirty_store();
  std::vector<shared_state::WorkerThread> workers;
  workers.emplace_back(kWatcher, [] { throw std::runtime_error("broke"); });
  WorkerShutdown shutdown(workers, *state);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(shutdown.finish());
  state->lock()->store.cloud_dirty = true;
  EXPECT_TRUE(shutdown.finish());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Velmot PotPlayer watcher worker stopped unexpectedly.\n");
  EXPECT_TRUE(state->lock()->store.cloud_dirty);  // not flushed a second time
}

TEST(SleepUnlessStopped, APauseRunsItsTimeWithoutAStopAndEndsAtOnceWithOne) {
  EXPECT_FALSE(shared_state::sleep_unless_stopped(1ms));
  shared_state::request_stop();
  EXPECT_TRUE(shared_state::sleep_unless_stopped(1h));
  shared_state::stop_requested.store(false);
}

}  // namespace
}  // namespace velmot::app
