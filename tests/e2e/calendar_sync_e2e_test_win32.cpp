// The calendar subscriptions end to end: velmot.exe under Wine with its own LOCALAPPDATA, the
// settings dialog opened through the tray command and filled by typing, and the feeds served over
// HTTPS on port 443 of localhost by calendar_feed_server.py, whose test authority is trusted in
// this Wine prefix only while the tests run. Run only through that script.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/feed/feed_server/trusted_authority_win32.h"
#include "calendar/ical/event_id.h"
#include "calendar/zones/civil_time.h"
#include "e2e/e2e_support_win32.h"
#include "os/local_time.h"
#include "os/os.h"
#include "os/path.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "storage/state_store.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

using namespace std::chrono_literals;
using storage::CalendarEvent;
using storage::CalendarSource;
namespace zones = calendar::zones;

// These ids must equal the ones velmot.exe gives its dialog's controls: the tests reach the fields
// with GetDlgItem and press the buttons by posting WM_COMMAND from another process.
constexpr int kSaveId = 2201;
constexpr int kSyncNowId = 2202;
constexpr int kOutlookEditId = 2204;
constexpr int kGoogleEditId = 2205;
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kHourMs = 3'600'000;

// From calendar_feed_server.py: the path token that stands for the links' secret, and the folder
// whose files the server answers with.
std::string token;
std::string feed_folder;

