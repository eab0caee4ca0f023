// Two computers of one user, simulated as stores with their own data folders and clocks over one
// OneDrive folder, each running its feed imports, cloud ticks and alarm answers minute by minute:
// an answer given on one stays given on both, and neither computer's feed removes the other's
// events, with either clock ahead.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "alarm/alarm_answer.h"
#include "alarm/alarm_schedule.h"
#include "calendar/apply_feed_events.h"
#include "calendar/ical/ical_import.h"
#include "os/os.h"
#include "os/path.h"
#include "storage/alarm_settings.h"
#include "storage/cloud_state.h"
#include "storage/state_store.h"
#include "test_support/ics_text.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace velmot::alarm {
namespace {

using storage::CalendarEvent;
using storage::CalendarSource;
using test_support::ScopedEnv;

constexpr std::uint64_t kStart = 1'750'000'000'000;
constexpr std::int64_t kMinute = 60'000;

struct Computer {
  std::string name;
  std::int64_t clock_offset_ms = 0;  // how far its clock stands from the true time
  std::uint64_t wall = 0;
  storage::MonotonicMs mono = 0;
  storage::StateStore store;
};

// An occurrence as the import delivers it: no answers, stamped with the feed's LAST-MODIFIED.
CalendarEvent occurrence(const std::string& id, std::uint64_t start, std::uint64_t last_modified = 0) {
  CalendarEvent e;
  e.id = id;
  e.title = "Planning " + id;
  e.start_ms = start;
  e.end_ms = start + 30 * kMinute;
  e.alarm_at_ms = start;
  e.source = CalendarSource::outlook;
  e.provider_event_id = id + "|" + std::to_string(start);
  e.updated_at_ms = last_modified;
  return e;
}

class TwoComputers : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(os::create_directories(os::path_join(onedrive_, "Quorlin")).ok()); }

  Computer& start(const std::string& name, std::int64_t clock_offset_ms) {
    EXPECT_TRUE(os::set_env("COMPUTERNAME", name).ok());
    auto c = std::make_unique<Computer>();
    c->name = name;
    c->clock_offset_ms = clock_offset_ms;
    Computer* self = c.get();
    set_clocks(*self);
    Result<storage::StateStore> store = storage::open_store_in(
        tmp_.file("data-" + name), {[self] { return self->wall; }, [self] { return self->mono; }});
    EXPECT_TRUE(store.ok()) << store.error().text;
    if (store.ok()) c->store = std::move(store).value();
    computers_.push_back(std::move(c));
    return *computers_.back();
  }

  // The program started again on `c`, from its own state.json.
  void restart(Computer& c) {
    EXPECT_TRUE(os::set_env("COMPUTERNAME", c.name).ok());
    set_clocks(c);
    Computer* self = &c;
    Result<storage::StateStore> store = storage::open_store_in(
        tmp_.file("data-" + c.name), {[self] { return self->wall; }, [self] { return self->mono; }});
    ASSERT_TRUE(store.ok()) << store.error().text;
    c.store = std::move(store).value();
  }

  void minute_passes() { now_ += kMinute; }

  void set_clocks(Computer& c) const {
    c.wall = static_cast<std::uint64_t>(static_cast<std::int64_t>(now_) + c.clock_offset_ms);
    c.mono = static_cast<storage::MonotonicMs>(now_ - kStart);
  }

  // The sync pass applying the feed; its save runs the cloud pass when one is due.
  void import(Computer& c, const std::vector<CalendarEvent>& feed) {
    set_clocks(c);
    const Status applied = calendar::apply_feed_events(c.store, CalendarSource::outlook, feed);
    ASSERT_TRUE(applied.ok()) << applied.error().text;
  }

  // The media watcher's cloud check.
  void tick(Computer& c) {
    set_clocks(c);
    const Status ticked = storage::cloud_tick(c.store);
    ASSERT_TRUE(ticked.ok()) << ticked.error().text;
  }

  // The user's answer in the alarm box, as the alarm worker records it.
  void answer(Computer& c, const std::string& id, AlarmAnswer given) {
    set_clocks(c);
    const std::uint64_t shown = scheduled_ms(c.store.data.calendar_events.at(id));
    ASSERT_TRUE(
        apply_alarm_answer(c.store.data, id, shown, given, storage::effective_snooze_pair(c.store.data), c.wall));
    ASSERT_TRUE(storage::save_state(c.store).ok());
  }

  // The alarm worker's pass that forgets ended events.
  void forget(Computer& c) {
    set_clocks(c);
    if (forget_ended_events(c.store.data, c.wall, c.wall)) {
      ASSERT_TRUE(storage::save_state(c.store).ok());
    }
  }

  // The sync pass on the feed's text, imported over the window around the computer's own time.
  void import_text(Computer& c, const std::string& text) {
    set_clocks(c);
    Result<std::vector<CalendarEvent>> events = calendar::ical::import_calendar_feed(text, CalendarSource::outlook, c.wall);
    ASSERT_TRUE(events.ok()) << events.error().text;
    import(c, *events);
  }

  static bool acknowledged(const Computer& c, const std::string& id) {
    const auto it = c.store.data.calendar_events.find(id);
    return it != c.store.data.calendar_events.end() && it->second.alarm_acknowledged;
  }

  test_support::TempDir tmp_;
  std::string onedrive_ = tmp_.file("OneDrive");
  ScopedEnv env_onedrive_{"OneDrive", onedrive_};
  ScopedEnv env_consumer_{"OneDriveConsumer", std::nullopt};
  ScopedEnv env_commercial_{"OneDriveCommercial", std::nullopt};
  ScopedEnv env_computer_{"COMPUTERNAME", std::nullopt};
  ScopedEnv env_user_{"USERNAME", "ann"};
  std::uint64_t now_ = kStart;  // the true time
  std::vector<std::unique_ptr<Computer>> computers_;
};

