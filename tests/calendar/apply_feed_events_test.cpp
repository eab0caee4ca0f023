/*
 * Runs imports of a calendar feed into a store opened in a temporary folder and checks what is
 * merged, stamped, removed and written. An import hands over the feed's whole list: listed events
 * are added or updated, events that the last import brought but the list lacks get a tombstone,
 * and the ids are recorded for the next import. The clocks are fields of the fixtures, so a test
 * moves time by changing them. One fixture looks at the store alone; the other adds a OneDrive
 * folder, where a save also merges the computer's own device file back in.
 */
#include "calendar/apply_feed_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/cloud_state.h"
#include "storage/stamp_trust.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace velmot::calendar {
namespace {

using storage::CalendarEvent;
using storage::CalendarSource;

// The wall clock starts here in both fixtures, so expected stamps can be written as kNow plus an
// offset in milliseconds.
constexpr std::uint64_t kNow = 1'700'000'000'000;

// Builds an event that starts about 28 hours after kNow and lasts 30 minutes, with its alarm at
// the start. Its stamp lies well before kNow, so an import that has to stamp it uses the current
// time unless the test sets a later one.
CalendarEvent event(const std::string& id, CalendarSource source = CalendarSource::outlook) {
  CalendarEvent e;
  e.id = id;
  e.title = "Standup";
  e.start_ms = 1'700'100'000'000;
  e.end_ms = 1'700'101'800'000;
  e.alarm_at_ms = e.start_ms;
  e.source = source;
  e.provider_event_id = "uid|" + std::to_string(e.start_ms);
  e.updated_at_ms = 1'600'000'000'000;
  return e;
}

class ApplyFeedEvents : public testing::Test {
 protected:
  void SetUp() override {
    // The first clock reads now_ through this at the time of the call, so a test can move it after
    // the store is open. The second stands still at 0.
    Result<storage::StateStore> opened =
        storage::open_store_in(dir_.path(), {[this] { return now_; }, [] { return 0; }});
    ASSERT_TRUE(opened.ok()) << opened.error().text;
    store_ = std::move(opened).value();
  }

  // Stores `e` as the user left it: acknowledged and snoozed.
  void store_answered(CalendarEvent e) {
    e.alarm_acknowledged = true;
    e.snooze_until_ms = kNow + 600'000;
    store_.data.calendar_events[e.id] = e;
  }

  // Reads the state back from disk, so that a test can tell a merge that was saved from one that
  // only changed the store in memory. If decoding fails, the test is marked as failed and goes on
  // with empty data.
  storage::AppData saved() const {
    Result<storage::AppData> data = storage::decode_app_data(*os::read_file(dir_.file("state.json")));
    EXPECT_TRUE(data.ok());
    return data ? *data : storage::AppData{};
  }

