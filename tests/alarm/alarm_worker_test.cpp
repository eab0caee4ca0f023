// One pass of the alarm worker against the real shared state and state file, with the box,
// the player, the clock and the local time replaced.
#include "alarm/alarm_worker.h"

#include <gtest/gtest.h>

#include <deque>

#include "alarm/alarm_message.h"
#include "alarm/alarm_schedule.h"
#include "alarm/alarm_tone.h"
#include "alarm_events.h"
#include "calendar/apply_feed_events.h"
#include "os/os.h"
#include "os/path.h"
#include "shared_state/shared_state.h"
#include "storage/app_data_json.h"
#include "test_support/poison_state.h"
#include "test_support/temp_dir.h"

namespace velmot::alarm {
namespace {

using namespace testing_events;

// Runs single passes by hand. A test adds events, queues answers in answers_, sets now_ and calls
// pass(); the fake services log what the pass did, and stored() shows what reached the disk.
class AlarmPass : public testing::Test {
 protected:
  AlarmPass() {
    storage::StateStore store;
    store.state_path = os::path_join(dir_.path(), "state.json");
    // The store and the services read the same now_, so moving it in a test moves time for both at
    // once.
    store.clocks = {[this] { return now_; }, [] { return storage::MonotonicMs{0}; }};
    store.last_cloud_write = 0;  // no cloud folder, and never a cloud pass due
    state_ = shared_state::make_shared_state(std::move(store));
    // The services are filled by position: clock, local time, pausing the player, repaint, the
    // box, and the sleep, which returns at once.
    services_ = {[this] { return now_; },
                 [](std::uint64_t utc) {
                   // Two hours east, so a wrong pick of the instant shows.
                   return std::optional<os::LocalDateTime>(
                       os::LocalDateTime{2026, 7, 1, 12, static_cast<int>(utc / kMinute % 60), 0});
                 },
                 [this] { events_.push_back("pause"); },
                 [this] { ++repaints_; },
                 [this](const AlarmRing& ring, const AnswerNow& answered) {
                   // The ring is logged before during_box_ runs, so a hook can tell from
                   // rings_.size() which box is open.
                   events_.push_back("ring");
                   rings_.push_back(ring);
                   if (during_box_) during_box_();
                   // With no answer queued the box comes back as interrupted, so a test that
                   // expects an answer has to queue one for each ring.
                   const AlarmAnswer answer = answers_.empty() ? AlarmAnswer::interrupted : take_answer();
                   // Plays a box that reports its answer through the callback and returns the same
                   // answer only later; the hook runs between the two.
                   if (answer_early_) {
                     answered(answer);
                     answer_early_();  // the box on its way out
                   }
                   return answer;
                 },
                 [](std::chrono::milliseconds) {}};
  }
  // The stop flag is shared by the whole process; left set, it would end the passes of the tests
  // that follow.
  ~AlarmPass() override { shared_state::stop_requested.store(false); }

  AlarmAnswer take_answer() {
    const AlarmAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  }

  void add_event(const storage::CalendarEvent& e) { add(state_->lock()->store.data, e); }
  storage::AppData data() { return state_->lock()->store.data; }
  std::optional<std::string> warning() { return state_->lock()->warning; }
  // Decodes the file afresh, so it proves a save took place, where data() shows only the memory. A
  // missing or unreadable file fails the test and gives empty data.
  storage::AppData stored() {
    Result<std::string> bytes = os::read_file(os::path_join(dir_.path(), "state.json"));
    EXPECT_TRUE(bytes.ok());
    Result<storage::AppData> data = storage::decode_app_data(bytes.ok() ? *bytes : "");
    EXPECT_TRUE(data.ok());
    return data.ok() ? *data : storage::AppData{};
  }
  PassEnd pass() { return alarm_pass(*state_, services_); }

