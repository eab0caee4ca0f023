/*
 * Drives clicks and wheel steps through the shared state and checks what they resume or how far
 * they scroll. Tests fill the store under its lock, release it, then call click_panel with a fake
 * player that records path and position. The returned Status decides whether a warning is left in
 * the state. Wheel tests change a PanelOffsets value whose bounds come from the rows listed at a
 * given time. The last test checks the snapshot, which leaves out ended events.
 */
#include "ui/panel_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "shared_state/shared_state.h"
#include "test_support/poison_state.h"
#include "ui/panel_snapshot.h"

namespace velmot::ui {
namespace {

// Each test starts with an empty store. Helpers that lock the state release it on return, so they
// must not be called while the test holds the lock itself.
class PanelInput : public testing::Test {
 protected:
  PanelInput() : state_(shared_state::make_shared_state(storage::StateStore{})) {}

  // TV episode n of "Series n", newer for a larger n; the list shows series 9 first.
  void add_series(int count) {
    auto shared = state_->lock();
    for (int n = 0; n < count; ++n) {
      storage::MediaProgress m;
      m.key = "show:" + std::to_string(n);
      m.title = "t";
      m.episode = storage::EpisodeInfoSerde{"Series " + std::to_string(n), 1, 1};
      m.file_path = "C:\\tv\\" + std::to_string(n) + ".mkv";
      // The position follows from n like the path does, so a recorded call shows that both came
      // from the same row.
      m.position_ms = 1000u * n;
      m.updated_at_ms = 100u + n;
      shared->store.data.media[m.key] = m;
    }
  }

  void poison() { test_support::poison(*state_); }

  struct Call {
    std::string path;
    std::uint64_t position_ms;
  };
  // A player that records each call and answers `answer`.
  ResumeMedia player(Status answer = {}) {
    // Keeps its own copy of the answer but refers to the fixture, whose calls_ it appends to.
    return [this, answer](const std::string& path, std::uint64_t position) {
      calls_.push_back({path, position});
      return answer;
    };
  }
  shared_state::SharedStateHandle state_;
  std::vector<Call> calls_;
};

TEST_F(PanelInput, TheThirdCardWithOffsetTwoResumesTheFifthRow) {
  add_series(8);
  click_panel(state_.get(), PanelOffsets{.tv_shelf = 2}, card_left(2) + 10, 250, player());
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].path, "C:\\tv\\3.mkv");  // rows run 7, 6, 5, 4, 3: index 4
  EXPECT_EQ(calls_[0].position_ms, 3000u);
}

TEST_F(PanelInput, ClicksThatSelectNothing) {
  add_series(3);
  {
    auto shared = state_->lock();
    shared->store.data.media["show:0"].file_path.reset();  // a card learnt from another computer
  }
  // Three series are listed as 2, 1, 0, so the third card is show:0, whose path was just removed,
  // and the fourth slot has no row.
  const struct {
    int x, y;
    PanelOffsets offsets;
  } cases[] = {
      {730, 250, {}},                            // right of the fifth card
      {card_left(3) + 5, 250, {}},               // a slot without a row
      {card_left(2) + 5, 250, {}},               // the row without a file path
      {card_left(0) + 5, 250, {.tv_shelf = 3}},  // the offset is past the list
      {card_left(0) + 5, 400, {}},               // between the shelves
      {card_left(0) + 5, 500, {}},               // an empty bookshelf
      {900, 250, {}},                            // the calendar is not clickable
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(click_panel(state_.get(), c.offsets, c.x, c.y, player()));
  }
  EXPECT_TRUE(calls_.empty());
  // A null state is accepted and selects nothing.
  EXPECT_FALSE(click_panel(nullptr, {}, card_left(0) + 5, 250, player()));
  EXPECT_EQ(state_->lock()->warning, std::nullopt);
}

TEST_F(PanelInput, TheGapAndTheNowPlayingLinesSelectTheColumnUnderThePointer) {
  add_series(2);
  // The gap after a card belongs to that card: x 160 is still column 0, the newest series, while x
  // 165 is column 1. The second click is at y 150, in the now-playing lines, and still counts for
  // the TV shelf.
  click_panel(state_.get(), {}, 160, 250, player());
  click_panel(state_.get(), {}, 165, 150, player());
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].path, "C:\\tv\\1.mkv");
  EXPECT_EQ(calls_[1].path, "C:\\tv\\0.mkv");
}

TEST_F(PanelInput, ABookResumesItsNewestPartAtThatPartsPosition) {
  {
    auto shared = state_->lock();
    for (int n = 0; n < 2; ++n) {
      storage::MediaProgress m;
      m.key = "audio:road|" + std::to_string(n);
      m.title = "Road";
      m.file_path = "C:\\b\\" + std::to_string(n) + ".mp3";
      m.position_ms = 500u + n;
      m.duration_ms = 1000;
      // Part 0 is the newer one although it is added first, so neither insertion order nor part
      // number can give the right answer by chance.
      m.updated_at_ms = n == 0 ? 9 : 5;
      shared->store.data.media[m.key] = m;
    }
  }
  click_panel(state_.get(), {}, card_left(0) + 64, 600, player());
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].path, "C:\\b\\0.mp3");
  // The chosen part's own position, not the sum of both parts, which would be 1001.
  EXPECT_EQ(calls_[0].position_ms, 500u);
}