  test_support::TempDir dir_;
  std::uint64_t now_ = kNow;
  storage::StateStore store_;
};

// A change made to an incoming copy, whether the user's acknowledgement and snooze outlive it, and
// whether the merged event gets a new stamp.
struct ChangeCase {
  const char* name;
  std::function<void(CalendarEvent&)> change;
  bool keeps_answers;
  bool restamped = true;
};

// Title and provider id are replaced and stamped but leave the answers alone. The start, the end,
// the all-day flag and the alarm time each drop them, even for a shift of one millisecond, because
// the user answered an alarm for other times.
const ChangeCase kChanges[] = {
    {"Nothing", [](CalendarEvent&) {}, true, false},
    {"TitleOnly", [](CalendarEvent& e) { e.title = "Standup (moved room)"; }, true},
    {"ProviderIdOnly", [](CalendarEvent& e) { e.provider_event_id = "other"; }, true},
    {"StartByOneMinute", [](CalendarEvent& e) { e.start_ms += 60'000; }, false},
    {"End", [](CalendarEvent& e) { e.end_ms += 1; }, false},
    {"AllDay", [](CalendarEvent& e) { e.all_day = true; }, false},
    {"AlarmTime", [](CalendarEvent& e) { *e.alarm_at_ms += 1; }, false},
    {"AlarmTimeGone", [](CalendarEvent& e) { e.alarm_at_ms.reset(); }, false},
};

class ApplyFeedEventsChange : public ApplyFeedEvents, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ApplyFeedEventsChange, AnswersSurviveOnlyWhenTheTimesStay) {
  const ChangeCase& c = GetParam();
  CalendarEvent before = event("ical-a");
  before.updated_at_ms = kNow + 5;  // a merge from a computer whose clock runs ahead
  store_answered(before);
  CalendarEvent incoming = event("ical-a");
  c.change(incoming);

  // The incoming copy carries an older stamp than the stored one, yet its content must win: for
  // this source the feed decides what an event looks like, and the stamps only order copies
  // between computers.
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {incoming}).ok());
  const CalendarEvent& merged = store_.data.calendar_events.at("ical-a");
  EXPECT_EQ(merged.title, incoming.title);
  EXPECT_EQ(merged.start_ms, incoming.start_ms);
  if (c.keeps_answers) {
    EXPECT_TRUE(merged.alarm_acknowledged);
    EXPECT_EQ(merged.snooze_until_ms, kNow + 600'000);
  } else {
    EXPECT_FALSE(merged.alarm_acknowledged);
    EXPECT_EQ(merged.snooze_until_ms, std::nullopt);
  }
  // Nothing new keeps the stored time; a change is stamped after it even with the clock behind,
  // so that it wins on every computer.
  EXPECT_EQ(merged.updated_at_ms, c.restamped ? kNow + 6 : kNow + 5);
  EXPECT_EQ(saved().calendar_events.at("ical-a"), merged);
}

INSTANTIATE_TEST_SUITE_P(Calendar, ApplyFeedEventsChange, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });

TEST_F(ApplyFeedEvents, ReTimedEventTakesTheNewestOfItsTimes) {
  store_answered(event("ical-a"));  // stored at 1'600'000'000'000
  CalendarEvent moved = event("ical-a");
  moved.start_ms += 60'000;
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {moved}).ok());
  // Three times compete: the stored stamp and the incoming one, both at 1'600'000'000'000, and the
  // clock at kNow. The clock is the latest.
  EXPECT_EQ(store_.data.calendar_events.at("ical-a").updated_at_ms, kNow);

  moved.start_ms += 60'000;
  moved.updated_at_ms = kNow + 100;
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {moved}).ok());
  // Now the feed's own stamp is the latest: kNow + 100 beats both the clock and the stored stamp,
  // which are at kNow.
  EXPECT_EQ(store_.data.calendar_events.at("ical-a").updated_at_ms, kNow + 100);
}

// A stored time at the end of time (or a feed's, or one from a clock years ahead) counts as the
// latest this clock believes: what replaces it, and the mark that removes it, can still expire.
TEST_F(ApplyFeedEvents, StampsBeyondTheTrustedBoundCountAsTheBound) {
  const std::uint64_t bound = storage::trusted_until(kNow);
  CalendarEvent stored = event("ical-a");
  stored.updated_at_ms = UINT64_MAX;
  store_.data.calendar_events[stored.id] = stored;
  store_.data.calendar_events["ical-b"] = stored;
  store_.data.calendar_events["ical-b"].id = "ical-b";
  // The record of the last import has to name both events. Without it the import could not tell
  // that ical-b came from this feed and would leave it in place.
  store_.feed_ids[CalendarSource::outlook] = {"ical-a", "ical-b"};
  CalendarEvent moved = event("ical-a");
  moved.start_ms += 1;
  CalendarEvent fresh = event("ical-c");
  fresh.updated_at_ms = UINT64_MAX;
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {moved, fresh}).ok());
  // The stored UINT64_MAX counts as the bound, and the change must come after it, hence bound + 1.
  // Adding one to the raw value would wrap round to 0 and make the newest copy look like the
  // oldest.
  EXPECT_EQ(store_.data.calendar_events.at("ical-a").updated_at_ms, bound + 1);
  // A new event has no stored copy to beat, so its own stamp is just cut down to the bound.
  EXPECT_EQ(store_.data.calendar_events.at("ical-c").updated_at_ms, bound);
  EXPECT_EQ(store_.data.calendar_event_tombstones.at("ical-b"), bound + 1);
}

