// The real velmot.exe under Wine, each start with its own LOCALAPPDATA, driven as the shell
// and the user drive it: the tray callback message and menu command ids posted to the message
// window, the session-end messages, the "TaskbarCreated" broadcast.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "app/crash_record.h"
#include "e2e/e2e_support_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/text.h"
#include "os/utf16_win32.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

using namespace std::chrono_literals;

class VelmotE2E : public testing::Test {
 protected:
  std::string data_folder() const { return profile_.data_folder(); }
  std::string state_path() const { return profile_.state_path(); }
  EnvChanges own_profile() const { return profile_.environment(); }
  std::optional<storage::AppData> read_state() const { return profile_.read_state(); }
  bool state_becomes(const std::function<bool(const storage::AppData&)>& condition) const {
    return profile_.state_becomes(condition);
  }

  void write_state(const std::string& json) const {
    ASSERT_TRUE(os::create_directories(data_folder()).ok());
    ASSERT_TRUE(os::write_file(state_path(), json, false).ok());
  }

  static std::string state_with_snooze(int short_minutes, int long_minutes) {
    return R"({"schema_version":6,"updated_at_ms":1,"media":{},"alarm_snooze_short_minutes":)" +
           std::to_string(short_minutes) + R"(,"alarm_snooze_long_minutes":)" + std::to_string(long_minutes) + "}";
  }

  test_support::TempDir dir_;
  std::string local_app_data_ = dir_.file("LocalAppData");
  VelmotProfile profile_{local_app_data_};
};

TEST_F(VelmotE2E, SecondStartShowsThePanelOfTheFirstAndExitRemovesTheIconAndFlushesTheCloudCopy) {
  const std::string one_drive = dir_.file("OneDrive");
  ASSERT_TRUE(os::create_directories(os::path_join(one_drive, "Quorlin")).ok());
  const std::string devices = os::path_join(one_drive, "Quorlin\\devices");
  EnvChanges env = own_profile();
  env["OneDrive"] = one_drive;

  VelmotProcess first(dir_.path(), env);
  ASSERT_TRUE(first.started());
  HWND window = first.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << first.error_output();
  EXPECT_EQ(FindWindowW(L"QuorlinMessageWindow", nullptr), window);
  ASSERT_TRUE(wait_until([&] { return tray_icon_present(window, 1); }));
  ASSERT_TRUE(os::file_info(state_path())->exists);  // written once at start
  const std::string stored = *os::read_file(state_path());
  const std::int64_t stored_time = os::file_info(state_path())->modified_unix_seconds;

  VelmotProcess second(dir_.path(), env);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(count_windows_of(second.id()), 0);
  // The first one shows its panel as a tray click does (the same call places and paints it),
  // in front.
  HWND panel = first.find_window(L"QuorlinPanelWindow");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(wait_until([&] { return IsWindowVisible(panel) && GetForegroundWindow() == panel; }));
  const Pixels painted = settled_capture(panel);
  EXPECT_GT(painted.width, 0);
  RECT shown{};
  GetWindowRect(panel, &shown);
  EXPECT_TRUE(save_screenshot(shown, screenshot_folder() + "\\second-start-panel.png"));
  EXPECT_EQ(*os::read_file(state_path()), stored);
  EXPECT_EQ(os::file_info(state_path())->modified_unix_seconds, stored_time);

  // A change within the first minute reaches only state.json; the cloud copy waits for the flush.
  ASSERT_TRUE(read_device_file(devices));
  ASSERT_EQ(read_device_file(devices)->alarm_lead_minutes, 5u);
  PostMessageW(window, WM_COMMAND, 1016, 0);
  ASSERT_TRUE(state_becomes([](const storage::AppData& d) { return d.alarm_lead_minutes == 10; }));
  ASSERT_TRUE(read_device_file(devices));
  EXPECT_EQ(read_device_file(devices)->alarm_lead_minutes, 5u);

  PostMessageW(window, WM_COMMAND, 1004, 0);  // "Exit", as the menu posts it
  EXPECT_EQ(first.wait_exit(), std::optional<DWORD>(0));
  EXPECT_FALSE(tray_icon_present(window, 1));
  EXPECT_EQ(first.error_output(), "");
  std::optional<storage::AppData> flushed = read_device_file(devices);
  ASSERT_TRUE(flushed);
  EXPECT_EQ(flushed->alarm_lead_minutes, 10u);
}

