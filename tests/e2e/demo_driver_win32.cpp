// velmot-demo.exe: shows what Velmot does, for `scripts/run --demo`. In a folder of its own
// (never a user's data folder) it writes a small sample library and calendar, starts velmot.exe
// on it and the stand-in player playing a sample episode, opens the panel as a click on the
// tray icon does, and saves a screenshot of the panel and then of the alarm box when it rings.
// Every file it writes lives below DEMO_FOLDER, velmot.exe's data folder included.
//
//   velmot-demo.exe DEMO_FOLDER SCREENSHOT_FOLDER [--stay]
//
// Without --stay it ends velmot.exe and the player after the alarm's screenshot; with it they
// keep running until velmot.exe ends (Exit in its tray menu).
#include <windows.h>
// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "e2e/panel_colours.h"
#include "media/audio_tag_reader.h"
#include "media/cover_art.h"
#include "os/os.h"
#include "os/path.h"
#include "os/utf16_win32.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "storage/media_keys.h"
#include "ui/gdiplus_session_win32.h"

namespace velmot::e2e {
namespace {

using namespace std::chrono_literals;

constexpr WPARAM kExitCommand = 1004;
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

void say(const std::string& line) {
  std::fputs(("demo: " + line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::uint8_t channel(std::uint32_t rgb, int shift) { return static_cast<std::uint8_t>((rgb >> shift) & 0xFF); }

// A picture for a poster or cover: a vertical gradient from `top` to `bottom` (0xRRGGBB) with
// `title` in white across its middle, drawn with GDI and saved as PNG through GDI+.
bool write_artwork(const std::string& path, int width, int height, std::uint32_t top, std::uint32_t bottom,
                   const std::string& title) {
  os::UniqueDc dc(CreateCompatibleDC(nullptr));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  os::UniqueGdiObject bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dc || !bitmap) return false;
  const HGDIOBJ previous_bitmap = SelectObject(dc.get(), bitmap.get());
  for (int y = 0; y < height; ++y) {
    const auto mix = [&](int shift) {
      return static_cast<BYTE>((channel(top, shift) * (height - y) + channel(bottom, shift) * y) / height);
    };
    os::UniqueGdiObject row_brush(CreateSolidBrush(RGB(mix(16), mix(8), mix(0))));
    const RECT row{0, y, width, y + 1};
    FillRect(dc.get(), &row, static_cast<HBRUSH>(row_brush.get()));
  }
  os::UniqueGdiObject font(CreateFontW(-width / 8, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                                       L"Tahoma"));
  const HGDIOBJ previous_font = SelectObject(dc.get(), font.get());
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), RGB(255, 255, 255));
  RECT box{width / 12, 0, width - width / 12, height};
  std::wstring text = os::widen(title);
  RECT measured = box;
  DrawTextW(dc.get(), text.data(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  box.top = (height - (measured.bottom - measured.top)) / 2;
  DrawTextW(dc.get(), text.data(), -1, &box, DT_CENTER | DT_WORDBREAK);
  SelectObject(dc.get(), previous_font);
  SelectObject(dc.get(), previous_bitmap);

  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(static_cast<HBITMAP>(bitmap.get()), nullptr, &image) !=
      Gdiplus::Ok) {
    return false;
  }
  const bool saved =
      Gdiplus::DllExports::GdipSaveImageToFile(image, os::widen(path).c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
  Gdiplus::DllExports::GdipDisposeImage(image);
  return saved;
}

void append_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::string id3_frame(std::string_view id, std::string_view body) {
  std::string frame(id);
  append_be32(frame, static_cast<std::uint32_t>(body.size()));
  frame.append(2, '\0');  // no flags
  frame.append(body);
  return frame;
}

// An MP3 file as an encoder leaves it: an ID3v2.3 tag with the book's title as its album, the
// part's title and the cover as front cover, then (here) silence instead of audio frames.
std::string audiobook_part(const std::string& album, const std::string& title, const std::string& png_cover) {
  std::string frames =
      id3_frame("TALB", std::string(1, '\0') + album) + id3_frame("TIT2", std::string(1, '\0') + title) +
      id3_frame("APIC",
                std::string(1, '\0') + "image/png" + std::string(1, '\0') + '\x03' + std::string(1, '\0') + png_cover);
  std::string file = "ID3";
  file += '\x03';
  file.append(2, '\0');  // revision 0, no flags
  const auto size = static_cast<std::uint32_t>(frames.size());
  for (int shift = 21; shift >= 0; shift -= 7) file.push_back(static_cast<char>((size >> shift) & 0x7F));
  return file + frames + std::string(4096, '\0');
}

struct Demo {
  std::string folder;  // everything the demo writes lives below it
  std::string library() const { return os::path_join(folder, "Library"); }
  std::string local_app_data() const { return os::path_join(folder, "LocalAppData"); }
  VelmotProfile profile() const { return VelmotProfile(local_app_data()); }
};

bool make_parent(const std::string& path) {
  const std::optional<std::string_view> parent = os::path_parent(path);
  return !parent || os::create_directories(std::string(*parent)).ok();
}

bool write(const std::string& path, std::string_view bytes) {
  return make_parent(path) && os::write_file(path, bytes, true).ok();
}

storage::MediaProgress progress(std::string key, std::string title, std::uint64_t position, std::uint64_t duration,
                                std::uint64_t updated) {
  storage::MediaProgress m;
  m.key = std::move(key);
  m.title = std::move(title);
  m.position_ms = position;
  m.duration_ms = duration;
  m.updated_at_ms = updated;
  return m;
}

// The sample library: two series with posters, one episode in progress in each, and an
// audiobook in two parts whose tags hold its cover. Returns the episode the player will play.
std::optional<std::string> write_library(const Demo& demo, storage::AppData& data, std::uint64_t now) {
  struct Series {
    const char* name;
    const char* folder;  // below the library
    std::uint16_t season, episode;
    std::uint64_t position, duration, age;
    std::uint32_t top, bottom;
    const char* poster;  // the poster's name beside the series
  };
  const Series series[] = {
      {"Harbour Lights", "Harbour Lights\\Season 1", 1, 3, 21 * kMinute, 44 * kMinute, kMinute, 0x1F4E79, 0x0B1A2E,
       "Harbour Lights\\poster.png"},
      {"Northern Line", "Northern Line", 2, 5, 12 * kMinute, 50 * kMinute, 3 * kHour, 0x7A2E12, 0x2B0F06,
       "Northern Line\\folder.png"},
  };
  std::optional<std::string> first_episode;
  for (const Series& s : series) {
    char name[64];
    std::snprintf(name, sizeof name, "%s S%02uE%02u.mkv", s.name, static_cast<unsigned>(s.season),
                  static_cast<unsigned>(s.episode));
    const std::string video = os::path_join(os::path_join(demo.library(), s.folder), name);
    const std::string poster = os::path_join(demo.library(), s.poster);
    if (!write(video, "a sample episode: the stand-in player does not decode it") || !make_parent(poster) ||
        !write_artwork(poster, 240, 360, s.top, s.bottom, s.name)) {
      return std::nullopt;
    }
    storage::MediaProgress m =
        progress(storage::episode_key(s.name, s.season, s.episode), s.name, s.position, s.duration, now - s.age);
    m.episode = storage::EpisodeInfoSerde{s.name, s.season, s.episode};
    m.file_path = video;
    m.poster_path = media::find_poster(video);
    data.media[m.key] = m;
    if (!first_episode) first_episode = video;
  }

  const std::string book = "The Quiet Year";
  const std::string cover_png = os::path_join(demo.folder, "cover.png");
  if (!write_artwork(cover_png, 300, 300, 0x2E6B4F, 0x0E261B, book)) return std::nullopt;
  const Result<std::string> cover = os::read_file(cover_png);
  if (!cover) return std::nullopt;
  const std::string covers = os::path_join(os::path_join(demo.local_app_data(), "Quorlin"), "covers");
  const std::uint64_t positions[] = {55 * kMinute, 18 * kMinute};
  for (int part = 1; part <= 2; ++part) {
    const std::string title = "Part " + std::to_string(part);
    const std::string path = os::path_join(os::path_join(demo.library(), book), title + ".mp3");
    if (!write(path, audiobook_part(book, title, *cover)) || !os::create_directories(covers).ok()) return std::nullopt;
    storage::MediaProgress m = progress(storage::audio_key(book, title + ".mp3"), book, positions[part - 1],
                                        55 * kMinute, now - (part == 1 ? 26 : 2) * kHour);
    m.book_group = book;
    m.file_path = path;
    if (Result<media::AudioTags> tags = media::read_audio_tags(path)) {
      if (const media::Tag* tag = media::chosen_tag(*tags))
        m.cover_path = media::extract_cover_into(covers, path, *tag);
    }
    data.media[m.key] = m;
  }
  return first_episode;
}

// A few events of each source over the next days; the first rings in a minute and a half.
void write_calendar(storage::AppData& data, std::uint64_t now) {
  struct Entry {
    const char* id;
    const char* title;
    std::uint64_t start, length;
    storage::CalendarSource source;
    bool all_day;
  };
  using storage::CalendarSource;
  const std::uint64_t lead = data.alarm_lead_minutes * kMinute;
  const Entry entries[] = {
      // Rings 90 s after the start: time enough for the panel's screenshot on a busy machine.
      {"demo-outlook-standup", "Team stand-up", now + lead + 90'000, 15 * kMinute, CalendarSource::outlook, false},
      {"demo-google-dentist", "Dentist", now + 26 * kHour, kHour, CalendarSource::google, false},
      {"demo-outlook-review", "Quarterly review", now + 50 * kHour, 2 * kHour, CalendarSource::outlook, false},
      {"demo-google-offsite", "Team offsite", now + 70 * kHour, 24 * kHour, CalendarSource::google, true},
      {"demo-local-plants", "Water the plants", now + 5 * kHour, 15 * kMinute, CalendarSource::local, false},
      {"demo-local-bank", "Call the bank", now + 75 * kHour, 15 * kMinute, CalendarSource::local, false},
  };
  for (const Entry& entry : entries) {
    storage::CalendarEvent e;
    e.id = entry.id;
    e.title = entry.title;
    e.start_ms = entry.start;
    e.end_ms = entry.start + entry.length;
    e.all_day = entry.all_day;
    e.source = entry.source;
    e.updated_at_ms = now;
    data.calendar_events[e.id] = e;
  }
}

// Waits until the panel has painted: its corner shows the background and two captures agree.
bool panel_painted(HWND panel) {
  return wait_until([&] { return IsWindowVisible(panel) != FALSE; }) &&
         settled_capture(panel).at(4, 4) == kBackground;
}

HWND alarm_box() { return FindWindowW(L"#32770", L"Quorlin Calendar Alarm"); }

int run(const std::string& folder, const std::string& screenshots, bool stay) {
  const Demo demo{folder};
  const std::uint64_t now = os::now_ms();
  storage::AppData data;
  data.updated_at_ms = now;
  const std::optional<std::string> episode = write_library(demo, data, now);
  if (!episode) {
    say("could not write the sample library under " + demo.library());
    return 1;
  }
  write_calendar(data, now);
  const Result<std::string> state = storage::encode_app_data(data);
  if (!state || !write(demo.profile().state_path(), *state)) {
    say("could not write the sample state " + demo.profile().state_path());
    return 1;
  }
  say("sample library in " + demo.library() + ", data folder " + demo.profile().data_folder());

  VelmotProcess velmot(folder, demo.profile().environment());
  const HWND message_window = velmot.find_window(L"QuorlinMessageWindow");
  if (!message_window) {
    say("velmot.exe did not start: " + velmot.error_output());
    return 1;
  }
  FakePlayer player(*episode, {"/seek=00:21:00.000", "/duration=2640000", "/show"});
  if (!player.started()) {
    say("the stand-in player did not start");
    return 1;
  }
  say("the stand-in player plays " + *episode);
  // The watcher has taken the episode once its position is stored anew.
  const std::string playing_key = storage::episode_key("Harbour Lights", 1, 3);
  if (!demo.profile().state_becomes([&](const storage::AppData& d) {
        const auto it = d.media.find(playing_key);
        return it != d.media.end() && it->second.updated_at_ms > now;
      })) {
    say("velmot.exe did not record the playing episode in time; going on");
  }

  PostMessageW(message_window, kTrayCallback, 1, WM_LBUTTONUP);
  const HWND panel = velmot.find_window(L"QuorlinPanelWindow");
  if (!panel || !panel_painted(panel)) {
    say("the panel did not open");
    return 1;
  }
  const std::string panel_shot = os::path_join(screenshots, "demo-panel.png");
  RECT frame{};
  GetWindowRect(panel, &frame);
  if (!save_screenshot(frame, panel_shot)) return 1;
  say("saved " + panel_shot +
      ": the panel, as a click on the tray icon opens it: the TV shelf with two series and "
      "their posters, the bookshelf with the two-part audiobook and its cover, NOW PLAYING the episode in the player, "
      "and the next calendar events of Outlook, Google and local reminders");

  say("waiting for the alarm of \"Team stand-up\", due a minute and a half after the start");
  HWND box = nullptr;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(data.alarm_lead_minutes * kMinute) + kDeadline;
  bool rang = false;
  while (!rang && std::chrono::steady_clock::now() < give_up) {
    rang = wait_until([&] { return (box = alarm_box()) != nullptr && IsWindowVisible(box); });
  }
  if (!rang) {
    say("no alarm box appeared");
    return 1;
  }
  const std::string title = window_text(box);
  (void)settled_capture(box);
  GetWindowRect(box, &frame);
  const std::string alarm_shot = os::path_join(screenshots, "demo-alarm.png");
  if (!save_screenshot(frame, alarm_shot)) return 1;
  const bool paused = player.wait_for("SetPlayState\t1");
  say("saved " + alarm_shot + ": the alarm box \"" + title + "\" for the stand-up" +
      (paused ? "; the player was paused for it" : "; the player was not paused"));

  if (!stay) {
    PostMessageW(message_window, WM_COMMAND, kExitCommand, 0);
    const std::optional<DWORD> code = velmot.wait_exit();
    say("velmot.exe ended with exit code " + (code ? std::to_string(*code) : std::string("(still running)")));
    return code == 0u ? 0 : 1;
  }
  say("Velmot keeps running: answer the alarm, click the tray icon to open the panel, click a card to resume it; "
      "choose Exit in the tray menu (right click) or press Ctrl-C here to stop");
  velmot.wait_exit(std::chrono::milliseconds(INFINITE));
  return 0;
}

}  // namespace
}  // namespace velmot::e2e

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::wstring_view(argv[3]) != L"--stay")) {
    std::fputs("usage: velmot-demo.exe DEMO_FOLDER SCREENSHOT_FOLDER [--stay]\n", stderr);
    return 2;
  }
  velmot::ui::GdiplusSession gdiplus;
  if (!gdiplus.start()) return 1;
  return velmot::e2e::run(velmot::os::narrow(argv[1]), velmot::os::narrow(argv[2]), argc == 4);
}
