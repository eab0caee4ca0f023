// The alarm under Wine: velmot.exe with calendar events due at once, fake-potplayer.exe playing,
// and the alarm box answered by clicking its buttons. ctest runs this program, and the test
// starts velmot.exe, with TZ=Europe/Berlin, which Wine takes for the computer's zone.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "os/local_time.h"
#include "os/os.h"
#include "os/path.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

constexpr wchar_t kBoxTitle[] = L"Quorlin Calendar Alarm";

std::string wall_time(std::uint64_t utc_ms) {
  const std::optional<os::LocalDateTime> t = os::local_date_time(utc_ms);
  if (!t) return "no local time";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t->year, t->month, t->day, t->hour, t->minute);
  return text;
}

std::string expected_text(const std::string& title, const std::string& scheduled) {
  return "Event: " + title + "\nScheduled time: " + scheduled +
         "\n\nYes = snooze 5 minutes. No = snooze 10 minutes. Cancel = acknowledge.\nTone level: 70%.";
}

// A local reminder starting at `start_ms`; with the default lead its alarm is due 5 minutes before.
storage::CalendarEvent reminder(const std::string& id, const std::string& title, std::uint64_t start_ms) {
  storage::CalendarEvent e;
  e.id = id;
  e.title = title;
  e.start_ms = start_ms;
  e.end_ms = start_ms + 30 * kMinute;
  e.source = storage::CalendarSource::local;
  e.updated_at_ms = 1;
  return e;
}

// The message of an alarm box: the static control that holds text (the icon's holds none).
std::string box_message(HWND box) {
  std::string message;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        const std::string text = window_text(child);
        if (_wcsicmp(name, L"Static") != 0 || text.empty()) return TRUE;
        *reinterpret_cast<std::string*>(param) = text;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&message));
  return message;
}

// Clicks `button` of `box` once it has been activated, and again until the box has gone. A click
// never reaches a later box, as the button it aims at goes with its own box.
bool answer(HWND box, int button) {
  if (!wait_until([&] { return GetForegroundWindow() == box || !IsWindow(box); })) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!click_like_a_user(GetDlgItem(box, button))) return !IsWindow(box);
    if (wait_until([&] { return !IsWindow(box); })) return true;
  }
  return false;
}

class AlarmE2E : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(player_window_exists()) << "a player window from elsewhere is open";
    ASSERT_EQ(FindWindowW(nullptr, kBoxTitle), nullptr) << "an alarm box from elsewhere is open";
  }

  std::string data_folder() const { return os::path_join(local_app_data_, "Quorlin"); }
  std::string state_path() const { return os::path_join(data_folder(), "state.json"); }

  EnvChanges profile() const {
    EnvChanges env = own_profile(local_app_data_);
    env["OneDrive"] = one_drive_;
    env["TZ"] = "Europe/Berlin";
    return env;
  }

  void write_events(const std::vector<storage::CalendarEvent>& events, storage::AppData data = {}) {
    data.updated_at_ms = 1;
    for (const storage::CalendarEvent& e : events) data.calendar_events[e.id] = e;
    ASSERT_TRUE(os::create_directories(data_folder()).ok());
    ASSERT_TRUE(os::create_directories(os::path_join(one_drive_, "Quorlin")).ok());
    ASSERT_TRUE(os::write_file(state_path(), *storage::encode_app_data(data), false).ok());
  }

  std::optional<storage::AppData> read(const std::string& path) const {
    Result<std::string> bytes = os::read_file(path);
    if (!bytes) return std::nullopt;
    Result<storage::AppData> data = storage::decode_app_data(*bytes);
    return data ? std::optional<storage::AppData>(*data) : std::nullopt;
  }

  std::optional<storage::CalendarEvent> stored_event(const std::string& id) const {
    std::optional<storage::AppData> data = read(state_path());
    if (!data || !data->calendar_events.count(id)) return std::nullopt;
    return data->calendar_events.at(id);
  }

  // The alarm box whose message begins with "Event: {title}\n".
  HWND wait_for_box(const std::string& title) const {
    HWND found = nullptr;
    wait_until([&] {
      found = FindWindowW(L"#32770", kBoxTitle);
      return found && box_message(found).starts_with("Event: " + title + "\n");
    });
    return found && box_message(found).starts_with("Event: " + title + "\n") ? found : nullptr;
  }

  test_support::TempDir dir_;
  std::string local_app_data_ = dir_.file("LocalAppData");
  std::string one_drive_ = dir_.file("OneDrive");
};