  // Declared first and so destroyed last: the folder outlives the state whose file lies in it.
  test_support::TempDir dir_;
  // 09:55, the first moment at which an event starting at 10:00 is due with the default lead of 5
  // minutes.
  std::uint64_t now_ = kTen - 5 * kMinute;
  shared_state::SharedStateHandle state_;
  AlarmServices services_;
  std::vector<std::string> events_;
  std::vector<AlarmRing> rings_;
  std::deque<AlarmAnswer> answers_;
  std::function<void()> during_box_;
  std::function<void()> answer_early_;  // set: the box hands the answer over, then this runs
  int repaints_ = 0;
};

TEST_F(AlarmPass, NothingDueNothingHappens) {
  add_event(event("a", kTen, kTen + kHour));
  // One millisecond before 09:55, the event's alarm moment.
  now_ -= 1;
  EXPECT_EQ(pass(), PassEnd::sleep);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(repaints_, 0);
}

TEST_F(AlarmPass, PausesThePlayerThenRingsWithTheTextAndTheToneOfTheStoredSettings) {
  {
    // The inner block gives the lock back before add_event takes it again.
    auto shared = state_->lock();
    shared->store.data.alarm_snooze_short_minutes = 90;
    shared->store.data.alarm_snooze_long_minutes = 200;
    shared->store.data.alarm_volume_percent = 0;
  }
  // The alarm time is 09:43 and the start 10:00. The fake local time keeps the minute, so 12:43 in
  // the text proves that the alarm time was shown and not the start or the current time.
  add_event(with_alarm_at(event("a", kTen, kTen + kHour), kTen - 17 * kMinute));
  now_ = kTen;
  answers_ = {AlarmAnswer::acknowledge};
  pass();
  EXPECT_EQ(events_, (std::vector<std::string>{"pause", "ring"}));
  ASSERT_EQ(rings_.size(), 1u);
  EXPECT_EQ(rings_[0].text, alarm_box_text("Event a", "2026-07-01 12:43", storage::CalendarSource::local,
                                           storage::SnoozePair{60, 120}, 0));
  // The stored level 0 reaches the tone as it is; the limits are applied where the text and the
  // tone are made.
  EXPECT_EQ(rings_[0].wav, alarm_tone_wav(0));
}

// An empty snooze_after_answer means that no snooze may remain, not that the snooze goes
// unchecked.
struct AnswerCase {
  const char* name;
  AlarmAnswer answer;
  std::optional<std::uint64_t> snooze_after_answer;  // from the answer time
  bool acknowledged;
};

const AnswerCase kAnswerCases[] = {
    {"YesSnoozesShort", AlarmAnswer::snooze_short, 5 * kMinute, false},
    {"NoSnoozesLong", AlarmAnswer::snooze_long, 10 * kMinute, false},
    {"CancelAcknowledges", AlarmAnswer::acknowledge, std::nullopt, true},
};

class AlarmAnswered : public AlarmPass, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AlarmAnswered, IsStoredAtTheAnswerTime) {
  const AnswerCase& c = GetParam();
  // The event rings at 09:55 because of an earlier snooze, so the acknowledging case also shows
  // that an answer clears the old snooze.
  storage::CalendarEvent answered = snoozed_until(event("a", kTen, kTen + kHour), kTen - 5 * kMinute);
  answered.updated_at_ms = kTen - kHour;
  add_event(answered);
  answers_ = {c.answer};
  // The snooze counts from the click, not from the ring: a short one answered at 09:55:47 ends at
  // 10:00:47.
  const std::uint64_t answered_at = now_ + 47'000;
  during_box_ = [&] { now_ = answered_at; };  // the user took 47 s
  EXPECT_EQ(pass(), PassEnd::sleep);

  const storage::CalendarEvent got = stored().calendar_events.at("a");
  EXPECT_EQ(got.snooze_until_ms,
            c.snooze_after_answer ? std::optional(answered_at + *c.snooze_after_answer) : std::nullopt);
  EXPECT_EQ(got.alarm_acknowledged, c.acknowledged);
  // Just after the copy it answered: a mark that removed that copy meanwhile wins over it.
  EXPECT_EQ(got.updated_at_ms, kTen - kHour + 1);
  EXPECT_EQ(data(), stored());
  EXPECT_EQ(warning(), std::nullopt);
  EXPECT_GE(repaints_, 2);  // at the alarm and after the answer