// Gives a day number as the eight digits iCalendar uses for a date. Month and day are padded with
// zeros, and eight characters and the terminator fit the 16-byte buffer.
std::string ics_date(std::int64_t day) {
  const zones::CivilDate d = zones::civil_from_days(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
  return text;
}

// Turns a wall-clock time in a fixed-offset zone into a UTC instant by subtracting the offset.
// 10:00 at +540 minutes is 600 - 540 = 60, so 01:00 UTC; midnight at +330 is -330, so 18:30 UTC of
// the day before. The LL factor makes the product 64 bits wide.
std::int64_t wall_ms(std::int64_t day, int hour, int minute, int utc_offset_minutes) {
  return day * kDayMs + (hour * 60 + minute - utc_offset_minutes) * 60'000LL;
}

// Windows names the zone; Tokyo keeps +09:00 all year, so every instant below is known.
std::string outlook_feed(std::int64_t d0) {
  // Placed after "DTSTART;", "DTEND;", "EXDATE;" and "RECURRENCE-ID;", so each time names the same
  // zone. An exclusion or a moved occurrence must name the slot it replaces exactly, here 10:00
  // Tokyo time.
  const std::string tz = "TZID=Tokyo Standard Time:";
  // Six weekly slots run from d0 to d0 + 35. EXDATE drops the one at d0 + 14, and the second
  // VEVENT, with the same UID, moves the one at d0 + 21 to 15:00 the next day. Five events remain,
  // as outlook_events lists them; change both together.
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmot e2e//EN\r\n"
         "BEGIN:VEVENT\r\nUID:weekly-standup\r\nDTSTAMP:20260101T000000Z\r\n"
         "DTSTART;" +
         tz + ics_date(d0) + "T100000\r\nDTEND;" + tz + ics_date(d0) + "T103000\r\n" +
         "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE;" + tz + ics_date(d0 + 14) +
         "T100000\r\n"
         "SUMMARY:Weekly standup\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:weekly-standup\r\nDTSTAMP:20260101T000000Z\r\n"
         "RECURRENCE-ID;" +
         tz + ics_date(d0 + 21) +
         "T100000\r\n"
         "DTSTART;" +
         tz + ics_date(d0 + 22) + "T150000\r\nDTEND;" + tz + ics_date(d0 + 22) +
         "T153000\r\n"
         "SUMMARY:Weekly standup (moved)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The calendar zone (X-WR-TIMEZONE) places floating times and all-day dates; Kolkata is +05:30.
std::string google_feed(std::int64_t d0) {
  // Three daily slots from d0, of which the cancelled override removes the one at d0 + 1, plus an
  // all-day event. The end date of an all-day event is exclusive, so d0 + 3 to d0 + 4 is a single
  // day. Three events remain, matching google_events.
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmot e2e//EN\r\nX-WR-TIMEZONE:Asia/Kolkata\r\n"
         "BEGIN:VEVENT\r\nUID:daily-yoga@google.com\r\nDTSTAMP:20260101T000000Z\r\n"
         "DTSTART:" +
         ics_date(d0) + "T070000\r\nDTEND:" + ics_date(d0) + "T080000\r\n" +
         "RRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Yoga\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:daily-yoga@google.com\r\nDTSTAMP:20260101T000000Z\r\n"
         "RECURRENCE-ID:" +
         ics_date(d0 + 1) + "T070000\r\nDTSTART:" + ics_date(d0 + 1) + "T070000\r\n" +
         "STATUS:CANCELLED\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:holiday@google.com\r\nDTSTAMP:20260101T000000Z\r\n"
         "DTSTART;VALUE=DATE:" +
         ics_date(d0 + 3) + "\r\nDTEND;VALUE=DATE:" + ics_date(d0 + 4) + "\r\n" +
         "SUMMARY:Holiday\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One event that a feed must yield after import. The slot and the start differ only for a moved
// occurrence, which keeps the identity of its original slot.
struct Expected {
  CalendarSource source;
  std::string uid;
  std::int64_t slot_ms;  // the instant the id is made of
  std::int64_t start_ms;
  std::int64_t end_ms;
  bool all_day = false;
  std::int64_t alarm_ms = 0;  // 0: the start
};

// The order matters to the tests: index 0 and 1 are the first two unmoved standups and index 4 is
// the moved one.
std::vector<Expected> outlook_events(std::int64_t d0) {
  std::vector<Expected> out;
  for (std::int64_t week : {0, 1, 4, 5}) {  // week 2 is excluded, week 3 moved
    const std::int64_t start = wall_ms(d0 + 7 * week, 10, 0, 540);
    out.push_back({CalendarSource::outlook, "weekly-standup", start, start, start + kHourMs / 2});
  }
  // The id comes from the original slot at d0 + 21, 10:00, while start and end come from the new
  // time at d0 + 22, 15:00.
  const std::int64_t moved = wall_ms(d0 + 22, 15, 0, 540);
  out.push_back({CalendarSource::outlook, "weekly-standup", wall_ms(d0 + 21, 10, 0, 540), moved, moved + kHourMs / 2});
  return out;
}

std::vector<Expected> google_events(std::int64_t d0) {
  std::vector<Expected> out;
  for (std::int64_t day : {0, 2}) {  // day 1 is cancelled
    const std::int64_t start = wall_ms(d0 + day, 7, 0, 330);
    out.push_back({CalendarSource::google, "daily-yoga@google.com", start, start, start + kHourMs});
  }
  // Midnight in Kolkata is 18:30 UTC of the day before. The event lasts 24 hours from there, but
  // its alarm is expected at 09:00 local time, nine hours after the start, not at midnight.
  const std::int64_t midnight = wall_ms(d0 + 3, 0, 0, 330);
  out.push_back({CalendarSource::google, "holiday@google.com", midnight, midnight, midnight + kDayMs, true,
                 wall_ms(d0 + 3, 9, 0, 330)});
  return out;
}

// The key under which an expected event must appear in calendar_events or, once cleared, in
// calendar_event_tombstones.
std::string id_of(const Expected& e) { return calendar::ical::event_id(e.source, e.uid, e.slot_ms); }

class CalendarSyncE2E : public testing::Test {
 protected:
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // All tests share the server's folder and its request log, so the test's name in front of each
    // feed name keeps their files and log lines apart.
    feed_prefix_ = name + "-";
    // Today's UTC day number plus two, so even the earliest event, at 01:00 UTC of d0, lies more
    // than a day ahead at any time of day. Every sample event therefore counts as upcoming, which
    // the exact counts in the status lines depend on.
    d0_ = static_cast<std::int64_t>(os::now_ms()) / kDayMs + 2;
  }

  void TearDown() override {
    // The trace lies in the temporary folder, so a failed test prints it here while the folder
    // still exists.
    if (HasFailure()) std::printf("trace of velmot.exe:\n%s", trace_text().c_str());
    // The links reach the credential file only, and there encrypted.
    for (const std::string& path : files_under(dir_.path())) {
      // The walk covers the trace as well as the profile, because both lie below dir_. A file that
      // cannot be read fails the test, since nothing could be said about its content.
      Result<std::string> bytes = os::read_file(path);
      ASSERT_TRUE(bytes.ok()) << path;
      EXPECT_EQ(bytes->find(token), std::string::npos) << path << " holds a feed link";
    }
  }

  // Collects the files below a folder recursively. A folder that cannot be listed adds nothing to
  // the result.
  static std::vector<std::string> files_under(const std::string& folder) {
    std::vector<std::string> out;
    Result<std::vector<os::DirEntry>> entries = os::list_directory(folder);
    if (!entries) return out;
    for (const os::DirEntry& e : *entries) {
      const std::string path = os::path_join(folder, e.name);
      if (e.is_directory) {
        for (std::string& inner : files_under(path)) out.push_back(std::move(inner));
      } else {
        out.push_back(path);
      }
    }
    return out;
  }

  // The address of a feed served by serve() or answer_instead(). It is plain ASCII, so its size in
  // bytes is also the length expected from the edit field.
  std::string link(const std::string& feed) const { return "https://localhost/" + token + "/" + feed_prefix_ + feed; }
  void serve(const std::string& feed, const std::string& text) const {
    ASSERT_TRUE(os::write_file(os::path_join(feed_folder, feed_prefix_ + feed), text, false).ok());
  }

  // An answer other than the feed itself, for calendar_feed_server.py.
  void answer_instead(const std::string& feed, const std::string& json) const {
    // The answer lies beside the feed as a file with the suffix ".answer". Deleting that file
    // makes the server send the feed itself again, which the Retry-After test uses.
    ASSERT_TRUE(os::write_file(os::path_join(feed_folder, feed_prefix_ + feed + ".answer"), json, false).ok());
  }
  // The server's log lines of this test's `feed`, without the name: "200 encoding=gzip
  // conditional=no bytes=1234".
  std::vector<std::string> answers_of(const std::string& feed) const {
    std::vector<std::string> out;
    Result<std::string> text = os::read_file(os::path_join(feed_folder, "requests.log"));
    if (!text) return out;
    // The trailing space ends the name, so a feed whose name merely begins with this one does not
    // match.
    const std::string name = feed_prefix_ + feed + " ";
    std::size_t start = 0;
    // Only lines that already end in a newline are taken; a line still being written is left for a
    // later read.
    for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
      if (text->compare(start, name.size(), name) == 0) {
        out.push_back(text->substr(start + name.size(), end - start - name.size()));
      }
    }
    return out;
  }
  static bool begins(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

  // Connects only the Outlook feed, to `feed`.
  void connect_outlook(const VelmotProcess& velmot, const std::string& feed) {
    HWND dialog = open_dialog(velmot);
    ASSERT_NE(dialog, nullptr);
    type(dialog, kOutlookEditId, link(feed));
    // Posted, not sent, so the test does not block while the other process handles the command.
    // The dialog going away shows that the links were accepted, not that a sync has finished;
    // callers wait for the trace to learn that.
    PostMessageW(dialog, WM_COMMAND, kSaveId, 0);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
  }
  // Returns as soon as the command is posted, and the dialog stays open. Callers wait for a trace
  // line to know that the pass has ended.
  void sync_now(const VelmotProcess& velmot) {
    HWND dialog = open_dialog(velmot);
    ASSERT_NE(dialog, nullptr);
    PostMessageW(dialog, WM_COMMAND, kSyncNowId, 0);
  }

  std::string data_folder() const { return profile_.data_folder(); }
  std::string credentials_path() const { return os::path_join(data_folder(), "calendar-credentials.dpapi"); }
  std::string trace_path() const { return dir_.file("trace.txt"); }

  std::unique_ptr<VelmotProcess> start() {
    EnvChanges env = profile_.environment();
    // Without this variable traced() and the other trace readers would have no file to read.
    env["VELMOT_TRACE_FILE"] = trace_path();
    auto velmot = std::make_unique<VelmotProcess>(dir_.path(), env);
    message_window_ = velmot->find_window(L"QuorlinMessageWindow");
    // EXPECT and not ASSERT, because ASSERT macros return without a value and so only compile in
    // void functions.
    EXPECT_NE(message_window_, nullptr) << velmot->error_output();
    return velmot;
  }

  // The dialog once it is shown: it is found while it still creates its fields and fills them
  // from the credential file, and one that was just saved may still be on its way out, hidden.
  HWND open_dialog(const VelmotProcess& velmot) {
    PostMessageW(message_window_, WM_COMMAND, 1003, 0);  // "Settings"
    HWND dialog = nullptr;
    EXPECT_TRUE(wait_until([&] {
      // The zero timeout makes each lookup immediate and leaves the waiting to wait_until. Looking
      // the window up anew each round lets a new dialog take the place of a hidden one that is
      // closing.
      dialog = velmot.find_window(L"QuorlinCalendarSettingsDialog", 0ms);
      return dialog && IsWindowVisible(dialog);
    }));
    return dialog;
  }

  // Replaces the field's text by typing, as the user would after selecting all of it.
  static void type(HWND dialog, int id, const std::string& text) {
    HWND edit = GetDlgItem(dialog, id);
    ASSERT_NE(edit, nullptr);
    // Selects the whole text, so the first typed character replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // For an empty text a backspace deletes the selection; typing nothing would leave the old link
    // in the field.
    type_text(edit, text.empty() ? std::string("\b") : text);
  }

  // The number of UTF-16 units in the field, asked of the field itself (the text of another
  // process's control is not kept where GetWindowTextLengthW looks).
  static int field_length(HWND dialog, int id) {
    return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), WM_GETTEXTLENGTH, 0, 0));
  }

  // Reads the file afresh on each call and returns complete lines only. A trace that does not
  // exist yet gives an empty list, so waiting may begin before velmot.exe has written anything.
  std::vector<std::string> trace_lines() const {
    std::vector<std::string> lines;
    Result<std::string> text = os::read_file(trace_path());
    if (!text) return lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text->substr(start, end - start));
    }
    return lines;
  }
  // Compares whole lines, so a line with more text after the wanted words is not counted.
  std::size_t count_lines(const std::string& line) const {
    std::size_t n = 0;
    for (const std::string& l : trace_lines()) n += l == line;
    return n;
  }
  // Waits until the trace holds `line` at least `times` times.
  bool traced(const std::string& line, std::size_t times = 1) const {
    // Earlier lines stay in the trace, so waiting for a second pass needs times = 2; with 1 the
    // first pass's line would satisfy the wait at once.
    return wait_until([&] { return count_lines(line) >= times; });
  }
  // The whole trace, for a failure message: trace lines never hold a link.
  std::string trace_text() const {
    Result<std::string> text = os::read_file(trace_path());
    return text ? *text : std::string();
  }
  std::string last_status() const {
    std::string status;
    for (const std::string& l : trace_lines()) {
      if (l.rfind("worker: status ", 0) == 0) status = l.substr(15);
    }
    return status;
  }

  std::optional<storage::AppData> read_state() const { return profile_.read_state(); }

  // Checks that each expected event is stored with the right times, but does not notice extra
  // ones; count_of covers those.
  static void expect_events(const storage::AppData& data, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
      const auto it = data.calendar_events.find(id_of(e));
      // A missing event ends only this helper, after recording the failure; the test that called
      // it goes on.
      ASSERT_NE(it, data.calendar_events.end()) << e.uid << " at " << e.slot_ms;
      const CalendarEvent& got = it->second;
      EXPECT_EQ(got.source, e.source) << e.uid;
      EXPECT_EQ(got.start_ms, static_cast<std::uint64_t>(e.start_ms)) << e.uid;
      EXPECT_EQ(got.end_ms, static_cast<std::uint64_t>(e.end_ms)) << e.uid;
      EXPECT_EQ(got.all_day, e.all_day) << e.uid;
      EXPECT_EQ(got.alarm_at_ms, static_cast<std::uint64_t>(e.alarm_ms ? e.alarm_ms : e.start_ms)) << e.uid;
      // The provider id joins the UID and the original slot in milliseconds, so the occurrences of
      // one series stay distinct and a moved one keeps its slot.
      EXPECT_EQ(got.provider_event_id, e.uid + "|" + std::to_string(e.slot_ms));
    }
  }
  static std::size_t count_of(const storage::AppData& data, CalendarSource source) {
    std::size_t n = 0;
    for (const auto& [id, e] : data.calendar_events) n += e.source == source;
    return n;
  }

  // Connects both feeds through the dialog and waits for the first pass that applies them.
  void connect_both(const VelmotProcess& velmot) {
    // The feeds must be in place before the links are saved, because saving starts the pass that
    // fetches them.
    serve("outlook.ics", outlook_feed(d0_));
    serve("google.ics", google_feed(d0_));
    HWND dialog = open_dialog(velmot);
    ASSERT_NE(dialog, nullptr);
    type(dialog, kOutlookEditId, link("outlook.ics"));
    type(dialog, kGoogleEditId, link("google.ics"));
    PostMessageW(dialog, WM_COMMAND, kSaveId, 0);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
    // Eight is five Outlook and three Google events. This leaves one such line in the trace, so
    // tests that sync again afterwards wait for the second.
    ASSERT_TRUE(traced("worker: status Synced 8 upcoming events")) << trace_text();
  }

  // Whether this system's WinHTTP inflates compressed answers (Windows 8.1 and later; not Wine 8),
  // as the fetch traced it: where it does not, the request asks for no compression.
  bool system_inflates() const {
    // Counts only first, unconditional fetches. A system either inflates or does not, so both
    // lines in one trace is a failure, and so is neither: call this only after a feed has been
    // fetched.
    const std::size_t asked = count_lines("fetch: compressed transfer asked, conditional=false");
    const std::size_t refused = count_lines("fetch: compressed transfer refused by the system, conditional=false");
    EXPECT_TRUE(asked == 0 || refused == 0) << trace_text();
    EXPECT_GT(asked + refused, 0u) << trace_text();
    return asked > 0;
  }

  // Must stay declared before profile_, whose initializer uses it; members are initialized in
  // order of declaration.
  test_support::TempDir dir_;
  VelmotProfile profile_{dir_.file("LocalAppData")};
  std::string feed_prefix_;
  std::int64_t d0_ = 0;
  // Set by start() and used by open_dialog(), so start() has to come first. A second start()
  // replaces it.
  HWND message_window_ = nullptr;
};