TEST_F(VelmotE2E, SecondStartWithoutAReachableFirstInstanceExitsZeroAndShowsNothing) {
  // The instance mutex held while no message window exists: a first start still on its way up.
  os::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, L"Local\\Quorlin.Tray.Application.Singleton"));
  ASSERT_TRUE(mutex);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  VelmotProcess second(dir_.path(), own_profile());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(count_windows_of(second.id()), 0);
  EXPECT_EQ(second.error_output(), "");
  EXPECT_FALSE(os::file_info(data_folder())->exists);
}

TEST_F(VelmotE2E, MenuCommandsChangeTheStoredSettingsAndAddReminders) {
  write_state(state_with_snooze(5, 15));
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();

  PostMessageW(window, WM_COMMAND, 1018, 0);
  EXPECT_TRUE(state_becomes([](const storage::AppData& d) { return d.alarm_lead_minutes == 30; }));
  PostMessageW(window, WM_COMMAND, 1019, 0);
  EXPECT_TRUE(state_becomes([](const storage::AppData& d) { return d.alarm_volume_percent == 25; }));
  PostMessageW(window, WM_COMMAND, 1025, 0);
  EXPECT_TRUE(state_becomes([](const storage::AppData& d) {
    return d.alarm_snooze_short_minutes == 15 && d.alarm_snooze_long_minutes == 30;
  }));
  EXPECT_GT(read_state()->settings_updated_at_ms, 1u);

  const std::uint64_t before = os::now_ms();
  for (WPARAM id : {1005, 1006, 1007}) PostMessageW(window, WM_COMMAND, id, 0);
  ASSERT_TRUE(state_becomes([](const storage::AppData& d) { return d.calendar_events.size() == 3; }));
  const std::uint64_t after = os::now_ms();
  std::map<std::string, std::uint64_t> delay_by_title;
  const std::optional<storage::AppData> stored = read_state();
  ASSERT_TRUE(stored);
  for (const auto& [id, e] : stored->calendar_events) {
    EXPECT_EQ(e.source, storage::CalendarSource::local);
    EXPECT_EQ(id.rfind("local-", 0), 0u) << id;
    EXPECT_EQ(e.end_ms, e.start_ms + 900000);
    EXPECT_GE(e.start_ms, before);
    EXPECT_LE(e.start_ms, after + 3600000);
    delay_by_title[e.title] = e.start_ms - before;
  }
  ASSERT_EQ(delay_by_title.size(), 3u);
  for (const auto& [title, minutes] : {std::pair<std::string, int>{"Local reminder in 15 minutes", 15},
                                       {"Local reminder in 30 minutes", 30},
                                       {"Local reminder in 60 minutes", 60}}) {
    ASSERT_TRUE(delay_by_title.count(title)) << title;
    EXPECT_GE(delay_by_title[title], minutes * 60000u) << title;
    EXPECT_LE(delay_by_title[title], minutes * 60000u + (after - before)) << title;
  }

  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
}

TEST_F(VelmotE2E, NewerSchemaIsRefusedBeforeAnyWorkerOrWindow) {
  const std::string newer = R"({"schema_version":7,"updated_at_ms":1,"media":{}})";
  write_state(newer);
  VelmotProcess velmot(dir_.path(), own_profile());
  ASSERT_TRUE(velmot.started());
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(1));
  EXPECT_EQ(velmot.error_output(),
            "Could not open Velmot storage: Quorlin data uses schema version 7, newer than this app supports (6). "
            "Update Quorlin before opening this data.\n");
  EXPECT_EQ(*os::read_file(state_path()), newer);
  EXPECT_EQ(os::list_directory(data_folder())->size(), 1u);  // no backup, no temporary file
}