  // Snoozed or acknowledged, it does not ring again at once.
  EXPECT_EQ(pass(), PassEnd::sleep);
  EXPECT_EQ(rings_.size(), 1u);
}

// The task dialog hands the answer over before its window has gone (which takes Wine two
// seconds): it is saved then, once, at the time of the click.
TEST_P(AlarmAnswered, HandedOverByTheBoxIsSavedBeforeTheBoxHasGone) {
  const AnswerCase& c = GetParam();
  add_event(event("a", kTen, kTen + kHour));
  answers_ = {c.answer};
  const std::uint64_t answered_at = now_;
  std::optional<storage::CalendarEvent> while_going;
  // Reads the file while the box is still open, then moves the clock on by two seconds. A snooze
  // worked out again once the box has returned would end two seconds later and fail the last
  // comparison.
  answer_early_ = [&] {
    while_going = stored().calendar_events.at("a");
    now_ += 2000;
  };
  pass();
  ASSERT_TRUE(while_going);
  EXPECT_EQ(while_going->alarm_acknowledged, c.acknowledged);
  EXPECT_EQ(while_going->snooze_until_ms,
            c.snooze_after_answer ? std::optional(answered_at + *c.snooze_after_answer) : std::nullopt);
  EXPECT_EQ(stored().calendar_events.at("a"), *while_going);  // not stored a second time
}

INSTANTIATE_TEST_SUITE_P(Alarm, AlarmAnswered, testing::ValuesIn(kAnswerCases),
                         [](const testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

// An event without DTEND ends at its start, so the snooze reaches past the end; it rings again
// all the same, and once more after a second snooze, until it is acknowledged.
TEST_F(AlarmPass, ASnoozePastTheEndRingsAgain) {
  add_event(event("a", kTen, kTen));
  // Rings at 10:00, at 10:05 after the short snooze and at 10:15 after the long one; the
  // acknowledgement then keeps 10:16 silent.
  answers_ = {AlarmAnswer::snooze_short, AlarmAnswer::snooze_long, AlarmAnswer::acknowledge};
  now_ = kTen;
  pass();
  ASSERT_EQ(stored().calendar_events.at("a").snooze_until_ms, kTen + 5 * kMinute);
  now_ = kTen + 5 * kMinute - 1;
  pass();
  EXPECT_EQ(rings_.size(), 1u);
  now_ = kTen + 5 * kMinute;
  pass();
  EXPECT_EQ(rings_.size(), 2u);
  EXPECT_EQ(stored().calendar_events.at("a").snooze_until_ms, kTen + 15 * kMinute);
  now_ = kTen + 15 * kMinute;
  pass();
  EXPECT_EQ(rings_.size(), 3u);
  EXPECT_TRUE(stored().calendar_events.at("a").alarm_acknowledged);
  now_ = kTen + 16 * kMinute;
  pass();
  EXPECT_EQ(rings_.size(), 3u);
}

TEST_F(AlarmPass, ASnoozePastTheEndIsForgottenWithItsEvent) {
  add_event(snoozed_until(event("a", kTen, kTen), kTen + kForgetAfterMs + kMinute));
  // The snooze falls due at the very moment the event is old enough to forget. No ring shows that
  // the pass forgets ended events before it looks for a due alarm.
  now_ = kTen + kForgetAfterMs + kMinute;
  pass();
  EXPECT_TRUE(rings_.empty());
  EXPECT_EQ(stored().calendar_events.count("a"), 0u);
}

TEST_F(AlarmPass, AnInterruptedBoxWarnsAndRingsAgainOnTheNextPass) {
  add_event(event("a", kTen, kTen + kHour));
  const storage::AppData before = data();
  EXPECT_EQ(pass(), PassEnd::sleep);
  EXPECT_EQ(warning(), std::string(kAlarmInterruptedWarning));
  // Nothing in the data changes, not even a time stamp, so the event is still due and the next
  // pass rings for it.
  EXPECT_EQ(data(), before);
  answers_ = {AlarmAnswer::acknowledge};
  pass();
  EXPECT_EQ(rings_.size(), 2u);
  EXPECT_TRUE(data().calendar_events.at("a").alarm_acknowledged);
}

TEST_F(AlarmPass, StoppingWhileTheBoxIsOpenLeavesTheEventAndNoWarning) {
  add_event(event("a", kTen, kTen + kHour));
  const storage::AppData before = data();
  // The box returns interrupted here as well; the stop flag alone turns that into PassEnd::stop
  // without a warning.
  during_box_ = [] { shared_state::stop_requested.store(true); };  // the closer then closes the box
  EXPECT_EQ(pass(), PassEnd::stop);
  EXPECT_EQ(warning(), std::nullopt);
  EXPECT_EQ(data(), before);
}

TEST_F(AlarmPass, StoppingBeforeTheBoxShowsNone) {
  add_event(event("a", kTen, kTen + kHour));
  // The flag goes up between the pause and the box, so the pass has to look at it again after
  // pausing the player.
  services_.pause_player = [] { shared_state::stop_requested.store(true); };
  EXPECT_EQ(pass(), PassEnd::stop);
  EXPECT_TRUE(rings_.empty());
  EXPECT_EQ(warning(), std::nullopt);
}

TEST_F(AlarmPass, TwoDueAtTheSameMomentRingOneAfterTheOther) {
  add_event(event("b", kTen, kTen + kHour));
  add_event(event("a", kTen, kTen + 2 * kHour));
  answers_ = {AlarmAnswer::acknowledge, AlarmAnswer::acknowledge};
  // Each pass rings for one alarm at most. Both are due at 09:55, so the map order puts "a" first
  // although it was added second, and the third pass finds nothing.
  pass();
  pass();
  pass();
  ASSERT_EQ(rings_.size(), 2u);
  EXPECT_EQ(rings_[0].text.main_line, "Event a");
  EXPECT_EQ(rings_[1].text.main_line, "Event b");
}

// A sync while the box is open: the feed moves the occurrence to 13:00 (a moved instance keeps
// its id), or only retitles it.
struct ResyncCase {
  const char* name;
  std::uint64_t new_start;
  // The answer counts only while the event still has the scheduled time that the box showed; a new
  // title alone does not matter.
  bool answer_applies;
};

const ResyncCase kResyncCases[] = {
    {"MovedTheAnswerIsForTheOldTimeAndTheNewOneRings", kTen + 3 * kHour + 7 * kMinute, false},
    {"RetitledTheAnswerStands", kTen, true},
};

class AlarmResynced : public AlarmPass, public testing::WithParamInterface<ResyncCase> {};

TEST_P(AlarmResynced, WhileTheBoxIsOpen) {
  const ResyncCase& c = GetParam();
  storage::CalendarEvent feed_event = event("a", kTen, kTen + kHour);
  feed_event.source = storage::CalendarSource::outlook;
  ASSERT_TRUE(calendar::apply_feed_events(state_->lock()->store, storage::CalendarSource::outlook, {feed_event}).ok());
  answers_ = {AlarmAnswer::acknowledge, AlarmAnswer::snooze_short};
  // The hook locks the state itself, so the pass must not hold the lock while the box is open.
  during_box_ = [&] {
    // Only the first box sees a sync; the second one has to ring for the moved event undisturbed.
    if (rings_.size() > 1) return;
    storage::CalendarEvent moved = feed_event;
    moved.title = "Moved";
    moved.start_ms = c.new_start;
    moved.end_ms = c.new_start + kHour;
    ASSERT_TRUE(calendar::apply_feed_events(state_->lock()->store, storage::CalendarSource::outlook, {moved}).ok());
  };
  pass();
  const storage::CalendarEvent after = stored().calendar_events.at("a");
  EXPECT_EQ(after.alarm_acknowledged, c.answer_applies);
  EXPECT_EQ(after.start_ms, c.new_start);
  if (c.answer_applies) return;
  now_ = c.new_start - 5 * kMinute;
  pass();
  ASSERT_EQ(rings_.size(), 2u);
  // The fake local time has a fixed hour of 12; only the minute, 7, comes from the new start.
  EXPECT_TRUE(rings_[1].text.details.starts_with("Scheduled time: 2026-07-01 12:07\nCalendar: Outlook\n"))
      << rings_[1].text.details;
  EXPECT_EQ(stored().calendar_events.at("a").snooze_until_ms, now_ + 5 * kMinute);
}

INSTANTIATE_TEST_SUITE_P(Alarm, AlarmResynced, testing::ValuesIn(kResyncCases),
                         [](const testing::TestParamInfo<ResyncCase>& i) { return std::string(i.param.name); });

TEST_F(AlarmPass, AnEventRemovedWhileTheBoxWasOpenIsLeftAlone) {
  add_event(event("a", kTen, kTen + kHour));
  answers_ = {AlarmAnswer::snooze_short};
  during_box_ = [&] { state_->lock()->store.data.calendar_events.clear(); };
  pass();
  EXPECT_TRUE(data().calendar_events.empty());
  EXPECT_EQ(warning(), std::nullopt);
  // add_event changes memory only, so the file would exist only if the pass had saved.
  EXPECT_FALSE(os::file_info(os::path_join(dir_.path(), "state.json"))->exists);  // nothing to save
}

TEST_F(AlarmPass, AFailedSaveAfterTheAnswerBecomesTheWarning) {
  add_event(event("a", kTen, kTen + kHour));
  ASSERT_TRUE(os::write_file(os::path_join(dir_.path(), "file"), "x", false).ok());
  state_->lock()->store.state_path = os::path_join(dir_.path(), "file/state.json");  // its folder is a file
  answers_ = {AlarmAnswer::acknowledge};
  pass();
  ASSERT_TRUE(warning().has_value());
  EXPECT_FALSE(warning()->empty());
  // The text of the failed save depends on the system, so the test asks only that it is there and
  // is not the other warning.
  EXPECT_NE(*warning(), kAlarmInterruptedWarning);
  EXPECT_TRUE(data().calendar_events.at("a").alarm_acknowledged);  // kept for the next save
}

TEST_F(AlarmPass, EventsEndedMoreThanADayAgoAreForgottenAndSaved) {
  now_ = kTen + 30 * kHour;
  add_event(event("old", kTen, now_ - kForgetAfterMs - 1));
  // Acknowledged, so that it cannot ring and only the forgetting is seen.
  add_event(acknowledged(event("kept", kTen, now_)));
  EXPECT_EQ(pass(), PassEnd::sleep);
  const storage::AppData saved = stored();
  EXPECT_EQ(saved.calendar_events.count("old"), 0u);
  EXPECT_TRUE(saved.calendar_event_tombstones.empty());
  EXPECT_EQ(saved.updated_at_ms, now_);
  EXPECT_EQ(saved.calendar_events.count("kept"), 1u);
  EXPECT_EQ(repaints_, 1);
  EXPECT_TRUE(rings_.empty());
}

TEST_F(AlarmPass, APoisonedLockSkipsThePass) {
  add_event(event("a", kTen, kTen + kHour));
  test_support::poison(*state_);
  // The pass ends with sleep and not with stop, so a poisoned lock does not end the worker.
  EXPECT_EQ(pass(), PassEnd::sleep);
  EXPECT_TRUE(events_.empty());
}

TEST(AlarmWorker, ReturnsAtOnceWhenStoppedAndAfterTheSleepThatSawTheStop) {
  shared_state::SharedStateHandle state = shared_state::make_shared_state(storage::StateStore{});
  int sleeps = 0;
  // The services in the middle stay empty: without events no pass gets as far as calling them.
  AlarmServices services{[] { return std::uint64_t{0}; },
                         {},
                         {},
                         {},
                         {},
                         [&](std::chrono::milliseconds interval) {
                           EXPECT_EQ(interval, std::chrono::milliseconds(1000));
                           // The flag goes up inside the third sleep, and the worker has to return
                           // without a fourth.
                           if (++sleeps == 3) shared_state::stop_requested.store(true);
                         }};
  alarm_worker(*state, services);
  EXPECT_EQ(sleeps, 3);
  // The flag is still set, so this call returns before its first sleep and the count stays at 3.
  alarm_worker(*state, services);
  EXPECT_EQ(sleeps, 3);
  // This test does not use the fixture, so it clears the shared flag itself.
  shared_state::stop_requested.store(false);
}

}  // namespace
}  // namespace velmot::alarm