struct Clocks {
  const char* name;
  std::int64_t first_offset_ms;
  std::int64_t second_offset_ms;
};
const Clocks kClocks[] = {
    {"FirstBehindSecondAhead", -10 * kMinute, 10 * kMinute},
    {"FirstAheadSecondBehind", 10 * kMinute, -10 * kMinute},
};
class TwoComputersClocks : public TwoComputers, public testing::WithParamInterface<Clocks> {};

// Each computer holds its own link to the same source: a different calendar, or a link one of
// them has just changed. Ten minutes of passes remove nothing, and the answer stays.
TEST_P(TwoComputersClocks, OneComputersFeedLeavesTheOthersEventsAndAnswersAlone) {
  Computer& a = start("DESKTOP", GetParam().first_offset_ms);
  Computer& b = start("LAPTOP", GetParam().second_offset_ms);
  const std::uint64_t soon = kStart + 2 * 86'400'000;
  const std::vector<CalendarEvent> feed_a{occurrence("ical-a1", soon), occurrence("ical-a2", soon + 3'600'000)};
  const std::vector<CalendarEvent> feed_b{occurrence("ical-b1", soon), occurrence("ical-b2", soon + 7'200'000)};
  const std::set<std::string> all{"ical-a1", "ical-a2", "ical-b1", "ical-b2"};

  int removals = 0;
  std::vector<std::set<std::string>> held(2);
  const auto count_removals = [&] {
    for (std::size_t i = 0; i < 2; ++i) {
      std::set<std::string> now;
      for (const auto& [id, e] : computers_[i]->store.data.calendar_events) now.insert(id);
      for (const std::string& id : held[i]) removals += !now.contains(id);
      held[i] = now;
    }
  };
  for (int minute = 0; minute < 10; ++minute) {
    minute_passes();
    import(a, feed_a);
    count_removals();
    tick(a);
    count_removals();
    import(b, feed_b);
    count_removals();
    if (minute == 2) answer(b, "ical-b1", AlarmAnswer::acknowledge);
    tick(b);
    count_removals();
  }
  EXPECT_EQ(removals, 0);
  for (const Computer* c : {&a, &b}) {
    SCOPED_TRACE(c->name);
    std::set<std::string> ids;
    for (const auto& [id, e] : c->store.data.calendar_events) ids.insert(id);
    EXPECT_EQ(ids, all);
    EXPECT_TRUE(c->store.data.calendar_event_tombstones.empty());
    EXPECT_TRUE(acknowledged(*c, "ical-b1")) << "the acknowledgement of b1 is lost";
  }

  // What leaves a feed is still removed everywhere: at once where the clocks stand within the
  // margin of each other, and for clocks further apart once the later one's mark is believed.
  minute_passes();
  import(b, {feed_b[0]});
  tick(b);
  for (int minute = 0; minute <= 10; ++minute) {
    minute_passes();
    tick(a);
  }
  EXPECT_FALSE(a.store.data.calendar_events.contains("ical-b2"));
  EXPECT_EQ(a.store.data.calendar_event_tombstones.count("ical-b2"), 1u);
}

