// The panel and the dialogs of the real velmot.exe at the display scales people use. own_display.py
// runs this program on a virtual display of the screen size under test and in a Wine prefix of
// its own, with the DPIs to try in VELMOT_TEST_DPIS; for each, the prefix's display scale is set
// before velmot.exe starts. Checked: the panel inside the work area at the largest scale that fits
// it there, its texts inside their slots, its pictures edge to edge, the wheel and a user's click
// on a card at the scaled places, and both dialogs scaled; screenshots of each are saved.
// ctest runs this program with TZ=Europe/Berlin.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "e2e/panel_colours.h"
#include "os/os.h"
#include "os/path.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

// Lengths of the layout (1/96 inch) in pixels at `dpi`, rounded to the nearest, halves up.
int px(int units, int dpi) { return (units * dpi + 48) / 96; }

std::vector<int> dpis_under_test() {
  std::vector<int> dpis;
  const os::EnvValue given = os::get_env("VELMOT_TEST_DPIS");
  std::istringstream list(given.kind == os::EnvKind::set ? given.value : "96");
  for (std::string item; std::getline(list, item, ',');) dpis.push_back(std::stoi(item));
  return dpis;
}

// The display scale that programs started from now on in this prefix get.
bool set_prefix_dpi(int dpi) {
  const DWORD value = static_cast<DWORD>(dpi);
  return RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &value,
                         sizeof value) == ERROR_SUCCESS;
}

// Title text is near white; no source tag, card or background colour is.
bool whitish(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) > 180 && (rgb & 0xFF) > 180;
}

bool any_pixel(const Pixels& p, int left, int top, int right, int bottom, bool (*match)(std::uint32_t)) {
  for (int y = std::max(top, 0); y < bottom && y < p.height; ++y) {
    for (int x = std::max(left, 0); x < right && x < p.width; ++x) {
      if (match(p.at(x, y))) return true;
    }
  }
  return false;
}

struct Span {
  int left, right;
};
// The runs of `rgb` along row y, each at least `min_length` long.
std::vector<Span> runs_of(const Pixels& p, int y, std::uint32_t rgb, int min_length) {
  std::vector<Span> runs;
  for (int x = 0; x < p.width;) {
    if (p.at(x, y) != rgb) {
      ++x;
      continue;
    }
    int end = x;
    while (end < p.width && p.at(end, y) == rgb) ++end;
    if (end - x >= min_length) runs.push_back({x, end});
    x = end;
  }
  return runs;
}

std::string screen_name() {
  return std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN));
}

RECT primary_work_area() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

// The largest DPI up to `dpi` at which the panel (1118 x 758 units of client area, a border of
// one pixel) fits the work area with 12 units around it.
int fitting_dpi(int dpi, const RECT& work) {
  for (int d = dpi; d > 48; --d) {
    const int margin = 2 * px(12, d) + 2;
    if (px(1118, d) + margin <= work.right - work.left && px(758, d) + margin <= work.bottom - work.top) return d;
  }
  return 48;
}

class PanelScaleE2E : public testing::Test {
 protected:
  std::string data_folder() const { return os::path_join(local_app_data_, "Quorlin"); }