TEST_F(PanelInput, AFailedResumeBecomesTheWarningAndAPoisonedLockDoesNothing) {
  add_series(1);
  // The result is true even though the resume failed: a card was selected and the player was
  // called.
  EXPECT_TRUE(click_panel(state_.get(), {}, 40, 250, player(make_error("Media file no longer exists: C:\\tv\\0.mkv"))));
  EXPECT_EQ(state_->lock()->warning, "Media file no longer exists: C:\\tv\\0.mkv");
  poison();
  EXPECT_FALSE(click_panel(state_.get(), {}, 40, 250, player()));
  // Still the one call from before the poisoning.
  EXPECT_EQ(calls_.size(), 1u);
}

// The player call may start a program or wait on a drive that does not answer; no paint, worker
// or cloud step waits for it.
TEST_F(PanelInput, TheResumeRunsWithTheLockReleased) {
  add_series(1);
  // Declared outside the callback because the future of std::async waits for its task when
  // destroyed. Inside the callback, that wait would never end if click_panel held the lock.
  std::future<void> other_thread;
  bool lock_was_free = false;
  const ResumeMedia taking_the_lock_elsewhere = [&](const std::string&, std::uint64_t) -> Status {
    other_thread = std::async(std::launch::async, [this] { (void)state_->lock(); });
    // The time limit turns a held lock into a failed check instead of a hang: the callback
    // returns, and the other thread can then finish.
    lock_was_free = other_thread.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    return make_error("Could not start PotPlayer: busy");
  };
  EXPECT_TRUE(click_panel(state_.get(), {}, 40, 250, taking_the_lock_elsewhere));
  other_thread.wait();
  EXPECT_TRUE(lock_was_free);
  EXPECT_EQ(state_->lock()->warning, "Could not start PotPlayer: busy");
}

TEST_F(PanelInput, WheelStopsAtTheBoundsOfTheListUnderTheCursor) {
  constexpr std::uint64_t kNow = 4;
  {
    auto shared = state_->lock();
    for (int n = 0; n < 20; ++n) {  // events 0 to 3 have ended by kNow
      storage::CalendarEvent e;
      e.id = "e" + std::to_string(n);
      e.start_ms = e.end_ms = static_cast<std::uint64_t>(n);
      shared->store.data.calendar_events[e.id] = e;
    }
  }
  add_series(7);
  PanelOffsets offsets;
  const auto scroll = [&](int x, int y, bool down) { scroll_panel(state_.get(), offsets, x, y, down, kNow); };
  // 16 listed rows in 14 slots: the ended ones are not listed, so they do not count.
  for (int i = 0; i < 20; ++i) scroll(900, 300, true);
  // Events 4 to 19 are listed, since one that ends exactly at kNow still counts; 16 rows less 14
  // slots gives a bound of 2.
  EXPECT_EQ(offsets.calendar, 2u);
  for (int i = 0; i < 5; ++i) scroll(100, 100, true);
  // Seven series in five slots also give a bound of 2, so the last three of the five steps change
  // nothing.
  EXPECT_EQ(offsets.tv_shelf, 2u);
  scroll(100, 100, false);
  EXPECT_EQ(offsets.tv_shelf, 1u);
  scroll(100, 500, true);  // the bookshelf is empty
  scroll(100, 500, false);
  EXPECT_EQ(offsets.bookshelf, 0u);
  EXPECT_EQ(offsets.calendar, 2u);

  offsets.calendar = 0;
  // With the time at 7, events 7 to 19 remain.
  for (int i = 0; i < 5; ++i) scroll_panel(state_.get(), offsets, 900, 300, true, 7);  // 13 listed
  EXPECT_EQ(offsets.calendar, 0u) << "a list that fits its slots does not scroll";

  offsets.calendar = 6;
  poison();  // every bound is 0
  scroll(900, 300, false);
  // A step up takes one off even when the offset is beyond the bound, while a step down brings it
  // straight to the bound, here from 5 to 0.
  EXPECT_EQ(offsets.calendar, 5u);
  scroll(900, 300, true);
  EXPECT_EQ(offsets.calendar, 0u);
}

TEST(PanelSnapshot, LeavesOutEndedEventsAndFallsBackWithoutState) {
  shared_state::SharedStateHandle state = shared_state::make_shared_state(storage::StateStore{});
  {
    auto shared = state->lock();
    for (auto [id, start, end] : {std::tuple{"ended", 0, 999}, {"running", 500, 2000}, {"ends now", 900, 1000}}) {
      storage::CalendarEvent& e = shared->store.data.calendar_events[id];
      e.id = id;
      e.start_ms = static_cast<std::uint64_t>(start);
      e.end_ms = static_cast<std::uint64_t>(end);
    }
    shared->calendar_status = "Synced";
  }
  const PanelSnapshot s = take_panel_snapshot(state.get(), 1000);
  // An end of 999 is before 1000 and is left out; an end of 1000 is kept. The rows run by start,
  // 500 before 900.
  ASSERT_EQ(s.calendar_rows.size(), 2u);
  EXPECT_EQ(s.calendar_rows[0].id, "running");
  EXPECT_EQ(s.calendar_rows[1].id, "ends now");
  EXPECT_EQ(s.calendar_status, "Synced");
  const PanelSnapshot none = take_panel_snapshot(nullptr, 1000);
  EXPECT_EQ(none.calendar_status, "Calendar not connected");
  EXPECT_EQ(none.media_status, "PotPlayer not detected");
}

}  // namespace
}  // namespace velmot::ui
