/*
 * Runs the sync worker against fake services and counts its passes. The worker makes one pass at
 * the start and one more for each message it takes, until the channel closes or the stop flag is
 * set. Where the worker has its own thread, the test waits for the first pass, acts while it is
 * held open, then releases it and joins before reading the counters.
 */
#include "calendar/sync_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "test_support/temp_dir.h"

namespace velmot::calendar {
namespace {

// Counts passes by the credential loads that begin them (no file: one load per pass), and lets
// the test hold the first pass open.
class SyncWorker : public testing::Test {
 protected:
  void SetUp() override {
    Result<storage::StateStore> store = storage::open_store_in(dir_.path());
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());
  }

  // The fakes capture the fixture, so a worker using them must end before the test does. Both
  // clocks stand at zero, so no feed's wait can run out.
  SyncServices services() {
    return {
        .load_credentials =
            [this] {
              std::unique_lock<std::mutex> hold(mutex_);
              ++passes_;
              changed_.notify_all();
              // Waiting gives up the mutex, which lets the test see the new count and release the
              // pass. Passes after the first go straight through.
              changed_.wait(hold, [&] { return !hold_first_pass_ || passes_ > 1; });
              return feed::LoadedCredentials{};
            },
        .download = [](const feed::HttpsEndpoint&, const feed::FeedValidators&) { return feed::FeedDownload{}; },
        .import = [](std::string_view, storage::CalendarSource) -> Result<std::vector<storage::CalendarEvent>> {
          return make_error("unused");
        },
        .show_balloon = [](std::string_view) { return false; },
        .request_repaint =
            [this] {
              std::lock_guard<std::mutex> hold(mutex_);
              ++repaints_;
            },
        .now_ms = [] { return std::uint64_t{0}; },
        .monotonic_ms = [] { return std::int64_t{0}; },
    };
  }

  void wait_for_pass(int n) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [&] { return passes_ >= n; });
  }
  void release_first_pass() {
    std::lock_guard<std::mutex> hold(mutex_);
    hold_first_pass_ = false;
    changed_.notify_all();
  }

  // Declared before state_, so the store opened in this folder is destroyed first.
  test_support::TempDir dir_;
  shared_state::SharedStateHandle state_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_first_pass_ = true;
  int passes_ = 0;
  int repaints_ = 0;
};

TEST_F(SyncWorker, ThreeSignalsDuringAPassGiveThreeMorePasses) {
  std::optional<shared_state::SignalChannel> channel(shared_state::make_signal_channel());
  // Moved out so that the reset below destroys the sender but not the receiver the worker is
  // using.
  shared_state::SignalReceiver receiver(std::move(channel->receiver));
  std::atomic<bool> stop{false};
  const SyncServices fake = services();
  std::thread worker([&] { run_sync_worker(receiver, *state_, fake, stop); });

  wait_for_pass(1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(channel->sender.send());
  channel.reset();  // the channel closes once the queued messages are taken
  release_first_pass();
  worker.join();
  // The first pass and one for each queued message: messages sent during a pass are not merged
  // into one.
  EXPECT_EQ(passes_, 4);
  EXPECT_EQ(repaints_, 4);
  // The default credentials name no feed, yet each pass still ends in a status and a repaint.
  EXPECT_EQ(state_->lock()->calendar_status, "Calendar feeds not connected");
}

TEST_F(SyncWorker, StopSetDuringAPassEndsAtTheNextSignal) {
  shared_state::SignalChannel channel = shared_state::make_signal_channel();
  std::atomic<bool> stop{false};
  const SyncServices fake = services();
  std::thread worker([&] { run_sync_worker(channel.receiver, *state_, fake, stop); });

  wait_for_pass(1);
  stop.store(true);
  // The channel stays open here, so it is the flag that ends the worker, not a closed channel.
  ASSERT_TRUE(channel.sender.send());  // as shutdown does after setting the flag
  release_first_pass();
  worker.join();
  EXPECT_EQ(passes_, 1);
}

TEST_F(SyncWorker, StopSetBeforeTheStartRunsNoPass) {
  shared_state::SignalChannel channel = shared_state::make_signal_channel();
  std::atomic<bool> stop{true};
  // Runs on the test's own thread: a pass would block in load_credentials, as nobody releases it.
  run_sync_worker(channel.receiver, *state_, services(), stop);
  EXPECT_EQ(passes_, 0);
}

// A server that asked for an hour is asked again at once when the user asks (Sync now or a
// saved dialog, both a message on the channel).
TEST_F(SyncWorker, SignalAsksAFeedWhoseServerAskedToWait) {
  std::optional<shared_state::SignalChannel> channel(shared_state::make_signal_channel());
  shared_state::SignalReceiver receiver(std::move(channel->receiver));
  std::atomic<bool> stop{false};
  int downloads = 0;
  SyncServices fake = services();
  // Replaces the fake that counts and holds passes, so the worker can run on this thread without a
  // release.
  fake.load_credentials = [] {
    return feed::LoadedCredentials{
        feed::CredentialsState::loaded, {"https://outlook.example.com/secret-token/calendar.ics", std::nullopt, 1}, ""};
  };
  fake.download = [&](const feed::HttpsEndpoint&, const feed::FeedValidators&) {
    ++downloads;
    return feed::FeedDownload{
        feed::FeedDownload::Kind::failed, "", {}, "Calendar feed server returned HTTP 429.", std::chrono::hours(1)};
  };
  ASSERT_TRUE(channel->sender.send());
  channel.reset();  // the worker ends once it has taken the message
  run_sync_worker(receiver, *state_, fake, stop);
  // The first pass downloads and is told to wait an hour. The clock never moves, so only the
  // queued message can cause the second download.
  EXPECT_EQ(downloads, 2);
}

}  // namespace
}  // namespace velmot::calendar
