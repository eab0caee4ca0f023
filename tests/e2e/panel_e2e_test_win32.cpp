// The library panel of the real velmot.exe, opened through the tray callback over a prepared
// state: what it paints where, that repaints change nothing, the wheel's bound, a click that
// resumes in the stand-in player, hiding on focus loss and the tray click that finds it shown.
// ctest runs this program with TZ=Europe/Berlin, which Wine takes as the computer's zone.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

// 2027-04-01 08:00 UTC: 10:00 on Berlin's summer clock, though today (winter) it is UTC+1.
constexpr std::uint64_t kAfterTheChangeMs = 1806566400000;

int card_x(int k) { return 28 + 142 * k; }

class PanelE2E : public testing::Test {
 protected:
  std::string data_folder() const { return os::path_join(local_app_data_, "Quorlin"); }

  std::string media_file(const std::string& name) const {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(os::write_file(path, "not really media", false).ok());
    return path;
  }
  std::string image(const std::string& name, std::uint32_t rgb) const {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(write_png(path, 60, 80, rgb));
    return path;
  }

  static storage::MediaProgress record(const std::string& key, const std::string& title, std::uint64_t position,
                                       std::uint64_t duration, std::uint64_t updated) {
    storage::MediaProgress m;
    m.key = key;
    m.title = title;
    m.position_ms = position;
    m.duration_ms = duration;
    m.updated_at_ms = updated;
    return m;
  }

  // Three series (two with posters, one whose file is gone), two audiobooks with covers (one of
  // three parts), sixteen events: three ended, one running, one all day, all three sources.
  storage::AppData prepared_state() {
    const std::uint64_t now = os::now_ms();
    storage::AppData data;
    data.updated_at_ms = now;
    auto series = [&](const std::string& name, int season, int episode, std::uint64_t position,
                      std::optional<std::string> file, std::optional<std::string> poster, std::uint64_t updated) {
      storage::MediaProgress m = record("show:" + name, name, position, 40 * kMinute, updated);
      m.episode =
          storage::EpisodeInfoSerde{name, static_cast<std::uint16_t>(season), static_cast<std::uint16_t>(episode)};
      m.file_path = std::move(file);
      m.poster_path = std::move(poster);
      data.media[m.key] = m;
    };
    series_file_ = media_file("Harbour Lights S01E04.mkv");
    series("Harbour Lights", 1, 4, 10 * kMinute, series_file_, image("poster-red.png", kRedPoster), now - kMinute);
    series("Northern Line", 2, 11, 30 * kMinute, media_file("Northern Line S02E11.mkv"),
           image("poster-green.png", kGreenPoster), now - 2 * kMinute);
    series("Lost Coast", 3, 1, 0, "C:\\Shows\\Gone\\Lost Coast S03E01.mkv", std::nullopt, now - 3 * kMinute);

    const std::string blue = image("cover-blue.png", kBlueCover);
    for (int part = 1; part <= 3; ++part) {
      const std::uint64_t position = part == 1 ? 60 * kMinute : part == 2 ? 30 * kMinute : 0;
      storage::MediaProgress m = record("audio:the quiet year|part " + std::to_string(part), "The Quiet Year", position,
                                        60 * kMinute, now - (part == 2 ? 4 : 9) * kMinute);
      m.book_group = "The Quiet Year";
      m.file_path = dir_.file("The Quiet Year\\Part " + std::to_string(part) + ".mp3");
      m.cover_path = blue;
      data.media[m.key] = m;
    }
    storage::MediaProgress tide =
        record("audio:|tide tables", "Tide Tables.m4b", 45 * kMinute, 60 * kMinute, now - 5 * kMinute);
    tide.file_path = dir_.file("Tide Tables.m4b");
    tide.cover_path = image("cover-yellow.png", kYellowCover);
    data.media[tide.key] = tide;

    auto event = [&](const std::string& id, const std::string& title, std::uint64_t start, std::uint64_t length,
                     storage::CalendarSource source, bool all_day = false) {
      storage::CalendarEvent e;
      e.id = id;
      e.title = title;
      e.start_ms = start;
      e.end_ms = start + length;
      e.all_day = all_day;
      e.source = source;
      e.alarm_acknowledged = true;  // answered, so no alarm box takes the focus from the panel
      data.calendar_events[id] = e;
    };
    using storage::CalendarSource;
    // Ended within the last day: the alarm worker forgets events a day after their end.
    event("past-1", "Ended yesterday", now - 23 * kHour, kHour, CalendarSource::outlook);
    event("past-2", "Ended this morning", now - 5 * kHour, kHour, CalendarSource::google);
    event("past-3", "Ended a minute ago", now - 31 * kMinute, 30 * kMinute, CalendarSource::local);
    event("running", "Design review (running)", now - kHour, 2 * kHour, CalendarSource::outlook);
    event("all-day", "Team offsite", now + 20 * kHour, 24 * kHour, CalendarSource::google, true);
    const CalendarSource sources[] = {CalendarSource::outlook, CalendarSource::google, CalendarSource::local};
    const char* titles[] = {"Dentist",          "Standup",    "Call the bank", "Piano lesson",    "Book club",
                            "Quarterly report", "Train home", "Water plants",  "Dinner with Sam", "Car service"};
    for (int i = 0; i < 10; ++i) {
      event("future-" + std::to_string(i), titles[i], now + (2 + 26 * i) * kHour, kHour, sources[i % 3]);
    }
    event("after-the-change", "01/04 \xC2\xB7 10:00", kAfterTheChangeMs, kHour, CalendarSource::google);
    return data;
  }