TEST_F(ApplyFeedEvents, NewEventIsStampedNoEarlierThanNow) {
  CalendarEvent fresh = event("ical-new");
  CalendarEvent later = event("ical-later");
  later.updated_at_ms = kNow + 9;
  // The stamp is the later of the clock and the feed's time: the first event is raised to kNow,
  // the second keeps kNow + 9.
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {fresh, later}).ok());
  EXPECT_EQ(store_.data.calendar_events.at("ical-new").updated_at_ms, kNow);
  EXPECT_EQ(store_.data.calendar_events.at("ical-later").updated_at_ms, kNow + 9);
  EXPECT_FALSE(store_.data.calendar_events.at("ical-new").alarm_acknowledged);
}

TEST_F(ApplyFeedEvents, WhatLeftTheFeedIsTombstonedAndComesBackWithoutItsTombstone) {
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {event("ical-gone"), event("ical-stays")}).ok());
  store_answered(event("ical-gone"));
  // These two come from other sources and are missing from the Outlook list as well. The import
  // must not take that for a removal.
  store_.data.calendar_events["ical-google"] = event("ical-google", CalendarSource::google);
  store_.data.calendar_events["local-1"] = event("local-1", CalendarSource::local);

  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {event("ical-stays")}).ok());
  EXPECT_FALSE(store_.data.calendar_events.contains("ical-gone"));
  EXPECT_EQ(store_.data.calendar_event_tombstones.at("ical-gone"), kNow);
  EXPECT_TRUE(store_.data.calendar_events.contains("ical-stays"));
  EXPECT_TRUE(store_.data.calendar_events.contains("ical-google"));
  EXPECT_TRUE(store_.data.calendar_events.contains("local-1"));
  EXPECT_EQ(store_.data.calendar_event_tombstones.size(), 1u);
  EXPECT_EQ(saved().calendar_event_tombstones, store_.data.calendar_event_tombstones);

  // The clock moves on so that the returning event gets a stamp later than its tombstone, which
  // was made at kNow.
  now_ = kNow + 60'000;
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {event("ical-stays"), event("ical-gone")}).ok());
  EXPECT_TRUE(store_.data.calendar_event_tombstones.empty());
  const CalendarEvent& back = store_.data.calendar_events.at("ical-gone");
  EXPECT_FALSE(back.alarm_acknowledged);  // it went away; its answers went with it
  EXPECT_EQ(back.updated_at_ms, kNow + 60'000);
  EXPECT_EQ(store_.data.updated_at_ms, kNow + 60'000);
}

// A tombstone already present when the feed still lists the event, and whether it keeps the event
// away.
struct MarkCase {
  const char* name;
  std::uint64_t mark;
  bool stays_deleted;
};
// The import stamps its event with kNow, and the marks are measured against that. A mark 5 minutes
// ahead is still within the trusted bound and wins; one 11 minutes ahead lies beyond it and is
// cleared like an old one.
const MarkCase kMarks[] = {
    // Made after this copy, by a computer whose window no longer holds the occurrence.
    {"NewerThanTheImportsStamp", kNow + 5 * 60'000, true},
    {"OlderThanIt", kNow - 1, false},
    // From a clock no computer believes: it cannot keep a current event away.
    {"BeyondTheTrustedBound", kNow + 11 * 60'000, false},
};
class ApplyFeedEventsMark : public ApplyFeedEvents, public testing::WithParamInterface<MarkCase> {};

TEST_P(ApplyFeedEventsMark, AnImportClearsOnlyAMarkNotNewerThanItsStamp) {
  const MarkCase& c = GetParam();
  store_.data.calendar_event_tombstones["ical-a"] = c.mark;
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {event("ical-a")}).ok());
  EXPECT_EQ(store_.data.calendar_events.contains("ical-a"), !c.stays_deleted);
  EXPECT_EQ(store_.data.calendar_event_tombstones.contains("ical-a"), c.stays_deleted);
  if (!c.stays_deleted) return;
  // The next pass finds nothing new and writes nothing.
  ASSERT_TRUE(os::write_file(dir_.file("state.json"), "untouched", false).ok());
  // The import's stamp would now be kNow plus one minute, still before the mark at kNow plus five,
  // so the event must stay deleted.
  now_ += 60'000;
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {event("ical-a")}).ok());
  EXPECT_EQ(*os::read_file(dir_.file("state.json")), "untouched");
}
INSTANTIATE_TEST_SUITE_P(Calendar, ApplyFeedEventsMark, testing::ValuesIn(kMarks),
                         [](const testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

TEST_F(ApplyFeedEvents, EmptyListClearsOnlyThatFeedAndOtherSourcesInTheListAreIgnored) {
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::google, {event("ical-g", CalendarSource::google)}).ok());
  store_.data.calendar_events["ical-o"] = event("ical-o");
  // The only event in the list belongs to Outlook, so for the Google import the list is as good as
  // empty: ical-g is tombstoned, and the stray event is neither stored nor given a tombstone.
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::google, {event("ical-stray", CalendarSource::outlook)}).ok());
  EXPECT_EQ(store_.data.calendar_events.size(), 1u);
  EXPECT_TRUE(store_.data.calendar_events.contains("ical-o"));
  EXPECT_EQ(store_.data.calendar_event_tombstones.count("ical-g"), 1u);
  EXPECT_EQ(store_.data.calendar_event_tombstones.count("ical-stray"), 0u);
}