TEST_F(CalendarSyncE2E, SavedLinksAreStoredEncryptedAndBothFeedsSynced) {
  serve("outlook.ics", outlook_feed(d0_));
  serve("google.ics", google_feed(d0_));
  auto velmot = start();
  // Waits for the pass without any links to finish, so the later "Synced" line can only come from
  // the links saved below.
  ASSERT_TRUE(traced("worker: status Calendar feeds not connected"));
  HWND dialog = open_dialog(*velmot);
  ASSERT_NE(dialog, nullptr);
  type(dialog, kOutlookEditId, link("outlook.ics"));
  type(dialog, kGoogleEditId, link("google.ics"));
  // The length shows that every typed character arrived.
  EXPECT_EQ(field_length(dialog, kOutlookEditId), static_cast<int>(link("outlook.ics").size()));
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, kOutlookEditId), GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, kGoogleEditId), GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  EXPECT_EQ(frame.right - frame.left, 680);
  EXPECT_EQ(frame.bottom - frame.top, 330);
  // Wine paints a new dialog's children one by one; the picture waits until every one has painted.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Called only for its wait until the picture stops changing; the capture itself is not used.
  settled_capture(dialog);
  EXPECT_TRUE(save_screenshot(frame, screenshot_folder() + "\\calendar-settings-dialog.png"));

  PostMessageW(dialog, WM_COMMAND, kSaveId, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
  // Read only after the dialog is gone, because the credential file is written while the save is
  // handled.
  Result<std::string> vault = os::read_file(credentials_path());
  ASSERT_TRUE(vault.ok());
  EXPECT_EQ(vault->find(token), std::string::npos);
  EXPECT_EQ(vault->find("https"), std::string::npos);
  EXPECT_EQ(vault->find("localhost"), std::string::npos);

  ASSERT_TRUE(traced("worker: status Synced 8 upcoming events")) << trace_text();
  std::optional<storage::AppData> data = read_state();
  ASSERT_TRUE(data);
  EXPECT_EQ(count_of(*data, CalendarSource::outlook), 5u);
  EXPECT_EQ(count_of(*data, CalendarSource::google), 3u);
  expect_events(*data, outlook_events(d0_));
  expect_events(*data, google_events(d0_));
  // The moved occurrence takes its title from the override, not from the series.
  EXPECT_EQ(data->calendar_events.at(id_of(outlook_events(d0_)[4])).title, "Weekly standup (moved)");
  EXPECT_GE(count_lines("settings: edit values read; outlook URL present=true, chars=" +
                        std::to_string(link("outlook.ics").size()) +
                        ", begins_https=true, prefix_codes=0068 0074 0074 0070 0073 003A 002F 002F, google URL "
                        "present=true"),
            1u);
}