  void start(const storage::AppData& data) {
    ASSERT_TRUE(os::create_directories(data_folder()).ok());
    Result<std::string> encoded = storage::encode_app_data(data);
    ASSERT_TRUE(encoded.ok());
    ASSERT_TRUE(os::write_file(os::path_join(data_folder(), "state.json"), *encoded, false).ok());
    velmot_ = std::make_unique<VelmotProcess>(dir_.path(), own_profile(local_app_data_));
    message_window_ = velmot_->find_window(L"QuorlinMessageWindow");
    ASSERT_NE(message_window_, nullptr);
  }

  // A left click on the tray icon, as the shell reports it: press, then release.
  void click_tray_icon() const {
    PostMessageW(message_window_, kTrayCallback, 1, WM_LBUTTONDOWN);
    PostMessageW(message_window_, kTrayCallback, 1, WM_LBUTTONUP);
  }

  HWND open_panel() {
    click_tray_icon();
    panel_ = velmot_->find_window(L"QuorlinPanelWindow");
    EXPECT_NE(panel_, nullptr);
    EXPECT_TRUE(wait_until([&] { return panel_ && IsWindowVisible(panel_); }));
    settle();
    return panel_;
  }

  // Lets the panel finish the paint it was asked for, and the screen show it.
  void settle() const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(panel_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
    settled_capture(panel_);
  }

  // The panel as the screen shows it. Under a loaded run the X server can show part of a newly
  // exposed window unpainted (black) for a while, so this waits for the corners, which are
  // always background, to come through.
  Pixels capture() const {
    Pixels p;
    wait_until([&] { return corners_painted(p = capture_screen(client_rect_on_screen(panel_))); });
    return p;
  }

  // Waits until velmot.exe's message window has handled every message posted to it so far: a
  // change of the tone level, posted behind them, reaches state.json.
  void handled_so_far() {
    const int level = (++markers_ % 2) ? 25 : 50;
    PostMessageW(message_window_, WM_COMMAND, level == 25 ? 1019 : 1020, 0);
    ASSERT_TRUE(wait_until([&] {
      Result<std::string> bytes = os::read_file(os::path_join(data_folder(), "state.json"));
      if (!bytes) return false;
      Result<storage::AppData> data = storage::decode_app_data(*bytes);
      return data && data->alarm_volume_percent == level;
    }));
  }

  static bool corners_painted(const Pixels& p) {
    if (p.width < 16 || p.height < 16) return false;
    const int right = p.width - 8;
    const int bottom = p.height - 8;
    return p.at(4, 4) == kBackground && p.at(right, 4) == kBackground && p.at(4, bottom) == kBackground &&
           p.at(right, bottom) == kBackground;
  }