  // A series whose title of wide letters is longer than its card, with a poster and a file;
  // two audiobooks with dotted titles; 20 upcoming events whose titles run up to the source tag.
  storage::AppData prepared_state() {
    const std::uint64_t now = os::now_ms();
    storage::AppData data;
    data.updated_at_ms = now;
    series_file_ = dir_.file("Harbour Lights S01E04.mkv");
    EXPECT_TRUE(os::write_file(series_file_, "not really media", false).ok());
    const std::string poster = dir_.file("poster-red.png");
    EXPECT_TRUE(write_png(poster, 60, 80, kRedPoster));
    storage::MediaProgress series;
    series.key = "show:wide";
    series.title = std::string(20, 'W');
    series.episode = storage::EpisodeInfoSerde{std::string(20, 'W'), 1, 4};
    series.file_path = series_file_;
    series.poster_path = poster;
    series.position_ms = 10 * kMinute;
    series.duration_ms = 40 * kMinute;
    series.updated_at_ms = now - kMinute;
    data.media[series.key] = series;
    storage::MediaProgress other = series;
    other.key = "show:other";
    other.title = "Northern Line";
    other.episode = storage::EpisodeInfoSerde{"Northern Line", 2, 11};
    other.poster_path.reset();
    other.updated_at_ms = now - 2 * kMinute;
    data.media[other.key] = other;

    const std::string cover = dir_.file("cover-blue.png");
    EXPECT_TRUE(write_png(cover, 60, 80, kBlueCover));
    for (const char* title : {"Mr. Mercedes", "Vol. 2.m4b"}) {
      storage::MediaProgress book;
      book.key = std::string("audio:|") + title;
      book.title = title;
      book.file_path = dir_.file(std::string(title) + ".m4b");
      book.cover_path = cover;
      book.position_ms = 30 * kMinute;
      book.duration_ms = 60 * kMinute;
      book.updated_at_ms = now - 3 * kMinute;
      data.media[book.key] = book;
    }

    const storage::CalendarSource sources[] = {storage::CalendarSource::outlook, storage::CalendarSource::google,
                                               storage::CalendarSource::local};
    for (int i = 0; i < 20; ++i) {
      storage::CalendarEvent e;
      e.id = "event-" + std::to_string(i);
      e.title = std::string(38, 'W');
      e.start_ms = now + static_cast<std::uint64_t>(2 + 7 * i) * kHour;
      e.end_ms = e.start_ms + kHour;
      e.source = sources[i % 3];
      e.alarm_acknowledged = true;  // answered, so no alarm box takes the focus from the panel
      data.calendar_events[e.id] = e;
    }
    return data;
  }

  void start(const storage::AppData& data) {
    ASSERT_TRUE(os::create_directories(data_folder()).ok());
    Result<std::string> encoded = storage::encode_app_data(data);
    ASSERT_TRUE(encoded.ok());
    ASSERT_TRUE(os::write_file(os::path_join(data_folder(), "state.json"), *encoded, false).ok());
    velmot_ = std::make_unique<VelmotProcess>(dir_.path(), own_profile(local_app_data_));
    message_window_ = velmot_->find_window(L"QuorlinMessageWindow");
    ASSERT_NE(message_window_, nullptr) << velmot_->error_output();
  }

  void open_panel() {
    PostMessageW(message_window_, kTrayCallback, 1, WM_LBUTTONDOWN);
    PostMessageW(message_window_, kTrayCallback, 1, WM_LBUTTONUP);
    panel_ = velmot_->find_window(L"QuorlinPanelWindow");
    ASSERT_NE(panel_, nullptr);
    ASSERT_TRUE(wait_until([&] { return IsWindowVisible(panel_) != FALSE; }));
    settle();
  }

  void settle() const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(panel_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
  }

  // The client area once `painted` holds for it (the pictures arrive from their own thread, and a
  // loaded X server can show a new window black for a while).
  Pixels capture_when(const std::function<bool(const Pixels&)>& painted) const {
    Pixels p;
    wait_until([&] {
      p = capture_screen(client_rect_on_screen(panel_));
      return p.width > 16 && p.height > 16 && painted(p);
    });
    return p;
  }

  void quit() {
    PostMessageW(message_window_, WM_COMMAND, 1004, 0);
    EXPECT_EQ(velmot_->wait_exit(), std::optional<DWORD>(0));
    EXPECT_EQ(velmot_->error_output(), "");
    velmot_.reset();
  }

  void check_panel(int prefix_dpi);
  void check_dialog(int dpi, WPARAM command, const wchar_t* class_name, int width, int height, const std::string& name);

  test_support::TempDir dir_;
  std::string local_app_data_ = dir_.file("LocalAppData");
  std::string series_file_;
  std::unique_ptr<VelmotProcess> velmot_;
  HWND message_window_ = nullptr;
  HWND panel_ = nullptr;
};