TEST_F(AlarmE2E, TheBoxPausesThePlayerAndEachButtonStoresItsAnswerOnEveryComputer) {
  const std::string media = dir_.file("Show S01E02.mkv");
  ASSERT_TRUE(os::write_file(media, "not really media", false).ok());
  FakePlayer player(media);
  ASSERT_TRUE(player.started());
  // Due one after the other, the earliest moment first.
  const std::uint64_t now = os::now_ms();
  const storage::CalendarEvent yes = reminder("local-yes", "Dentist", now + 5 * kMinute - 3000);
  const storage::CalendarEvent no = reminder("local-no", "Standup", now + 5 * kMinute - 2000);
  const storage::CalendarEvent cancel = reminder("local-cancel", "Call home", now + 5 * kMinute - 1000);
  write_events({yes, no, cancel});

  VelmotProcess velmot(dir_.path(), profile());
  HWND box = wait_for_box("Dentist");
  ASSERT_NE(box, nullptr) << velmot.error_output();
  EXPECT_EQ(box_message(box), expected_text("Dentist", wall_time(yes.start_ms)));
  for (int button : {IDYES, IDNO, IDCANCEL}) EXPECT_NE(GetDlgItem(box, button), nullptr) << button;
  EXPECT_TRUE(player.wait_for("SetPlayState\t1"));
  settled_capture(box);
  RECT area{};
  GetWindowRect(box, &area);
  EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\alarm-box.png"));

  struct Answer {
    const storage::CalendarEvent& event;
    int button;
    std::optional<std::uint64_t> snooze_ms;
  };
  for (const Answer& a :
       {Answer{yes, IDYES, 5 * kMinute}, Answer{no, IDNO, 10 * kMinute}, Answer{cancel, IDCANCEL, {}}}) {
    SCOPED_TRACE(a.event.title);
    box = wait_for_box(a.event.title);
    ASSERT_NE(box, nullptr);
    const std::uint64_t before = os::now_ms();
    ASSERT_TRUE(answer(box, a.button));
    ASSERT_TRUE(wait_until([&] {
      std::optional<storage::CalendarEvent> e = stored_event(a.event.id);
      return e && (e->snooze_until_ms || e->alarm_acknowledged);
    }));
    const std::uint64_t after = os::now_ms();
    const storage::CalendarEvent stored = *stored_event(a.event.id);
    EXPECT_EQ(stored.alarm_acknowledged, !a.snooze_ms);
    if (a.snooze_ms) {
      ASSERT_TRUE(stored.snooze_until_ms);
      EXPECT_GE(*stored.snooze_until_ms, before + *a.snooze_ms);
      EXPECT_LE(*stored.snooze_until_ms, after + *a.snooze_ms);
    } else {
      EXPECT_EQ(stored.snooze_until_ms, std::nullopt);
    }
    EXPECT_GE(stored.updated_at_ms, before);
  }
  EXPECT_TRUE(player.wait_for("SetPlayState\t1", 3));  // paused for each alarm

  const storage::AppData local = *read(state_path());
  PostMessageW(velmot.find_window(L"QuorlinMessageWindow"), WM_COMMAND, 1004, 0);  // "Exit"
  ASSERT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  Result<std::vector<os::DirEntry>> devices = os::list_directory(os::path_join(one_drive_, "Quorlin\\devices"));
  ASSERT_TRUE(devices && devices->size() == 1);
  const std::optional<storage::AppData> shared =
      read(os::path_join(one_drive_, "Quorlin\\devices\\" + devices->front().name));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->calendar_events, local.calendar_events);
}