// The organiser renames the event after the answer, and the server stamps the new version ahead
// of both clocks: both imports give the same time to their copies, only one of them answered.
TEST_P(TwoComputersClocks, AnEditAfterTheAnswerKeepsItOnBothComputers) {
  Computer& a = start("DESKTOP", GetParam().first_offset_ms);
  Computer& b = start("LAPTOP", GetParam().second_offset_ms);
  const std::uint64_t soon = kStart + 2 * 86'400'000;
  const std::vector<CalendarEvent> v1{occurrence("ical-x", soon, kStart - 86'400'000)};
  minute_passes();
  import(a, v1);
  import(b, v1);
  minute_passes();
  tick(a);
  tick(b);
  minute_passes();
  import(a, v1);  // its save shares what changed; the answer that follows waits for the next pass
  answer(a, "ical-x", AlarmAnswer::acknowledge);

  std::vector<CalendarEvent> v2 = v1;
  v2[0].title = "Planning (room changed)";
  v2[0].updated_at_ms = now_ + 20 * kMinute;
  for (int minute = 0; minute < 4; ++minute) {
    minute_passes();
    import(b, v2);
    tick(b);
    tick(a);
    import(a, v2);
  }
  for (const Computer* c : {&a, &b}) {
    SCOPED_TRACE(c->name);
    EXPECT_TRUE(acknowledged(*c, "ical-x"));
    EXPECT_EQ(c->store.data.calendar_events.at("ical-x").title, "Planning (room changed)");
  }
}

INSTANTIATE_TEST_SUITE_P(Alarm, TwoComputersClocks, testing::ValuesIn(kClocks),
                         [](const testing::TestParamInfo<Clocks>& i) { return std::string(i.param.name); });

// The laptop's clock is ahead and it is asleep while the event moves: its file still holds the
// old times with its later stamp when the desktop answers the alarm of the moved event.
TEST_F(TwoComputers, AnAnswerOutlivesTheOldTimesStampedByAClockAhead) {
  Computer& a = start("DESKTOP", -10 * kMinute);
  Computer& b = start("LAPTOP", 10 * kMinute);
  const std::uint64_t soon = kStart + 2 * 86'400'000;
  const std::vector<CalendarEvent> v1{occurrence("ical-x", soon)};
  const std::vector<CalendarEvent> moved{occurrence("ical-x", soon + 3'600'000)};
  minute_passes();
  import(b, v1);
  import(a, v1);  // its cloud pass takes the laptop's copy, stamped ahead, and shares it
  minute_passes();
  import(a, v1);     // a cloud pass that finds nothing new
  import(a, moved);  // Sync now, too soon for the next cloud pass
  answer(a, "ical-x", AlarmAnswer::acknowledge);
  for (int minute = 0; minute < 3; ++minute) {
    minute_passes();
    tick(a);
    import(a, moved);
  }
  minute_passes();  // the laptop wakes
  tick(b);
  import(b, moved);
  minute_passes();
  tick(a);
  for (const Computer* c : {&a, &b}) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->store.data.calendar_events.at("ical-x").start_ms, soon + 3'600'000);
    EXPECT_TRUE(acknowledged(*c, "ical-x"));
  }
}

// The laptop, its clock a minute ahead, acknowledges the alarm of a meeting that the desktop's
// feed has just cancelled, before its next pull brings the mark: the answer neither keeps the
// meeting there nor brings it back on the desktop.
TEST_F(TwoComputers, AnAnswerGivenBeforeTheMarkArrivedDoesNotReviveTheEvent) {
  Computer& a = start("DESKTOP", 0);
  Computer& b = start("LAPTOP", kMinute);
  const std::uint64_t soon = kStart + 3'600'000;
  const std::vector<CalendarEvent> both{occurrence("ical-x", soon), occurrence("ical-y", soon)};
  for (int minute = 0; minute < 2; ++minute) {
    minute_passes();
    import(a, both);
    tick(a);
    tick(b);
  }
  ASSERT_TRUE(b.store.data.calendar_events.contains("ical-x"));
  minute_passes();
  import(a, {both[1]});  // cancelled; the desktop's pass shares the mark
  answer(b, "ical-x", AlarmAnswer::acknowledge);
  for (int minute = 0; minute < 5; ++minute) {
    minute_passes();
    tick(b);
    tick(a);
    import(a, {both[1]});
  }
  for (const Computer* c : {&a, &b}) {
    SCOPED_TRACE(c->name);
    EXPECT_FALSE(c->store.data.calendar_events.contains("ical-x"));
    EXPECT_EQ(c->store.data.calendar_event_tombstones.count("ical-x"), 1u);
  }
}