TEST_F(VelmotE2E, WithoutLocalAppDataTheCurrentFolderHoldsTheData) {
  EnvChanges env = own_profile();
  env["LOCALAPPDATA"] = std::nullopt;
  VelmotProcess velmot(dir_.path(), env);
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  EXPECT_TRUE(os::file_info(dir_.file(".quorlin-data\\state.json"))->exists);
  EXPECT_FALSE(os::file_info(local_app_data_)->exists);
  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
}

TEST_F(VelmotE2E, SessionEndIsIgnoredWhenVetoedAndEndsTheProcessWhenReal) {
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  const std::string stored = *os::read_file(state_path());

  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &answer));
  // The message has been handled; a while of watching shows that nothing it began ends the process.
  EXPECT_EQ(velmot.wait_exit(1500ms), std::nullopt);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(*os::read_file(state_path()), stored);

  ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &answer));
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(velmot.error_output(), "");
}

// Windows may end the process as soon as WM_ENDSESSION returns, so the last change must be in
// the cloud copy by then.
TEST_F(VelmotE2E, RealSessionEndSharesTheLastChangeBeforeItsMessageReturns) {
  const std::string one_drive = dir_.file("OneDrive");
  ASSERT_TRUE(os::create_directories(os::path_join(one_drive, "Quorlin")).ok());
  const std::string devices = os::path_join(one_drive, "Quorlin\\devices");
  EnvChanges env = own_profile();
  env["OneDrive"] = one_drive;
  VelmotProcess velmot(dir_.path(), env);
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  ASSERT_TRUE(wait_until([&] { return read_device_file(devices).has_value(); }));

  // Within the first minute a change reaches only state.json.
  PostMessageW(window, WM_COMMAND, 1016, 0);
  ASSERT_TRUE(state_becomes([](const storage::AppData& d) { return d.alarm_lead_minutes == 10; }));
  ASSERT_EQ(read_device_file(devices)->alarm_lead_minutes, 5u);

  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kDeadlineMs, &answer));
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kDeadlineMs, &answer));
  velmot.terminate();
  const std::optional<storage::AppData> shared = read_device_file(devices);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->alarm_lead_minutes, 10u);
}

// A dump newer than the last clean end: the program ended unexpectedly, and Windows started it
// again. The balloon says so once; telling it (the shell took the balloon) moves the clean end
// past the dump. Wine's own tray window does not draw balloons, so there is nothing to capture.
TEST_F(VelmotE2E, AStartAfterACrashSaysSoOnce) {
  const std::string crashes = os::path_join(data_folder(), "crashes");
  const std::string clean_end = os::path_join(data_folder(), "clean-end.txt");
  ASSERT_TRUE(os::create_directories(crashes).ok());
  const std::uint64_t crashed_at = os::now_ms() - kMinute;
  ASSERT_TRUE(os::write_file(clean_end, std::to_string(crashed_at - kHour), false).ok());
  ASSERT_TRUE(os::write_file(os::path_join(crashes, app::crash_dump_name(crashed_at).data()), "MDMP", false).ok());
  const auto recorded_end = [&]() -> std::uint64_t {
    const Result<std::string> text = os::read_file(clean_end);
    return text ? std::stoull(*text) : 0;
  };

  const std::uint64_t started = os::now_ms();
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  ASSERT_TRUE(wait_until([&] { return recorded_end() >= started; }));
  EXPECT_FALSE(app::crashed_since_clean_end(data_folder()));

  const std::uint64_t told = recorded_end();
  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_GE(recorded_end(), told);  // the clean end
  EXPECT_EQ(velmot.error_output(), "");
}

TEST_F(VelmotE2E, TaskbarCreatedBringsTheIconBack) {
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  ASSERT_TRUE(wait_until([&] { return tray_icon_present(window, 1); }));

  // The shell forgets the icon, as a restarted shell would, then announces itself. velmot.exe
  // still counts its icon as added, so its retry timer leaves it alone: only the announcement
  // brings it back.
  ASSERT_TRUE(remove_tray_icon(window, 1));
  ASSERT_FALSE(tray_icon_present(window, 1));
  PostMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(wait_until([&] { return tray_icon_present(window, 1); }));

  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
}

RECT window_rect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