TEST_F(CalendarSyncE2E, ChangingOnlyTheGoogleLinkClearsOnlyGoogleEvents) {
  auto velmot = start();
  ASSERT_NO_FATAL_FAILURE(connect_both(*velmot));
  const storage::AppData before = *read_state();
  // The ids are made of UID and slot. Shifting the same feed by ten days keeps the UIDs but moves
  // the slots from d0 to d0 + 3 up to d0 + 10 to d0 + 13, so no new id equals an old one.
  const std::int64_t g0 = d0_ + 10;
  serve("google-2.ics", google_feed(g0));

  HWND dialog = open_dialog(*velmot);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(field_length(dialog, kGoogleEditId), static_cast<int>(link("google.ics").size()));
  type(dialog, kGoogleEditId, link("google-2.ics"));
  PostMessageW(dialog, WM_COMMAND, kSaveId, 0);
  ASSERT_TRUE(traced("worker: status Synced 8 upcoming events", 2)) << trace_text();

  const storage::AppData after = *read_state();
  // Events of the replaced link must leave tombstones, not just disappear.
  for (const Expected& e : google_events(d0_)) EXPECT_EQ(after.calendar_event_tombstones.count(id_of(e)), 1u);
  expect_events(after, google_events(g0));
  for (const Expected& e : outlook_events(d0_)) {
    EXPECT_EQ(after.calendar_event_tombstones.count(id_of(e)), 0u);
    // An unchanged update time shows that the Outlook events were not written again, not merely
    // that they still exist.
    EXPECT_EQ(after.calendar_events.at(id_of(e)).updated_at_ms, before.calendar_events.at(id_of(e)).updated_at_ms);
  }
}