TEST_F(ApplyFeedEvents, AReopenedStoreRemovesWhatItsLastImportBrought) {
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, {event("ical-a"), event("ical-b")}).ok());
  // Opening the same folder again drops what the first store held in memory, so the next import
  // can know of ical-a only from the files.
  Result<storage::StateStore> reopened =
      storage::open_store_in(dir_.path(), {[this] { return now_; }, [] { return 0; }});
  ASSERT_TRUE(reopened.ok()) << reopened.error().text;
  ASSERT_TRUE(apply_feed_events(*reopened, CalendarSource::outlook, {event("ical-b")}).ok());
  EXPECT_FALSE(reopened->data.calendar_events.contains("ical-a"));
  EXPECT_EQ(reopened->data.calendar_event_tombstones.count("ical-a"), 1u);
  EXPECT_EQ(storage::feed_ids_path(*reopened), dir_.file("calendar-feed-ids.json"));
  // The record is replaced, not added to: after the second import it names just what that import
  // brought. Ids left in it would be treated as removed again later.
  EXPECT_EQ(*os::read_file(dir_.file("calendar-feed-ids.json")), R"({"outlook":["ical-b"]})");
}

struct RecordCase {
  const char* name;
  std::optional<std::string> file;  // calendar-feed-ids.json, none when missing
};
// A record can be absent, cut off, of the wrong type, or sound but silent about Outlook. All of
// these must count as no record for this feed, which is different from a record with an empty
// list.
const RecordCase kUnrecorded[] = {
    {"Missing", std::nullopt},
    {"NotJson", "{\"outlook\":[\"ical-a\""},
    {"NotAList", R"({"outlook":"ical-a"})"},
    {"NotTexts", R"({"outlook":[1,2]})"},
    {"OtherFeedOnly", R"({"google":["ical-a"]})"},
};
class ApplyFeedEventsUnrecorded : public ApplyFeedEvents, public testing::WithParamInterface<RecordCase> {};