TEST_F(VelmotE2E, PanelTogglesAndDialogsOpenCentredOnceEach) {
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);

  PostMessageW(window, WM_COMMAND, 1001, 0);  // "Open Velmot"
  HWND panel = velmot.find_window(L"QuorlinPanelWindow");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(panel) != FALSE; }));
  // At 96 DPI, 12 pixels from the bottom right corner of the work area (the virtual display
  // has no taskbar, so the notification area counts as at the bottom right).
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT placed = window_rect(panel);
  EXPECT_EQ(placed.right, work.right - 12);
  EXPECT_EQ(placed.bottom, work.bottom - 12);
  EXPECT_EQ(placed.right - placed.left, 1120);
  EXPECT_EQ(placed.bottom - placed.top, 760);
  EXPECT_TRUE(GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST);

  PostMessageW(window, WM_COMMAND, 1001, 0);  // visible: hides it
  EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(panel); }));
  PostMessageW(window, kTrayCallback, 1, WM_LBUTTONUP);  // a left click shows the same panel again
  EXPECT_TRUE(wait_until([&] { return IsWindowVisible(panel) != FALSE; }));
  EXPECT_EQ(velmot.find_window(L"QuorlinPanelWindow", 0ms), panel);

  struct Dialog {
    WPARAM command;
    const wchar_t* class_name;
    const wchar_t* title;
    int width, height;
  };
  for (const Dialog& d : {Dialog{1008, L"QuorlinReminderDialog", L"Add a local reminder", 350, 190},
                          Dialog{1003, L"QuorlinCalendarSettingsDialog", L"Calendar subscriptions", 680, 330}}) {
    PostMessageW(window, WM_COMMAND, d.command, 0);
    HWND dialog = velmot.find_window(d.class_name);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return IsWindowVisible(dialog) != FALSE; }));
    wchar_t title[64] = {};
    GetWindowTextW(dialog, title, 64);
    EXPECT_STREQ(title, d.title);
    const RECT r = window_rect(dialog);
    EXPECT_EQ(r.right - r.left, d.width);
    EXPECT_EQ(r.bottom - r.top, d.height);
    EXPECT_EQ(r.left, (screen_width - d.width) / 2);
    EXPECT_EQ(r.top, (screen_height - d.height) / 2);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window);

    ShowWindow(dialog, SW_HIDE);
    PostMessageW(window, WM_COMMAND, d.command, 0);  // opening again shows the same dialog
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(dialog) != FALSE; }));
    EXPECT_EQ(velmot.find_window(d.class_name, 0ms), dialog);
  }

  // The test sound plays on its own thread; "Exit" with the panel and both dialogs open still
  // ends the process. (Under Wine without a window manager each visible window takes about two
  // seconds to go.)
  PostMessageW(window, WM_COMMAND, 1028, 0);
  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(velmot.error_output(), "");
}

// The settings dialog is a window, not a dialog box: the message loop's dialog handling makes
// Enter in a field an IDOK and Escape an IDCANCEL, which act as Save and Cancel.
TEST_F(VelmotE2E, EnterSavesTheCalendarSettingsAndEscapeCancels) {
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  const std::string credentials = os::path_join(data_folder(), "calendar-credentials.dpapi");
  const auto open_dialog = [&] {
    PostMessageW(window, WM_COMMAND, 1003, 0);  // "Settings"
    HWND dialog = nullptr;
    wait_until([&] { return (dialog = velmot.find_window(L"QuorlinCalendarSettingsDialog", 0ms)) && IsWindowVisible(dialog); });
    return dialog;
  };
  const auto press = [](HWND control, WPARAM key) {
    PostMessageW(control, WM_KEYDOWN, key, 1);
    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
  };

  HWND dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  settled_capture(dialog);  // Wine paints a new window's children one by one
  EXPECT_TRUE(save_screenshot(window_rect(dialog), screenshot_folder() + "\\calendar-settings-keys.png"));
  press(GetDlgItem(dialog, 2204), VK_ESCAPE);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
  EXPECT_FALSE(os::file_info(credentials)->exists);  // nothing saved

  dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  press(GetDlgItem(dialog, 2205), VK_RETURN);  // both fields empty: both feeds disconnected
  ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
  EXPECT_TRUE(wait_until([&] { return os::file_info(credentials)->exists; }));

  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(velmot.error_output(), "");
}