  void click_panel(int x, int y) const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(panel_, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
    settle();
  }

  // One wheel step with the cursor at (x, y) of the panel.
  void wheel(int x, int y, bool down) const {
    const RECT client = client_rect_on_screen(panel_);
    SetCursorPos(client.left + x, client.top + y);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(panel_, WM_MOUSEWHEEL, MAKEWPARAM(0, down ? -WHEEL_DELTA : WHEEL_DELTA),
                        MAKELPARAM(client.left + x, client.top + y), SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
  }

  void quit() {
    PostMessageW(message_window_, WM_COMMAND, 1004, 0);
    EXPECT_EQ(velmot_->wait_exit(), std::optional<DWORD>(0));
    EXPECT_EQ(velmot_->error_output(), "");
  }

  test_support::TempDir dir_;
  std::string local_app_data_ = dir_.file("LocalAppData");
  std::string series_file_;
  std::unique_ptr<VelmotProcess> velmot_;
  HWND message_window_ = nullptr;
  HWND panel_ = nullptr;
  int markers_ = 0;
};

// Whether any pixel of the rectangle has the colour.
bool has_color(const Pixels& p, int left, int top, int right, int bottom, std::uint32_t rgb) {
  for (int y = top; y < bottom && y < p.height; ++y) {
    for (int x = left; x < right && x < p.width; ++x) {
      if (p.at(x, y) == rgb) return true;
    }
  }
  return false;
}

// Which pixels of the rectangle differ from the background: the shape of the text drawn there.
std::vector<bool> ink(const Pixels& p, int left, int top, int width, int height) {
  std::vector<bool> mask;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) mask.push_back(p.at(x, y) != kBackground);
  }
  return mask;
}

// Calendar slot i has a time line.
bool calendar_slot_drawn(const Pixels& p, int i) {
  return has_color(p, 790, 182 + 36 * i, 1000, 182 + 36 * i + 15, kTimeLine);
}