// An event without an end ends at its start; a snooze of its alarm reaches past the end and
// rings all the same. One-minute lead and snooze, so the second ring comes a minute later.
TEST_F(AlarmE2E, ASnoozePastTheEndRingsAgain) {
  storage::AppData settings;
  settings.alarm_lead_minutes = 1;
  settings.alarm_snooze_short_minutes = 1;
  storage::CalendarEvent event = reminder("local-short", "No end", os::now_ms() + kMinute - 2000);
  event.end_ms = event.start_ms;
  write_events({event}, settings);
  VelmotProcess velmot(dir_.path(), profile());
  HWND box = wait_for_box("No end");
  ASSERT_NE(box, nullptr) << velmot.error_output();
  ASSERT_TRUE(answer(box, IDYES));
  ASSERT_TRUE(wait_until([&] { return stored_event("local-short") && stored_event("local-short")->snooze_until_ms; }));
  const std::uint64_t snoozed_until = *stored_event("local-short")->snooze_until_ms;
  ASSERT_GT(snoozed_until, event.end_ms);
  EXPECT_EQ(FindWindowW(L"#32770", kBoxTitle), nullptr);

  // At most the minute of the snooze, by construction; then the box has the usual deadline.
  while (os::now_ms() < snoozed_until) Sleep(100);
  HWND again = nullptr;
  ASSERT_TRUE(wait_until([&] { return (again = FindWindowW(L"#32770", kBoxTitle)) != nullptr; }))
      << "the snoozed alarm did not ring after the end";
  EXPECT_TRUE(box_message(again).starts_with("Event: No end\n")) << box_message(again);
  ASSERT_TRUE(answer(again, IDCANCEL));
  EXPECT_TRUE(wait_until([&] { return stored_event("local-short") && stored_event("local-short")->alarm_acknowledged; }));
}

TEST_F(AlarmE2E, ExitWhileTheBoxIsOpenClosesItAndLeavesTheEvent) {
  const storage::CalendarEvent event = reminder("local-open", "Open box", os::now_ms() + 5 * kMinute - 1000);
  write_events({event});
  VelmotProcess velmot(dir_.path(), profile());
  ASSERT_NE(wait_for_box("Open box"), nullptr) << velmot.error_output();
  PostMessageW(velmot.find_window(L"QuorlinMessageWindow"), WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(FindWindowW(nullptr, kBoxTitle), nullptr);
  EXPECT_EQ(velmot.error_output(), "");
  EXPECT_EQ(stored_event("local-open"), event);
}

TEST_F(AlarmE2E, TheScheduledTimeIsTheWallTimeOfItsOwnDate) {
  // Snoozed until now, so due at once; the box shows the start, one in winter and one in
  // summer time, so one of them lies across a change from today whatever today is.
  const std::uint64_t now = os::now_ms();
  storage::CalendarEvent winter = reminder("winter", "Winter", 1'800'007'200'000);  // 2027-01-15 10:00 UTC
  storage::CalendarEvent summer = reminder("summer", "Summer", 1'814'436'000'000);  // 2027-07-01 10:00 UTC
  winter.snooze_until_ms = now - 2000;
  summer.snooze_until_ms = now - 1000;
  write_events({winter, summer});
  VelmotProcess velmot(dir_.path(), profile());
  HWND box = wait_for_box("Winter");
  ASSERT_NE(box, nullptr) << velmot.error_output();
  EXPECT_EQ(box_message(box), expected_text("Winter", "2027-01-15 11:00"));
  ASSERT_TRUE(answer(box, IDCANCEL));
  box = wait_for_box("Summer");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box_message(box), expected_text("Summer", "2027-07-01 12:00"));
  ASSERT_TRUE(answer(box, IDCANCEL));
  EXPECT_TRUE(wait_until([&] { return stored_event("summer") && stored_event("summer")->alarm_acknowledged; }));
}

}  // namespace
}  // namespace velmot::e2e