// The laptop was off for 59 days while the desktop's feed cancelled an event; at its start it
// holds the event in its own state, due within minutes. The pull of the start merges the mark
// before any alarm pass can ring for it.
TEST_F(TwoComputers, BackAfter59DaysTheMarksArriveBeforeTheFirstAlarm) {
  constexpr std::uint64_t kDay = 86'400'000;
  Computer& a = start("DESKTOP", 0);
  Computer& b = start("LAPTOP", 0);
  const CalendarEvent fair = occurrence("ical-fair", kStart + 59 * kDay + 3'600'000);
  for (int minute = 0; minute < 2; ++minute) {
    minute_passes();
    import(a, {fair});
    import(b, {fair});
    tick(a);
    tick(b);
  }
  minute_passes();
  import(a, {});  // cancelled while the laptop is off
  now_ += 59 * kDay + 3'600'000 - 3 * kMinute;
  tick(a);
  restart(b);
  EXPECT_FALSE(b.store.data.calendar_events.contains("ical-fair"));
  EXPECT_EQ(next_due_alarm(b.store.data.calendar_events, b.store.data.alarm_lead_minutes, b.wall), std::nullopt);
}

// A feed of `count` one-hour meetings two hours apart from `first`, in UTC.
std::string meetings_feed(std::uint64_t first, int count) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  for (int i = 0; i < count; ++i) {
    const std::uint64_t start = first + static_cast<std::uint64_t>(i) * 2 * 3'600'000;
    text += "BEGIN:VEVENT\r\nUID:meeting-" + std::to_string(i) + "\r\nSUMMARY:Meeting " + std::to_string(i) +
            "\r\nDTSTART:" + test_support::ics_utc(start) + "\r\nDTEND:" + test_support::ics_utc(start + 3'600'000) +
            "\r\nEND:VEVENT\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

struct ClockAhead {
  const char* name;
  std::int64_t ahead_ms;
};
const ClockAhead kAhead[] = {
    {"AYear", 365 * 86'400'000LL},
    {"TwoDays", 2 * 86'400'000LL},
};
class TwoComputersOneAhead : public TwoComputers, public testing::WithParamInterface<ClockAhead> {};

// The desktop's clock runs ahead for an hour: by that clock tomorrow's meetings ended long ago
// and lie before its import window. The laptop keeps all of them and rings for them, and so does
// the desktop once its clock is right again.
TEST_P(TwoComputersOneAhead, NoUpcomingEventIsLostToIt) {
  Computer& a = start("DESKTOP", 0);
  Computer& b = start("LAPTOP", 0);
  const std::uint64_t first = kStart + 20 * 3'600'000;
  const std::string feed = meetings_feed(first, 5);
  for (int minute = 0; minute < 3; ++minute) {
    minute_passes();
    import_text(a, feed);
    tick(a);
    tick(b);
  }
  ASSERT_EQ(b.store.data.calendar_events.size(), 5u);

  a.clock_offset_ms = GetParam().ahead_ms;
  for (int minute = 0; minute < 60; ++minute) {
    minute_passes();
    forget(a);
    import_text(a, feed);
    tick(a);
    tick(b);
    ASSERT_EQ(b.store.data.calendar_events.size(), 5u) << "minute " << minute;
  }
  a.clock_offset_ms = 0;
  for (int minute = 0; minute < 5; ++minute) {
    minute_passes();
    forget(a);
    import_text(a, feed);
    tick(a);
    tick(b);
  }
  for (const Computer* c : {&a, &b}) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->store.data.calendar_events.size(), 5u);
    const std::optional<DueAlarm> due =
        next_due_alarm(c->store.data.calendar_events, c->store.data.alarm_lead_minutes, first);
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(due->title, "Meeting 0");
  }
}
INSTANTIATE_TEST_SUITE_P(Alarm, TwoComputersOneAhead, testing::ValuesIn(kAhead),
                         [](const testing::TestParamInfo<ClockAhead>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velmot::alarm