TEST_F(PanelE2E, PaintsTheShelvesAndTheCalendarWhereTheyBelongAndRepaintsChangeNothing) {
  start(prepared_state());
  open_panel();
  ASSERT_NE(panel_, nullptr);
  click_panel(card_x(2) + 64, 250);  // "Lost Coast": its file is gone, which shows as the warning
  const Pixels p = capture();
  ASSERT_GE(p.width, 1110);
  ASSERT_GE(p.height, 750);
  EXPECT_TRUE(save_screenshot(client_rect_on_screen(panel_), screenshot_folder() + "\\panel.png"));

  EXPECT_EQ(p.at(4, 4), kBackground);
  EXPECT_EQ(p.at(1100, 740), kBackground);
  EXPECT_EQ(p.at(758, 100), kSeparator);
  EXPECT_EQ(p.at(759, 700), kSeparator);
  EXPECT_EQ(p.at(760, 400), kBackground);

  // TV shelf, newest first: two posters and a placeholder, then no fourth card.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(p.at(card_x(k) + 2, 192), kCard) << k;
  EXPECT_EQ(p.at(card_x(3) + 2, 192), kBackground);
  EXPECT_EQ(p.at(card_x(0) + 60, 250), kRedPoster);
  EXPECT_EQ(p.at(card_x(1) + 60, 250), kGreenPoster);
  EXPECT_EQ(p.at(card_x(2) + 10, 200), kPlaceholder);
  // 10 of 40 minutes: 25 %, 28 pixels of 112; 30 of 40: 84 pixels.
  for (const auto& [k, width] : {std::pair{0, 28}, std::pair{1, 84}, std::pair{2, 0}}) {
    const int x = card_x(k) + 8;
    if (width > 0) {
      EXPECT_EQ(p.at(x + width - 1, 353), kFill) << k;
    }
    EXPECT_EQ(p.at(x + width, 353), kTrack) << k;
    EXPECT_EQ(p.at(x + 111, 353), kTrack) << k;
  }

  // Bookshelf: the three-part book is 90 of 180 minutes, half the bar; the other 45 of 60.
  EXPECT_EQ(p.at(card_x(0) + 2, 462), kCard);
  EXPECT_EQ(p.at(card_x(0) + 60, 480), kBlueCover);
  EXPECT_EQ(p.at(card_x(1) + 60, 480), kYellowCover);
  EXPECT_EQ(p.at(card_x(2) + 2, 462), kBackground);
  for (const auto& [k, width] : {std::pair{0, 56}, std::pair{1, 84}}) {
    const int x = card_x(k) + 8;
    EXPECT_EQ(p.at(x + width - 1, 639), kFill) << k;
    EXPECT_EQ(p.at(x + width, 639), kTrack) << k;
  }

  // Calendar: the three ended events are left out, so slot 0 is the running one (Outlook),
  // slot 2 the all-day one (Google), slot 4 a local one; 13 rows in 14 slots.
  const auto tag = [&](int i, std::uint32_t rgb) { return has_color(p, 1030, 199 + 36 * i, 1110, 214 + 36 * i, rgb); };
  EXPECT_TRUE(tag(0, 0x559BD0));
  EXPECT_TRUE(tag(2, 0x65BB65));
  EXPECT_TRUE(tag(4, 0x888888));
  EXPECT_FALSE(tag(0, 0x65BB65));
  EXPECT_TRUE(calendar_slot_drawn(p, 12));
  EXPECT_FALSE(calendar_slot_drawn(p, 13));
  // The event after the change to summer time shows its own wall time: its time line has the
  // same shape as its title, which spells "01/04 · 10:00".
  EXPECT_EQ(ink(p, 790, 182 + 36 * 12, 120, 14), ink(p, 790, 199 + 36 * 12, 120, 14));
  EXPECT_NE(ink(p, 790, 182 + 36 * 11, 120, 14), ink(p, 790, 199 + 36 * 11, 120, 14));

  EXPECT_TRUE(has_color(p, 28, 700, 400, 716, 0x848454)) << "the warning line";

  // A still state repainted 40 times, over twenty seconds or more: every capture is the same picture.
  int differing = 0;
  for (int i = 0; i < 40; ++i) {
    InvalidateRect(panel_, nullptr, TRUE);
    settle();
    if (capture().rgb != p.rgb) ++differing;
  }
  EXPECT_EQ(differing, 0);
  quit();
}

TEST_F(PanelE2E, AChangedOrRemovedImageFileShowsOnTheNextPaint) {
  start(prepared_state());
  open_panel();
  ASSERT_NE(panel_, nullptr);
  ASSERT_EQ(capture().at(card_x(0) + 60, 250), kRedPoster);
  ASSERT_EQ(capture().at(card_x(1) + 60, 250), kGreenPoster);
  // Same name and dimensions: only the file's contents and last-write time differ.
  EXPECT_TRUE(write_png(dir_.file("poster-red.png"), 60, 80, kBlueCover));
  ASSERT_TRUE(os::remove_file(dir_.file("poster-green.png")).ok());
  InvalidateRect(panel_, nullptr, TRUE);
  settle();
  const Pixels p = capture();
  EXPECT_EQ(p.at(card_x(0) + 60, 250), kBlueCover);
  EXPECT_EQ(p.at(card_x(1) + 60, 250), kCard) << "a missing file draws nothing over the card";
  quit();
}

TEST_F(PanelE2E, TheWheelOverTheCalendarStopsAtItsBound) {
  storage::AppData data = prepared_state();
  for (int i = 0; i < 3; ++i) {
    storage::CalendarEvent e = data.calendar_events.at("future-0");
    e.id = "more-" + std::to_string(i);
    e.start_ms += (300 + i) * kHour;
    e.end_ms += (300 + i) * kHour;
    data.calendar_events[e.id] = e;
  }
  start(data);
  open_panel();
  ASSERT_NE(panel_, nullptr);
  // 16 listed events (19 stored, 3 of them ended) in 14 slots: the bound is 2, so every slot
  // stays filled however far the wheel turns.
  for (int i = 0; i < 5; ++i) wheel(900, 400, true);
  settle();
  Pixels p = capture();
  EXPECT_TRUE(calendar_slot_drawn(p, 13));
  // The running event is the first row; at the bound, two steps up bring it back to slot 0.
  const std::vector<bool> running_time_line = [&] {
    wheel(900, 400, false);
    wheel(900, 400, false);
    settle();
    return ink(capture(), 790, 182, 200, 14);
  }();
  wheel(900, 400, false);
  settle();
  p = capture();
  EXPECT_EQ(ink(p, 790, 182, 200, 14), running_time_line) << "two steps reached the top";
  EXPECT_TRUE(calendar_slot_drawn(p, 13));
  // Over the shelves the wheel moves them, not the calendar; the bookshelf of two stays.
  wheel(100, 500, true);
  settle();
  EXPECT_EQ(capture().at(card_x(0) + 60, 480), kBlueCover);
  quit();
}