void PanelScaleE2E::check_panel(int prefix_dpi) {
  const RECT work = primary_work_area();
  const RECT window = [&] {
    RECT r{};
    GetWindowRect(panel_, &r);
    return r;
  }();
  EXPECT_GE(window.left, work.left);
  EXPECT_GE(window.top, work.top);
  EXPECT_LE(window.right, work.right);
  EXPECT_LE(window.bottom, work.bottom);

  // Drawn at the prefix's scale, or reduced just as far as the work area needs, and 12 units
  // from its bottom right corner.
  const int dpi = fitting_dpi(prefix_dpi, work);
  RECT client{};
  GetClientRect(panel_, &client);
  EXPECT_EQ(client.right, px(1118, dpi));
  EXPECT_EQ(client.bottom, px(758, dpi));
  EXPECT_EQ(work.right - window.right, px(12, dpi));
  EXPECT_EQ(work.bottom - window.bottom, px(12, dpi));

  const int poster_x = px(36 + 56, dpi), poster_y = px(198 + 56, dpi);
  const int cover_x = px(44 + 48, dpi), cover_y = px(468 + 58, dpi);
  const Pixels p = capture_when([&](const Pixels& shot) {
    return shot.at(4, 4) == kBackground && shot.at(shot.width - 8, shot.height - 8) == kBackground &&
           shot.at(poster_x, poster_y) == kRedPoster && shot.at(cover_x, cover_y) == kBlueCover;
  });
  ASSERT_EQ(p.at(poster_x, poster_y), kRedPoster) << "the poster came from its thread";
  EXPECT_TRUE(save_screenshot(client_rect_on_screen(panel_), screenshot_folder() + "\\panel-" +
                                                                 std::to_string(prefix_dpi) + "dpi-" + screen_name() +
                                                                 ".png"));

  // The cards, found by their colour: two series, two books.
  const std::vector<Span> tv = runs_of(p, px(192, dpi), kCard, px(100, dpi));
  const std::vector<Span> books = runs_of(p, px(462, dpi), kCard, px(100, dpi));
  ASSERT_EQ(tv.size(), 2u);
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(tv[0].left, px(28, dpi));
  EXPECT_EQ(tv[0].right, px(156, dpi));
  EXPECT_EQ(tv[1].left, px(170, dpi));

  // The title of 20 wide letters ends at its card's edge: nothing of it in the gap or on the next
  // card, and it does reach close to the edge.
  const int title_top = px(318, dpi), title_bottom = px(318 + 16, dpi);
  EXPECT_FALSE(any_pixel(p, tv[0].right, title_top, tv[1].left + px(8, dpi), title_bottom, whitish));
  EXPECT_TRUE(any_pixel(p, tv[0].right - px(12, dpi), title_top, tv[0].right, title_bottom, whitish));

  // The poster fills its square edge to edge: no blended rim against the card.
  int poster_left = p.width, poster_right = 0, poster_top = p.height, poster_bottom = 0;
  for (int y = px(190, dpi); y < px(362, dpi); ++y) {
    for (int x = tv[0].left; x < tv[0].right; ++x) {
      if (p.at(x, y) != kCard && p.at(x, y) != kBackground && y < px(316, dpi)) {
        poster_left = std::min(poster_left, x);
        poster_right = std::max(poster_right, x + 1);
        poster_top = std::min(poster_top, y);
        poster_bottom = std::max(poster_bottom, y + 1);
      }
    }
  }
  EXPECT_EQ(poster_left, px(36, dpi));
  EXPECT_EQ(poster_top, px(198, dpi));
  EXPECT_EQ(poster_right - poster_left, px(112, dpi));
  EXPECT_EQ(poster_bottom - poster_top, px(112, dpi));
  int rim = 0;
  for (int y = poster_top; y < poster_bottom; ++y) {
    for (int x = poster_left; x < poster_right; ++x) rim += p.at(x, y) != kRedPoster;
  }
  EXPECT_EQ(rim, 0) << "poster pixels of another colour";

  // Calendar titles of 38 wide letters stop short of their source tag in every slot.
  for (int i = 0; i < 14; ++i) {
    const int top = px(199 + 36 * i, dpi), bottom = px(199 + 36 * i + 16, dpi);
    EXPECT_FALSE(any_pixel(p, px(1022, dpi), top, p.width, bottom, whitish)) << "slot " << i;
    EXPECT_TRUE(any_pixel(p, px(1022 - 12, dpi), top, px(1022, dpi), bottom, whitish)) << "slot " << i;
  }

  // The wheel over the calendar, with the cursor's screen point: one row further down.
  const RECT on_screen = client_rect_on_screen(panel_);
  const auto time_line = [&](const Pixels& shot) {
    std::vector<bool> ink;
    for (int y = px(182, dpi); y < px(182 + 14, dpi); ++y) {
      for (int x = px(790, dpi); x < px(990, dpi); ++x) ink.push_back(shot.at(x, y) == kTimeLine);
    }
    return ink;
  };
  const std::vector<bool> first_row = time_line(p);
  const POINT over_calendar{on_screen.left + px(900, dpi), on_screen.top + px(400, dpi)};
  SetCursorPos(over_calendar.x, over_calendar.y);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(panel_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(over_calendar.x, over_calendar.y),
                      SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
  const Pixels scrolled = capture_when([&](const Pixels& shot) { return time_line(shot) != first_row; });
  EXPECT_NE(time_line(scrolled), first_row) << "the calendar moved by one row";

  // A user's click on the poster resumes that series in the player.
  FakePlayer player(series_file_, {"/seek=00:00:05.000"});
  ASSERT_TRUE(player.started());
  SetForegroundWindow(panel_);
  SetCursorPos(on_screen.left + poster_x, on_screen.top + poster_y);
  INPUT clicks[2]{};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
  EXPECT_TRUE(player.wait_for("SetPosition\t600000"));
}

void PanelScaleE2E::check_dialog(int dpi, WPARAM command, const wchar_t* class_name, int width, int height,
                                 const std::string& name) {
  PostMessageW(message_window_, WM_COMMAND, command, 0);
  HWND dialog = velmot_->find_window(class_name);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(dialog) != FALSE; }));
  RECT r{};
  GetWindowRect(dialog, &r);
  const RECT work = primary_work_area();
  EXPECT_GE(r.left, work.left);
  EXPECT_GE(r.top, work.top);
  EXPECT_LE(r.right, work.right);
  EXPECT_LE(r.bottom, work.bottom);
  // Its size in units at the scale (these dialogs fit every screen under test unreduced).
  EXPECT_EQ(r.right - r.left, px(width, dpi));
  EXPECT_EQ(r.bottom - r.top, px(height, dpi));
  RECT client{};
  GetClientRect(dialog, &client);
  int children = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    ++children;
    RECT c{};
    GetWindowRect(child, &c);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&c), 2);
    EXPECT_GE(c.left, 0);
    EXPECT_GE(c.top, 0);
    EXPECT_LE(c.right, client.right) << "a control inside the dialog";
    EXPECT_LE(c.bottom, client.bottom) << "a control inside the dialog";
  }
  EXPECT_GE(children, 6);
  // Every control painted before the picture is taken.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  settled_capture(dialog);
  EXPECT_TRUE(save_screenshot(r, screenshot_folder() + "\\" + name + "-" + std::to_string(dpi) + "dpi-" +
                                     screen_name() + ".png"));
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(wait_until([&] { return !IsWindow(dialog); }));
}

TEST_F(PanelScaleE2E, AtEachScaleThePanelAndTheDialogsFitAndKeepTheirContentsInPlace) {
  for (const int dpi : dpis_under_test()) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI on " + screen_name());
    ASSERT_TRUE(set_prefix_dpi(dpi));
    start(prepared_state());
    ASSERT_NE(message_window_, nullptr);
    open_panel();
    ASSERT_NE(panel_, nullptr);
    check_panel(dpi);
    check_dialog(dpi, 1008, L"QuorlinReminderDialog", 350, 190, "reminder-dialog");
    check_dialog(dpi, 1003, L"QuorlinCalendarSettingsDialog", 680, 330, "settings-dialog");
    quit();
  }
}

}  // namespace
}  // namespace velmot::e2e