TEST_F(CalendarSyncE2E, FeedAnswering404FailsThePassAndWarnsOnce) {
  auto velmot = start();
  HWND dialog = open_dialog(*velmot);
  ASSERT_NE(dialog, nullptr);
  // No feed is served under this name, so the server answers 404. The Google field stays empty,
  // and the status names Outlook alone.
  type(dialog, kOutlookEditId, link("missing.ics"));
  PostMessageW(dialog, WM_COMMAND, kSaveId, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
  ASSERT_TRUE(traced("worker: status Calendar sync failed · Outlook: HTTP 404"));

  dialog = open_dialog(*velmot);
  ASSERT_NE(dialog, nullptr);
  PostMessageW(dialog, WM_COMMAND, kSyncNowId, 0);
  ASSERT_TRUE(traced("worker: status Calendar sync failed · Outlook: HTTP 404", 2));
  // Two passes have failed by now, yet the same problem may raise only one balloon.
  EXPECT_EQ(count_lines("worker: balloon shown: Calendar sync problem: Outlook: HTTP 404"), 1u);
  EXPECT_GE(count_lines("worker: Outlook feed fetch/import failed"), 2u);
}

TEST_F(CalendarSyncE2E, PlainWebLinkIsRefusedAndNothingSaved) {
  auto velmot = start();
  HWND dialog = open_dialog(*velmot);
  ASSERT_NE(dialog, nullptr);
  std::string plain = link("outlook.ics");
  // Replaces the five characters "https" by "http", which makes the link one character shorter and
  // leaves the rest alone.
  plain.replace(0, 5, "http");
  type(dialog, kOutlookEditId, plain);
  type(dialog, kGoogleEditId, link("google.ics"));
  PostMessageW(dialog, WM_COMMAND, kSaveId, 0);

  HWND box = nullptr;  // the message box
  // #32770 is the window class of system dialogs, message boxes included. The search spans the
  // whole desktop, so the process and owner are checked afterwards.
  ASSERT_TRUE(wait_until([&] { return (box = FindWindowW(L"#32770", L"Calendar settings")) != nullptr; }));
  DWORD box_process = 0;
  GetWindowThreadProcessId(box, &box_process);
  EXPECT_EQ(box_process, velmot->id());
  EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
  EXPECT_TRUE(traced("settings: Outlook feed URL rejected: Calendar feed URL must start with https://."));
  EXPECT_FALSE(os::file_info(credentials_path())->exists);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(field_length(dialog, kOutlookEditId), static_cast<int>(plain.size()));
  // Checked again after the box is closed, since dismissing it must not save anything either.
  EXPECT_FALSE(os::file_info(credentials_path())->exists);
}

TEST_F(CalendarSyncE2E, SyncNowWithUnsavedEditsSyncsTheStoredLinks) {
  auto velmot = start();
  ASSERT_NO_FATAL_FAILURE(connect_both(*velmot));
  const std::string vault = *os::read_file(credentials_path());
  HWND dialog = open_dialog(*velmot);
  ASSERT_NE(dialog, nullptr);
  // Neither edit is saved. If Sync now used the fields, the first would give a 404 and the second
  // would drop Google's three events from the count.
  type(dialog, kOutlookEditId, link("missing.ics"));
  type(dialog, kGoogleEditId, "");
  PostMessageW(dialog, WM_COMMAND, kSyncNowId, 0);
  ASSERT_TRUE(traced("worker: status Synced 8 upcoming events", 2)) << trace_text();
  EXPECT_EQ(count_lines("worker: Outlook feed fetch/import failed"), 0u);
  // Compares the encrypted bytes, so even storing the same links anew would show if it changed the
  // file.
  EXPECT_EQ(*os::read_file(credentials_path()), vault);
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(CalendarSyncE2E, AcknowledgedAlarmStaysAcknowledgedAfterTheNextPass) {
  std::string acknowledged;
  {
    auto velmot = start();
    ASSERT_NO_FATAL_FAILURE(connect_both(*velmot));
    PostMessageW(message_window_, WM_COMMAND, 1004, 0);  // "Exit"
    // The process must have ended before state.json is edited below, or it could overwrite the
    // change.
    ASSERT_EQ(velmot->wait_exit(), std::optional<DWORD>(0));
  }
  // The user answered the first standup's alarm: stored as the alarm box stores it.
  storage::AppData data = *read_state();
  acknowledged = id_of(outlook_events(d0_)[0]);
  data.calendar_events.at(acknowledged).alarm_acknowledged = true;
  ASSERT_TRUE(storage::write_document(os::path_join(data_folder(), "state.json"), data).ok());
  // The first run's "Synced 8" line would otherwise satisfy the wait below before the second run
  // has synced.
  ASSERT_TRUE(os::remove_file(trace_path()).ok());
  // Without what was kept of the last answers the next pass imports the feeds again, instead of
  // a 304, and the import must keep the answer.
  ASSERT_TRUE(os::remove_file(os::path_join(data_folder(), "calendar-feed-validators.json")).ok());

  auto velmot = start();
  ASSERT_TRUE(traced("worker: status Synced 8 upcoming events")) << trace_text();
  // Proves that the feed was really imported in this run and not answered with a 304.
  EXPECT_EQ(count_lines("worker: Outlook feed returned 5 events"), 1u);
  std::optional<storage::AppData> after = read_state();
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->calendar_events.at(acknowledged).alarm_acknowledged);
  // The next occurrence of the same series stays unacknowledged: the answer belongs to one slot,
  // not to the UID.
  EXPECT_FALSE(after->calendar_events.at(id_of(outlook_events(d0_)[1])).alarm_acknowledged);
}

// The second pass asks with the first answer's validators; the server's 304 is a sync that
// imports and writes nothing.
TEST_F(CalendarSyncE2E, NotModifiedAnswerChangesNothingAndReadsAsSynced) {
  auto velmot = start();
  ASSERT_NO_FATAL_FAILURE(connect_both(*velmot));
  const std::string state_before = *os::read_file(os::path_join(data_folder(), "state.json"));
  Result<std::string> kept = os::read_file(os::path_join(data_folder(), "calendar-feed-validators.json"));
  ASSERT_TRUE(kept.ok());
  EXPECT_NE(kept->find("\"outlook\""), std::string::npos);
  EXPECT_NE(kept->find("\"google\""), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(sync_now(*velmot));
  ASSERT_TRUE(traced("worker: Google feed not modified")) << trace_text();
  ASSERT_TRUE(traced("worker: status Synced 8 upcoming events", 2)) << trace_text();
  EXPECT_GE(count_lines("worker: Outlook feed not modified"), 1u);
  // The single import is the one from connect_both; the second pass must not add another.
  EXPECT_EQ(count_lines("worker: Outlook feed returned 5 events"), 1u);
  EXPECT_EQ(*os::read_file(os::path_join(data_folder(), "state.json")), state_before);
  for (const char* feed : {"outlook.ics", "google.ics"}) {
    const std::vector<std::string> answers = answers_of(feed);
    ASSERT_GE(answers.size(), 2u) << feed;
    EXPECT_TRUE(begins(answers[0], "200 ")) << answers[0];
    EXPECT_NE(answers[0].find("conditional=no"), std::string::npos) << answers[0];
    // Further passes may have run, so every answer after the first is checked, not only the
    // second.
    for (std::size_t i = 1; i < answers.size(); ++i) {
      EXPECT_TRUE(begins(answers[i], "304 encoding=identity conditional=yes")) << answers[i];
    }
  }
}

// The server offers gzip to a client that asks for it.
TEST_F(CalendarSyncE2E, FeedsComeCompressedWhereTheSystemInflatesThem) {
  auto velmot = start();
  ASSERT_NO_FATAL_FAILURE(connect_both(*velmot));
  // The expectation follows what the fetch traced, so the test holds on systems with and without
  // inflation.
  const std::string expected = system_inflates() ? "200 encoding=gzip" : "200 encoding=identity";
  for (const char* feed : {"outlook.ics", "google.ics"}) {
    const std::vector<std::string> answers = answers_of(feed);
    ASSERT_FALSE(answers.empty()) << feed;
    EXPECT_TRUE(begins(answers[0], expected)) << answers[0];
  }
  // Shows that the body was decoded correctly, whichever way it was sent.
  expect_events(*read_state(), outlook_events(d0_));
}

// Asked for gzip, the server sends 9 KiB that inflate to 9 MiB: the download stops at the cap.
// Not asked, it sends the 9 MiB as they are, which fail the same way.
TEST_F(CalendarSyncE2E, BodyInflatingPastTheCapFailsAsTooLarge) {
  serve("inflating.ics", "");
  // 9437184 is 9 * 1024 * 1024, above the 8 MB cap, while the compressed form is far below it. The
  // cap therefore has to apply to inflated bytes.
  answer_instead("inflating.ics", "{\"gzip_inflating_to\": 9437184}");
  auto velmot = start();
  ASSERT_NO_FATAL_FAILURE(connect_outlook(*velmot, "inflating.ics"));
  // The user sees only a general connection failure; the reason appears in the fetch line of the
  // trace.
  ASSERT_TRUE(traced("worker: status Calendar sync failed · Outlook: connection failed")) << trace_text();
  EXPECT_GE(count_lines("fetch: WinHTTP request failed: HTTP response exceeded 8 MB"), 1u);
  const std::vector<std::string> answers = answers_of("inflating.ics");
  ASSERT_FALSE(answers.empty());
  EXPECT_TRUE(begins(answers[0], system_inflates() ? "200 encoding=gzip" : "200 encoding=identity")) << answers[0];
}

// The wait is given as an HTTP date 20 minutes ahead, on a whole minute, so that the status
// names exactly that minute of the local clock.
TEST_F(CalendarSyncE2E, TooManyRequestsWithRetryAfterWaitsAndSyncNowAsksAtOnce) {
  // Integer division drops the seconds before 20 minutes are added: at 12:00:30 this gives
  // 12:20:00. The wait is thus more than 19 and at most 20 minutes.
  const std::uint64_t until = (os::now_ms() / 60'000 + 20) * 60'000;
  const std::int64_t seconds = static_cast<std::int64_t>(until / 1000);
  const zones::CivilDateTime utc = zones::civil_from_seconds(seconds);
  // HTTP dates use English names whatever the locale. The table starts at Monday to match the
  // index weekday() returns; months count from 1, hence the - 1 below.
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[40];
  std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:00 GMT", kDays[zones::weekday(utc.date)], utc.date.day,
                kMonths[utc.date.month - 1], utc.date.year, utc.hour, utc.minute);
  // The header is in GMT but the status shows local time, so the expected clock text is converted
  // separately.
  const std::optional<os::LocalDateTime> local = os::local_date_time(until);
  ASSERT_TRUE(local);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", local->hour, local->minute);

  serve("busy.ics", outlook_feed(d0_));
  answer_instead("busy.ics", std::string("{\"status\": 429, \"headers\": {\"Retry-After\": \"") + date + "\"}}");
  auto velmot = start();
  ASSERT_NO_FATAL_FAILURE(connect_outlook(*velmot, "busy.ics"));
  const std::string status =
      std::string("worker: status Calendar sync failed · Outlook: the server asked to wait until ") + clock;
  ASSERT_TRUE(traced(status)) << trace_text();
  EXPECT_EQ(count_lines(std::string("worker: balloon shown: Calendar sync problem: Outlook: the server asked to wait "
                                    "until ") +
                        clock),
            1u);
  // One request so far: the failed pass was not retried during the wait.
  EXPECT_EQ(answers_of("busy.ics").size(), 1u);

  ASSERT_TRUE(os::remove_file(os::path_join(feed_folder, feed_prefix_ + "busy.ics.answer")).ok());
  ASSERT_NO_FATAL_FAILURE(sync_now(*velmot));
  // Only the Outlook feed is connected here, hence five events instead of eight. Success before
  // the 20 minutes are over shows that Sync now does not wait for them.
  ASSERT_TRUE(traced("worker: status Synced 5 upcoming events")) << trace_text();
  EXPECT_GE(answers_of("busy.ics").size(), 2u);
}

}  // namespace
}  // namespace velmot::e2e