// The first import after an update of the program (or with a damaged record) cannot tell this
// computer's events from those another computer's link brought, so it removes none.
TEST_P(ApplyFeedEventsUnrecorded, FirstImportRemovesNothingAndRecordsWhatItBrought) {
  const RecordCase& c = GetParam();
  if (c.file) {
    ASSERT_TRUE(os::write_file(dir_.file("calendar-feed-ids.json"), *c.file, false).ok());
  }
  // The event goes straight into the store and is saved without an import, so no record names it,
  // just like an event that came from another computer.
  store_.data.calendar_events["ical-a"] = event("ical-a");
  ASSERT_TRUE(storage::save_state(store_).ok());
  Result<storage::StateStore> reopened =
      storage::open_store_in(dir_.path(), {[this] { return now_; }, [] { return 0; }});
  ASSERT_TRUE(reopened.ok()) << reopened.error().text;
  storage::StateStore& store = *reopened;

  ASSERT_TRUE(apply_feed_events(store, CalendarSource::outlook, {event("ical-b")}).ok());
  EXPECT_TRUE(store.data.calendar_events.contains("ical-a"));
  EXPECT_TRUE(store.data.calendar_event_tombstones.empty());
  // Now there is a record, and it names ical-b alone. The empty list therefore removes ical-b,
  // while ical-a stays because no import here brought it.
  ASSERT_TRUE(apply_feed_events(store, CalendarSource::outlook, {}).ok());
  EXPECT_TRUE(store.data.calendar_events.contains("ical-a"));
  EXPECT_FALSE(store.data.calendar_events.contains("ical-b"));
  EXPECT_EQ(store.data.calendar_event_tombstones.count("ical-b"), 1u);
}
INSTANTIATE_TEST_SUITE_P(Calendar, ApplyFeedEventsUnrecorded, testing::ValuesIn(kUnrecorded),
                         [](const testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

TEST_F(ApplyFeedEvents, AFeedThatDidNotChangeWritesNothing) {
  const std::vector<CalendarEvent> feed{event("ical-a"), event("ical-b")};
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, feed).ok());
  // Both files are overwritten with a marker text, so that any save would show by replacing it.
  for (const char* name : {"state.json", "calendar-feed-ids.json"}) {
    ASSERT_TRUE(os::write_file(dir_.file(name), "untouched", false).ok());
  }
  // With the clock moved on, stamping unchanged events with the current time would alter the data
  // and cause a write.
  now_ += 60'000;
  ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, feed).ok());
  for (const char* name : {"state.json", "calendar-feed-ids.json"}) {
    EXPECT_EQ(*os::read_file(dir_.file(name)), "untouched") << name;
  }
}

// A computer whose OneDrive folder holds its own device file, the minutes moved by hand.
class ApplyFeedEventsShared : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::create_directories(os::path_join(onedrive_, "Quorlin")).ok());
    Result<storage::StateStore> opened =
        storage::open_store_in(dir_.file("data"), {[this] { return now_; }, [this] { return mono_; }});
    ASSERT_TRUE(opened.ok()) << opened.error().text;
    store_ = std::move(opened).value();
  }
  // A minute later, the sync pass applies the feed; its save runs the cloud pass that is due.
  void minute_with(const std::vector<CalendarEvent>& feed) {
    // Both clocks move together, as they would in real time: the wall clock gives the stamps, and
    // the other is the store's monotonic clock.
    now_ += 60'000;
    mono_ += 60'000;
    ASSERT_TRUE(apply_feed_events(store_, CalendarSource::outlook, feed).ok());
  }
  // Decodes what this computer shares with others: the file named after its device id in the
  // devices folder under OneDrive.
  storage::AppData own_file() const {
    const std::string path =
        os::path_join(os::path_join(os::path_join(onedrive_, "Quorlin"), "devices"), store_.device_id + ".json");
    Result<storage::AppData> data = storage::decode_app_data(*os::read_file(path));
    EXPECT_TRUE(data.ok());
    return data ? *data : storage::AppData{};
  }

  test_support::TempDir dir_;
  // The order of these fields matters, since they are initialised from top to bottom: the path
  // needs dir_, and the environment variable below needs the path.
  std::string onedrive_ = dir_.file("OneDrive");
  test_support::ScopedEnv env_onedrive_{"OneDrive", onedrive_};
  // The other two OneDrive variables get no value, so that a real OneDrive folder of the person
  // running the test does not come into play.
  test_support::ScopedEnv env_consumer_{"OneDriveConsumer", std::nullopt};
  test_support::ScopedEnv env_commercial_{"OneDriveCommercial", std::nullopt};
  std::uint64_t now_ = kNow;
  storage::MonotonicMs mono_ = 0;
  storage::StateStore store_;
};

