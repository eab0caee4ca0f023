// The alarm under Wine: velmot.exe with calendar events due at once, fake-potplayer.exe playing,
// and the alarm box answered by clicking its buttons, or closed by its X or Alt+F4. ctest runs this program, and the test
// starts velmot.exe, with TZ=Europe/Berlin, which Wine takes for the computer's zone.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "os/local_time.h"
#include "os/os.h"
#include "os/path.h"
#include "os/utf16_win32.h"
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

// What the task dialog says below the event's title, with the default settings.
std::string expected_details(const std::string& scheduled) {
  return "Scheduled time: " + scheduled + "\nCalendar: local reminder\nTone level: 70%.";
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

// The texts of an alarm box's static controls (the icon's holds none), top to bottom: the
// event's title, then the lines below it.
std::vector<std::string> box_texts(HWND box) {
  std::vector<std::string> texts;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        const std::string text = window_text(child);
        if (_wcsicmp(name, L"Static") == 0 && !text.empty() && IsWindowVisible(child)) {
          reinterpret_cast<std::vector<std::string>*>(param)->push_back(text);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// The button of `box` that says `text`.
HWND box_button(HWND box, const std::string& text) {
  HWND found = nullptr;
  for (HWND child = FindWindowExW(box, nullptr, L"Button", nullptr); child;
       child = FindWindowExW(box, child, L"Button", nullptr)) {
    if (window_text(child) == text) found = child;
  }
  return found;
}

// The snooze button `index` of `box` from the left: 0 the short snooze, 1 the long one.
HWND snooze_button(HWND box, std::size_t index) {
  std::vector<std::pair<LONG, HWND>> snoozes;
  for (HWND child = FindWindowExW(box, nullptr, L"Button", nullptr); child;
       child = FindWindowExW(box, child, L"Button", nullptr)) {
    RECT r{};
    if (window_text(child).starts_with("Snooze ") && GetWindowRect(child, &r)) snoozes.emplace_back(r.left, child);
  }
  std::sort(snoozes.begin(), snoozes.end());
  return index < snoozes.size() ? snoozes[index].second : nullptr;
}

// The ways of answering or closing a box.
// Escape closes a task dialog on Windows as its X does; Wine 8's task dialog ignores Escape when
// it has no Cancel button of its own, so Escape is not among them here.
enum class Way { snooze_short, snooze_long, acknowledge, close_button, alt_f4 };

// Presses and releases `keys` in order, then lets them go in reverse, through the input queue.
bool press_keys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    inputs.push_back(down);
  }
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *it;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(up);
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// The close button of the box's title bar. Under Wine without a window manager the box has no
// title bar on the screen to click, so the command that a click on its X gives is posted, as
// Windows posts it (WM_SYSCOMMAND with SC_CLOSE).
bool click_close_button(HWND box) { return PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE; }

bool act_once(HWND box, Way way) {
  switch (way) {
    case Way::snooze_short: return click_like_a_user(snooze_button(box, 0));
    case Way::snooze_long: return click_like_a_user(snooze_button(box, 1));
    case Way::acknowledge: return click_like_a_user(box_button(box, "Acknowledge"));
    case Way::close_button: return click_close_button(box);
    case Way::alt_f4:
      SetForegroundWindow(box);
      settled_capture(box);
      return press_keys({VK_MENU, VK_F4});
  }
  return false;
}

// Answers `box` the way given once it has been activated, and again until the box has gone. An
// answer never reaches a later box, as what it aims at goes with its own box.
bool answer(HWND box, Way way) {
  if (!wait_until([&] { return GetForegroundWindow() == box || !IsWindow(box); })) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!act_once(box, way)) return !IsWindow(box);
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

  // The alarm box whose main line is `title`.
  HWND wait_for_box(const std::string& title) const {
    HWND found = nullptr;
    const auto shown = [&] {
      found = FindWindowW(L"#32770", kBoxTitle);
      return found && !box_texts(found).empty() && box_texts(found).front() == title;
    };
    if (wait_until(shown)) return found;
    std::string seen;
    if (found) {
      for (const std::string& text : box_texts(found)) seen += "[" + text + "]";
    }
    std::string windows;
    EnumWindows(
        [](HWND w, LPARAM param) -> BOOL {
          wchar_t name[64] = {};
          GetClassNameW(w, name, 64);
          *reinterpret_cast<std::string*>(param) += "{" + os::narrow(name) + ":" + window_text(w) + "}";
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    ADD_FAILURE() << "no alarm box for " << title << "; the box shows " << (found ? seen : "nothing") << "; windows "
                  << windows;
    return nullptr;
  }

  test_support::TempDir dir_;
  std::string local_app_data_ = dir_.file("LocalAppData");
  std::string one_drive_ = dir_.file("OneDrive");
};

// Each button stores what it says; closing the box without an answer (its X, Alt+F4) snoozes
// for the short length, as its default button does.
TEST_F(AlarmE2E, TheBoxPausesThePlayerAndEachWayOfAnsweringStoresItsAnswerOnEveryComputer) {
  const std::string media = dir_.file("Show S01E02.mkv");
  ASSERT_TRUE(os::write_file(media, "not really media", false).ok());
  FakePlayer player(media);
  ASSERT_TRUE(player.started());
  struct Answer {
    const char* title;
    Way way;
    std::optional<std::uint64_t> snooze_ms;  // none: acknowledged
  };
  const Answer answers[] = {
      {"Dentist", Way::snooze_short, 5 * kMinute}, {"Standup", Way::snooze_long, 10 * kMinute},
      {"Call home", Way::acknowledge, std::nullopt}, {"Closed by X", Way::close_button, 5 * kMinute},
      {"Alt F4", Way::alt_f4, 5 * kMinute},
  };
  // Due one after the other, the earliest moment first.
  const std::uint64_t now = os::now_ms();
  std::vector<storage::CalendarEvent> events;
  for (std::size_t i = 0; i < std::size(answers); ++i) {
    events.push_back(reminder("local-" + std::to_string(i), answers[i].title, now + 5 * kMinute - 9000 + i * 1000));
  }
  write_events(events);

  VelmotProcess velmot(dir_.path(), profile());
  ASSERT_TRUE(velmot.started()) << GetLastError();
  HWND box = wait_for_box("Dentist");
  ASSERT_NE(box, nullptr) << velmot.error_output();
  EXPECT_EQ(box_texts(box), (std::vector<std::string>{"Dentist", expected_details(wall_time(events[0].start_ms))}));
  for (const char* text : {"Snooze 5 minutes", "Snooze 10 minutes", "Acknowledge"}) {
    EXPECT_NE(box_button(box, text), nullptr) << text;
  }
  EXPECT_EQ(GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  EXPECT_TRUE(player.wait_for("SetPlayState\t1"));
  settled_capture(box);
  RECT area{};
  GetWindowRect(box, &area);
  EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\alarm-box.png"));

  for (std::size_t i = 0; i < std::size(answers); ++i) {
    const Answer& a = answers[i];
    const std::string id = events[i].id;
    SCOPED_TRACE(a.title);
    box = wait_for_box(a.title);
    ASSERT_NE(box, nullptr);
    const std::uint64_t before = os::now_ms();
    ASSERT_TRUE(answer(box, a.way));
    ASSERT_TRUE(wait_until([&] {
      std::optional<storage::CalendarEvent> e = stored_event(id);
      return e && (e->snooze_until_ms || e->alarm_acknowledged);
    }));
    const std::uint64_t after = os::now_ms();
    const storage::CalendarEvent stored = *stored_event(id);
    EXPECT_EQ(stored.alarm_acknowledged, !a.snooze_ms);
    if (a.snooze_ms) {
      ASSERT_TRUE(stored.snooze_until_ms);
      EXPECT_GE(*stored.snooze_until_ms, before + *a.snooze_ms);
      EXPECT_LE(*stored.snooze_until_ms, after + *a.snooze_ms);
    } else {
      EXPECT_EQ(stored.snooze_until_ms, std::nullopt);
    }
    // An answer is stamped after the copy it answered, so no newer mark is outrun by it.
    EXPECT_GT(stored.updated_at_ms, events[i].updated_at_ms);
  }
  EXPECT_TRUE(player.wait_for("SetPlayState\t1", static_cast<int>(std::size(answers))));  // paused for each alarm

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

// At 150 % the box and its texts are drawn larger; its answer is stored as at 100 %.
TEST_F(AlarmE2E, TheBoxAtOneHundredFiftyPercent) {
  DWORD dpi = 96, size = sizeof dpi;
  RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", RRF_RT_REG_DWORD, nullptr, &dpi, &size);
  const DWORD large = 144;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &large,
                            sizeof large),
            ERROR_SUCCESS);
  // This session's prefix goes back to its own scale for the tests after this one.
  struct Restore {
    DWORD dpi;
    ~Restore() { RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi); }
  } restore{dpi};
  const storage::CalendarEvent event = reminder("local-large", "Quarterly review", os::now_ms() + 5 * kMinute - 1000);
  write_events({event});
  VelmotProcess velmot(dir_.path(), profile());
  HWND box = wait_for_box("Quarterly review");
  ASSERT_NE(box, nullptr) << velmot.error_output();
  settled_capture(box);
  RECT area{};
  GetWindowRect(box, &area);
  EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\alarm-box-150.png"));
  RECT button{};
  GetWindowRect(box_button(box, "Acknowledge"), &button);
  EXPECT_GE(button.bottom - button.top, 30) << "the buttons are not scaled";
  ASSERT_TRUE(answer(box, Way::acknowledge));
  EXPECT_TRUE(wait_until([&] { return stored_event("local-large") && stored_event("local-large")->alarm_acknowledged; }));
}

// PotPlayer in full-screen mode is a borderless topmost window covering the screen, in front and
// with the keyboard. The box comes in front of it: at its middle the screen shows the box.
TEST_F(AlarmE2E, TheBoxComesInFrontOfAFullScreenTopmostPlayer) {
  const std::string media = dir_.file("Film.mkv");
  ASSERT_TRUE(os::write_file(media, "not really media", false).ok());
  FakePlayer player(media, {"/show"});
  ASSERT_TRUE(player.started());
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  SetWindowLongPtrW(player.window(), GWL_STYLE, WS_POPUP | WS_VISIBLE);
  ASSERT_TRUE(SetWindowPos(player.window(), HWND_TOPMOST, 0, 0, width, height, SWP_FRAMECHANGED | SWP_SHOWWINDOW));
  SetForegroundWindow(player.window());
  ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == player.window(); }));

  const storage::CalendarEvent event = reminder("local-film", "Leave for the train", os::now_ms() + 5 * kMinute - 1000);
  write_events({event});
  VelmotProcess velmot(dir_.path(), profile());
  HWND box = wait_for_box("Leave for the train");
  ASSERT_NE(box, nullptr) << velmot.error_output();
  EXPECT_TRUE(player.wait_for("SetPlayState\t1"));
  RECT area{};
  GetWindowRect(box, &area);
  const POINT middle{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  EXPECT_EQ(GetAncestor(WindowFromPoint(middle), GA_ROOT), box);
  EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == box; })) << "the box did not get the keyboard";
  RECT player_area{};
  GetWindowRect(player.window(), &player_area);
  EXPECT_EQ(player_area.right - player_area.left, width);  // still full screen behind the box
  settled_capture(box);
  EXPECT_TRUE(save_screenshot(RECT{0, 0, width, height}, screenshot_folder() + "\\alarm-box-full-screen-player.png"));
  ASSERT_TRUE(answer(box, Way::acknowledge));
  EXPECT_TRUE(wait_until([&] { return stored_event("local-film") && stored_event("local-film")->alarm_acknowledged; }));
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
  ASSERT_TRUE(answer(box, Way::snooze_short));
  ASSERT_TRUE(wait_until([&] { return stored_event("local-short") && stored_event("local-short")->snooze_until_ms; }));
  const std::uint64_t snoozed_until = *stored_event("local-short")->snooze_until_ms;
  ASSERT_GT(snoozed_until, event.end_ms);
  EXPECT_EQ(FindWindowW(L"#32770", kBoxTitle), nullptr);

  // At most the minute of the snooze, by construction; then the box has the usual deadline.
  while (os::now_ms() < snoozed_until) Sleep(100);
  HWND again = wait_for_box("No end");
  ASSERT_NE(again, nullptr) << "the snoozed alarm did not ring after the end";
  ASSERT_TRUE(answer(again, Way::acknowledge));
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
  EXPECT_EQ(box_texts(box), (std::vector<std::string>{"Winter", expected_details("2027-01-15 11:00")}));
  ASSERT_TRUE(answer(box, Way::acknowledge));
  box = wait_for_box("Summer");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box_texts(box), (std::vector<std::string>{"Summer", expected_details("2027-07-01 12:00")}));
  ASSERT_TRUE(answer(box, Way::acknowledge));
  EXPECT_TRUE(wait_until([&] { return stored_event("summer") && stored_event("summer")->alarm_acknowledged; }));
}

}  // namespace
}  // namespace velmot::e2e