// Opens the tray menu as a right click on the icon does, captures it, and closes it again.
Pixels open_and_capture_tray_menu(HWND window, const std::string& png_path = {}) {
  SetCursorPos(200, 120);
  PostMessageW(window, kTrayCallback, 1, WM_RBUTTONUP);
  HWND menu = nullptr;
  if (!wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); })) return {};
  Pixels pixels = settled_capture(menu);
  RECT area{};
  GetWindowRect(menu, &area);
  if (!png_path.empty()) {
    EXPECT_TRUE(save_screenshot(area, png_path + ".png"));
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_TRUE(save_screenshot(screen, png_path + "-screen.png"));
  }
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(menu); }));
  return pixels;
}

// Item positions without separators, from 0: 6 to 9 are the lead times 5, 10, 15 and 30
// minutes, 10 to 13 the tone levels 25 % to 100 %, 15 "Snooze options: 5 / 10 minutes", 19
// "60 / 120".
struct CheckMarkCase {
  int stored_short, stored_long;
  const char* lead_and_tone;  // JSON fields, or ""
  std::vector<int> checked;
};

TEST_F(VelmotE2E, TrayMenuChecksTheLeadTimeToneLevelAndSnoozePairInEffect) {
  const CheckMarkCase cases[] = {{5, 15, "", {6}},
                                 {0, 0, R"(,"alarm_lead_minutes":30,"alarm_volume_percent":0)", {9}},
                                 {90, 200, R"(,"alarm_lead_minutes":15,"alarm_volume_percent":200)", {8, 13, 19}}};
  for (const CheckMarkCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored_short) + " / " + std::to_string(c.stored_long));
    std::string state = state_with_snooze(c.stored_short, c.stored_long);
    state.insert(state.size() - 1, c.lead_and_tone);
    write_state(state);
    VelmotProcess velmot(dir_.path(), own_profile());
    HWND window = velmot.find_window(L"QuorlinMessageWindow");
    ASSERT_NE(window, nullptr) << velmot.error_output();
    const bool keep_pictures = c.stored_short == 90;
    const Pixels menu = open_and_capture_tray_menu(window, keep_pictures ? screenshot_folder() + "\\tray-menu" : "");
    ASSERT_GT(menu.height, 0);
    EXPECT_EQ(checked_menu_items(menu), c.checked);

    if (keep_pictures) {
      // Wine without a desktop shows the notification icons in a small window of its own.
      HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
      RECT area{};
      ASSERT_TRUE(tray && GetWindowRect(tray, &area));
      EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\tray-icon.png"));
    } else {
      // Choosing a pair of the menu moves the mark there.
      PostMessageW(window, WM_COMMAND, 1023, 0);
      ASSERT_TRUE(state_becomes([](const storage::AppData& d) { return d.alarm_snooze_long_minutes == 10; }));
      EXPECT_EQ(checked_menu_items(open_and_capture_tray_menu(window)), (std::vector<int>{c.checked.front(), 15}));
    }
    PostMessageW(window, WM_COMMAND, 1004, 0);
    EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  }
}

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The current user's value "Velmot" under `key`: its bytes, or nothing when it is absent.
std::optional<std::string> read_velmot_value(const wchar_t* key) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, L"Velmot", RRF_RT_ANY, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::string bytes(size, '\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key, L"Velmot", RRF_RT_ANY, nullptr, bytes.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

std::optional<std::string> read_run_command() {
  std::optional<std::string> bytes = read_velmot_value(kRunKey);
  if (!bytes) return std::nullopt;
  std::wstring text(bytes->size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), bytes->data(), text.size() * sizeof(wchar_t));
  return os::narrow(std::wstring_view(text.c_str()));
}

void write_velmot_value(const wchar_t* key, DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"Velmot", type, data, size), ERROR_SUCCESS);
}

// Item positions without separators, as the menu shows them.
constexpr int kSignInItem = 20;