// Takes the token, the feed folder and the test authority from the environment that
// calendar_feed_server.py sets, and refuses to run unless all three are set. Exit code 2 marks a
// setup failure, as opposed to the result of the tests.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const velmot::os::EnvValue token = velmot::os::get_env("VELMOT_FEED_TOKEN");
  const velmot::os::EnvValue folder = velmot::os::get_env("VELMOT_FEED_FOLDER");
  const velmot::os::EnvValue authority = velmot::os::get_env("VELMOT_FEED_TEST_AUTHORITY");
  if (token.kind != velmot::os::EnvKind::set || folder.kind != velmot::os::EnvKind::set ||
      authority.kind != velmot::os::EnvKind::set) {
    std::fputs("run this program through calendar_feed_server.py, which starts its server\n", stderr);
    return 2;
  }
  // Both must be set before RUN_ALL_TESTS, since the fixture builds links and feed paths from
  // them.
  velmot::e2e::token = token.value;
  velmot::e2e::feed_folder = folder.value;
  // Has to stay in scope until RUN_ALL_TESTS has returned, because the feeds are fetched over
  // HTTPS with a certificate from this authority.
  const velmot::test_support::TrustedAuthority trusted(authority.value);
  if (!trusted.ok()) {
    std::fputs("could not trust the test certificate authority\n", stderr);
    return 2;
  }
  return RUN_ALL_TESTS();
}