TEST_F(ApplyFeedEventsShared, ImportCloudPassAndImportAgainLeaveNoTombstone) {
  minute_with({event("ical-x"), event("ical-y")});
  minute_with({event("ical-y")});  // x left the feed: tombstoned, and the pass shares that
  ASSERT_EQ(own_file().calendar_event_tombstones.count("ical-x"), 1u);
  // Several rounds are needed because the tombstone could come back later: a pass that merged it
  // from the own file would store it and write it out again for the next one.
  for (int minute = 0; minute < 4; ++minute) {
    SCOPED_TRACE(minute);
    // Back in the feed. Each pass merges the own file, which held the tombstone until this pass.
    minute_with({event("ical-x"), event("ical-y")});
    EXPECT_TRUE(store_.data.calendar_events.contains("ical-x"));
    EXPECT_EQ(store_.data.calendar_event_tombstones.count("ical-x"), 0u);
    EXPECT_EQ(own_file().calendar_event_tombstones.count("ical-x"), 0u);
    EXPECT_EQ(own_file().calendar_events.count("ical-x"), 1u);
  }
}

// This computer's clock stands 5 minutes behind the feed's server: the edit is stamped with the
// server's LAST-MODIFIED, ahead of this clock, and the cancellation comes 3 minutes later. The
// mark must win over the copy that the own device file still holds when the next pass merges it.
TEST_F(ApplyFeedEventsShared, ACancellationWinsOverTheCopyStampedByTheServersClockAhead) {
  CalendarEvent edited = event("ical-x");
  // minute_with moves the clock by a minute before it imports, so that minute is added here to
  // leave the stamp 5 minutes ahead at the import: the clock reads kNow + 1 minute, the stamp kNow
  // + 6.
  edited.updated_at_ms = now_ + 60'000 + 5 * 60'000;
  minute_with({edited, event("ical-y")});
  ASSERT_EQ(own_file().calendar_events.at("ical-x").updated_at_ms, edited.updated_at_ms);
  // With the minute added by minute_with, the cancellation comes at kNow + 4 minutes, still 2
  // minutes before the event's stamp. A mark stamped with the clock alone would lose to the copy
  // in the own file.
  now_ += 2 * 60'000;
  mono_ += 2 * 60'000;
  minute_with({event("ical-y")});  // cancelled; the pass merges the own file before it writes it
  // Each round takes two minutes, one for a cloud pass alone and one for an import, so the clock
  // runs far past the event's stamp. The event must not return before, at or after that point.
  for (int minute = 0; minute < 60; ++minute) {
    SCOPED_TRACE(minute);
    EXPECT_FALSE(store_.data.calendar_events.contains("ical-x"));
    EXPECT_GT(store_.data.calendar_event_tombstones.at("ical-x"), edited.updated_at_ms);
    mono_ += 60'000;
    now_ += 60'000;
    ASSERT_TRUE(storage::cloud_tick(store_).ok());
    minute_with({event("ical-y")});
  }
  EXPECT_FALSE(own_file().calendar_events.contains("ical-x"));
}

TEST_F(ApplyFeedEvents, FailedSaveIsReturnedAndTheMergeStaysInMemory) {
  ASSERT_TRUE(os::write_file(dir_.file("blocker"), "", false).ok());
  // The blocker is a plain file, so no path below it can be created and the save has to fail.
  store_.state_path = dir_.file("blocker/state.json");
  const Status applied = apply_feed_events(store_, CalendarSource::outlook, {event("ical-a")});
  ASSERT_FALSE(applied.ok());
  EXPECT_FALSE(applied.error().text.empty());
  // The merge is not rolled back when the save fails, so the caller gets the error while the event
  // is already usable in memory.
  EXPECT_TRUE(store_.data.calendar_events.contains("ical-a"));
}

}  // namespace
}  // namespace velmot::calendar