// Opens the tray menu, clicks "Start Velmot when I sign in" as a user does.
void click_sign_in_item(HWND window) {
  SetCursorPos(200, 120);
  PostMessageW(window, kTrayCallback, 1, WM_RBUTTONUP);
  HWND menu = nullptr;
  ASSERT_TRUE(wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); }));
  const std::vector<MenuRow> rows = menu_item_rows(settled_capture(menu));
  ASSERT_GT(rows.size(), static_cast<std::size_t>(kSignInItem));
  RECT area{};
  GetWindowRect(menu, &area);
  const MenuRow& row = rows[kSignInItem];
  ASSERT_TRUE(click_at(POINT{(area.left + area.right) / 2, area.top + (row.top + row.bottom) / 2}));
  ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(menu); }));
}

bool sign_in_checked(HWND window, const std::string& png_path = {}) {
  const std::vector<int> checked = checked_menu_items(open_and_capture_tray_menu(window, png_path));
  return std::find(checked.begin(), checked.end(), kSignInItem) != checked.end();
}

TEST_F(VelmotE2E, SignInItemWritesTheRunValueForThisCopyAndChecksOnlyWhatWindowsWillStart) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Velmot");
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovedKey, L"Velmot");
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  const std::string exe = velmot_executable();
  const auto points_here = [&] {
    const std::optional<std::string> command = read_run_command();
    return command && os::ascii_lower(*command) == os::ascii_lower("\"" + exe + "\"");
  };

  EXPECT_FALSE(sign_in_checked(window));
  click_sign_in_item(window);
  ASSERT_TRUE(wait_until(points_here)) << read_run_command().value_or("(none)");
  EXPECT_TRUE(sign_in_checked(window, screenshot_folder() + "\\tray-menu-sign-in"));

  // Turned off in Task Manager: unchecked; checking turns it on there too.
  const unsigned char off[12] = {3, 0, 0, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0x01};
  write_velmot_value(kApprovedKey, REG_BINARY, off, sizeof off);
  EXPECT_FALSE(sign_in_checked(window));
  click_sign_in_item(window);
  ASSERT_TRUE(wait_until([] {
    const std::optional<std::string> approval = read_velmot_value(kApprovedKey);
    return approval && !approval->empty() && ((*approval)[0] & 1) == 0;
  }));
  EXPECT_TRUE(points_here());
  EXPECT_TRUE(sign_in_checked(window));

  // Another copy's value: unchecked; checking points it here.
  const std::wstring elsewhere = L"\"C:\\Tools\\Velmot\\velmot.exe\"";
  write_velmot_value(kRunKey, REG_SZ, elsewhere.c_str(), static_cast<DWORD>((elsewhere.size() + 1) * sizeof(wchar_t)));
  EXPECT_FALSE(sign_in_checked(window));
  click_sign_in_item(window);
  ASSERT_TRUE(wait_until(points_here));

  // Unchecking removes it.
  click_sign_in_item(window);
  ASSERT_TRUE(wait_until([] { return !read_velmot_value(kRunKey) && !read_velmot_value(kApprovedKey); }));
  EXPECT_FALSE(sign_in_checked(window));

  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(velmot.error_output(), "");
}

TEST_F(VelmotE2E, OpenDataFolderShowsTheFolderOfTheStateFileInExplorer) {
  VelmotProcess velmot(dir_.path(), own_profile());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  EXPECT_EQ(FindWindowW(L"ExplorerWClass", nullptr), nullptr);
  PostMessageW(window, WM_COMMAND, 1030, 0);
  HWND explorer = nullptr;
  ASSERT_TRUE(wait_until([&] { return (explorer = FindWindowW(L"ExplorerWClass", nullptr)) && IsWindowVisible(explorer); }));
  settled_capture(explorer);
  RECT area{};
  GetWindowRect(explorer, &area);
  EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\data-folder-explorer.png"));
  EXPECT_EQ(window_text(explorer), "Quorlin");
  PostMessageW(explorer, WM_CLOSE, 0, 0);

  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(velmot.error_output(), "");
}

}  // namespace
}  // namespace velmot::e2e