TEST_F(PanelE2E, AClickOnACardMakesThePlayerSeekAndPlay) {
  start(prepared_state());
  FakePlayer player(series_file_, {"/seek=00:00:05.000"});
  ASSERT_TRUE(player.started());
  open_panel();
  ASSERT_NE(panel_, nullptr);
  click_panel(card_x(0) + 64, 250);
  EXPECT_TRUE(player.wait_for("SetPosition\t600000"));
  EXPECT_TRUE(player.wait_for("SetPlayState\t2"));
  quit();
}

// A window of this test program that takes the focus, as the shell does at a press. It runs
// its own message loop, as a program that has the focus does.
class FocusThief {
 public:
  FocusThief() : thread_([this] { run(); }) {
    wait_until([&] { return window_.load() != nullptr; });
  }
  FocusThief(const FocusThief&) = delete;
  FocusThief& operator=(const FocusThief&) = delete;
  ~FocusThief() {
    PostMessageW(window_.load(), WM_CLOSE, 0, 0);
    thread_.join();
  }
  void take_focus() const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window_.load(), kTakeFocus, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
  }

 private:
  static constexpr UINT kTakeFocus = WM_APP + 7;

  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case kTakeFocus:
        SetForegroundWindow(window);
        SetFocus(window);
        return 0;
      case WM_DESTROY: PostQuitMessage(0); return 0;
      default: return DefWindowProcW(window, message, wparam, lparam);
    }
  }
  void run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PanelE2EFocusThief";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"PanelE2EFocusThief", L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20,
                              nullptr, nullptr, wc.hInstance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }

  std::atomic<HWND> window_{nullptr};
  std::thread thread_;
};

TEST_F(PanelE2E, FocusLossHidesThePanelAndATrayClickWhileItIsShownLeavesItHidden) {
  start(storage::AppData{});
  open_panel();
  ASSERT_NE(panel_, nullptr);
  FocusThief thief;
  const auto visible = [&] { return IsWindowVisible(panel_) != FALSE; };

  // Gestures are told apart by their message times: a press more than
  // PanelGesture::kPressSlackMs after the panel hid begins a gesture of its own.
  const auto next_gesture = [] { Sleep(600); };

  thief.take_focus();  // a click elsewhere
  ASSERT_TRUE(wait_until([&] { return !visible(); }));
  next_gesture();
  click_tray_icon();
  ASSERT_TRUE(wait_until(visible)) << "a click on the icon shows the hidden panel";

  // The press on the icon takes the focus first, and the panel hides; the click then must not
  // show it again.
  thief.take_focus();
  click_tray_icon();
  handled_so_far();
  EXPECT_FALSE(visible());

  // "Open Velmot": opening the menu takes the focus from the shown panel as well.
  next_gesture();
  click_tray_icon();
  ASSERT_TRUE(wait_until(visible));
  const auto choose_open_velmot = [&] {
    PostMessageW(message_window_, kTrayCallback, 1, WM_RBUTTONDOWN);
    PostMessageW(message_window_, kTrayCallback, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) && IsWindowVisible(menu); }));
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(menu); }));
  };
  choose_open_velmot();
  handled_so_far();
  EXPECT_FALSE(visible());
  next_gesture();
  choose_open_velmot();
  EXPECT_TRUE(wait_until(visible)) << "\"Open Velmot\" shows the hidden panel";
  quit();
}

}  // namespace
}  // namespace velmot::e2e
