// A click on the tray icon shows the library panel: how long its paint takes with ten cards
// with images and sixteen events, as the panel paints it (rows copied under the lock, composed,
// scaled, drawn into an off-screen bitmap, copied in one step), at 100 % and 150 %. The posters
// and covers are decoded by the panel's image thread, never in the paint. Google Benchmark is
// not built for MinGW, so this program times itself and prints medians.
//   panel_paint_bench_win32.exe [runs]
// "first show after start": the image thread started with the program and prepared the pictures
// before the click. "after a new poster": a poster was stored and prepared meanwhile. "nothing
// changed": the repaints that follow. The goal is a paint within one 60 Hz frame, 16.7 ms.
#include <windows.h>

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/gdiplus_session_win32.h"
#include "shared_state/shared_state.h"
#include "os/display_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "ui/local_date_time.h"
#include "ui/panel_drawing_win32.h"
#include "ui/panel_image_decoding_win32.h"
#include "ui/panel_images.h"
#include "ui/panel_paint.h"
#include "ui/panel_snapshot.h"

namespace {

using namespace velmot;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A 600 x 900 poster with a gradient, so it does not compress to nothing.
bool write_image(const std::string& path, int seed) {
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(600, 900, 0, PixelFormat24bppRGB, nullptr, &bitmap) !=
      Gdiplus::Ok) {
    return false;
  }
  for (int y = 0; y < 900; y += 3) {
    for (int x = 0; x < 600; x += 3) {
      const Gdiplus::ARGB argb = 0xFF000000u | static_cast<Gdiplus::ARGB>((x * seed) & 0xFF) << 16 |
                                 static_cast<Gdiplus::ARGB>(y & 0xFF) << 8 | static_cast<Gdiplus::ARGB>((x + y) & 0xFF);
      Gdiplus::DllExports::GdipBitmapSetPixel(bitmap, x, y, argb);
    }
  }
  const CLSID jpeg{0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  const bool saved =
      Gdiplus::DllExports::GdipSaveImageToFile(bitmap, os::widen(path).c_str(), &jpeg, nullptr) == Gdiplus::Ok;
  Gdiplus::DllExports::GdipDisposeImage(bitmap);
  return saved;
}

// Five series with posters, five audiobooks with covers, sixteen events and a warning.
void fill_state(shared_state::SharedStateLock& state, const std::string& folder) {
  auto shared = state.lock();
  storage::AppData& data = shared->store.data;
  const std::uint64_t now = os::now_ms();
  for (int i = 0; i < 5; ++i) {
    storage::MediaProgress series;
    series.key = "show:series " + std::to_string(i);
    series.title = "Series " + std::to_string(i);
    series.episode = storage::EpisodeInfoSerde{"Series " + std::to_string(i), 1, 4};
    series.file_path = "C:\\v" + std::to_string(i) + ".mkv";
    series.poster_path = os::path_join(folder, "poster" + std::to_string(i) + ".jpg");
    series.position_ms = 600000;
    series.duration_ms = 2400000;
    series.updated_at_ms = now - static_cast<std::uint64_t>(i);
    data.media[series.key] = series;
    storage::MediaProgress book;
    book.key = "audio:book " + std::to_string(i);
    book.title = "Book " + std::to_string(i) + ".m4b";
    book.file_path = "C:\\b" + std::to_string(i) + ".m4b";
    book.cover_path = os::path_join(folder, "cover" + std::to_string(i) + ".jpg");
    book.position_ms = 5400000;
    book.duration_ms = 10800000;
    book.updated_at_ms = now - static_cast<std::uint64_t>(i);
    data.media[book.key] = book;
  }
  for (int i = 0; i < 16; ++i) {
    storage::CalendarEvent e;
    e.id = "event " + std::to_string(i);
    e.title = "Event number " + std::to_string(i);
    e.start_ms = now + static_cast<std::uint64_t>(i) * 3600000;
    e.end_ms = e.start_ms + 3600000;
    e.source = static_cast<storage::CalendarSource>(i % 3);
    data.calendar_events[e.id] = e;
  }
  shared->now_playing_title = "Series 0 S01E04";
  shared->now_playing_detail = "Season 1 \xC2\xB7 Episode 4";
  shared->media_status = "Playing";
  shared->warning = "Media file no longer exists: C:\\Shows\\Gone\\Lost Coast S03E01.mkv";
}

// Waits up to 30 s for `ready`; false when it did not come.
bool wait_for(const std::function<bool()>& ready) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    Sleep(1);
  }
  return true;
}

struct Target {
  explicit Target(int dpi)
      : width(os::scaled(ui::kClientWidth, dpi)),
        height(os::scaled(ui::kClientHeight, dpi)),
        screen(GetDC(nullptr)),
        memory(CreateCompatibleDC(screen)),
        window(CreateCompatibleDC(screen)),
        memory_bitmap(CreateCompatibleBitmap(screen, width, height)),
        window_bitmap(CreateCompatibleBitmap(screen, width, height)) {
    SelectObject(memory.get(), memory_bitmap.get());
    SelectObject(window.get(), window_bitmap.get());
  }
  ~Target() {
    memory.reset();
    window.reset();
    ReleaseDC(nullptr, screen);
  }
  int width, height;
  HDC screen;
  os::UniqueDc memory, window;
  os::UniqueGdiObject memory_bitmap, window_bitmap;
};

// One paint as the panel window makes it.
double paint(shared_state::SharedStateLock& state, ui::PanelImages& images, Target& target, int dpi, HGDIOBJ font) {
  const auto start = Clock::now();
  const ui::PanelSnapshot snapshot = ui::take_panel_snapshot(&state, os::now_ms());
  const std::vector<ui::PaintStep> steps =
      ui::scale_steps(ui::compose_panel(snapshot, {}, ui::format_local_date_time), dpi);
  const HGDIOBJ previous = font ? SelectObject(target.memory.get(), font) : nullptr;
  ui::draw_steps(target.memory.get(), images, steps);
  if (previous) SelectObject(target.memory.get(), previous);
  BitBlt(target.window.get(), 0, 0, target.width, target.height, target.memory.get(), 0, 0, SRCCOPY);
  return ms_since(start);
}

struct Figures {
  std::vector<double> prepared, first_show, new_poster_prepared, after_new_poster, unchanged, none_ready;
  ui::PanelImages::Usage usage;
};

// One start of the program: the image thread, the pictures prepared for the first click, the
// click; a new poster stored, prepared and the next click; then repaints without a change.
void one_start(shared_state::SharedStateLock& state, const std::string& folder, int dpi, int run, Figures& f) {
  ui::PanelImages images;
  std::thread preparer([&] { ui::run_panel_image_preparer(images); });
  Target target(dpi);
  const os::UniqueGdiObject font = os::panel_font(dpi);
  const ui::PanelView view{dpi, {}};

  auto start = Clock::now();
  images.show(view);
  f.none_ready.push_back(paint(state, images, target, dpi, font.get()));  // a click at once
  if (!wait_for([&] { return images.usage().images == 10; })) std::printf("  the pictures did not come\n");
  f.prepared.push_back(ms_since(start));
  f.first_show.push_back(paint(state, images, target, dpi, font.get()));

  // The watcher stores a new poster for the newest series and asks for a repaint.
  const std::string poster = os::path_join(folder, "new-poster" + std::to_string(run) + ".jpg");
  write_image(poster, 40 + run);
  {
    auto shared = state.lock();
    shared->store.data.media.at("show:series 0").poster_path = poster;
  }
  start = Clock::now();
  images.wake();
  const ui::ImageSlot slot{poster, os::scaled(ui::kPosterSize.width, dpi), os::scaled(ui::kPosterSize.height, dpi)};
  if (!wait_for([&] { return images.find(slot).has_value(); })) std::printf("  the new poster did not come\n");
  f.new_poster_prepared.push_back(ms_since(start));
  f.after_new_poster.push_back(paint(state, images, target, dpi, font.get()));
  for (int i = 0; i < 5; ++i) f.unchanged.push_back(paint(state, images, target, dpi, font.get()));
  f.usage = images.usage();

  images.stop();
  preparer.join();
  {
    auto shared = state.lock();
    shared->store.data.media.at("show:series 0").poster_path = os::path_join(folder, "poster0.jpg");
  }
  (void)os::remove_file(poster);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  ui::GdiplusSession gdiplus;  // for writing the pictures
  if (!gdiplus.start()) return 1;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = os::path_join(temp, "velmot-panel-bench-" + std::to_string(os::process_id()));
  (void)os::create_directories(folder);
  for (int i = 0; i < 5; ++i) {
    write_image(os::path_join(folder, "poster" + std::to_string(i) + ".jpg"), i + 1);
    write_image(os::path_join(folder, "cover" + std::to_string(i) + ".jpg"), i + 7);
  }
  const shared_state::SharedStateHandle state = shared_state::make_shared_state(storage::StateStore{});
  fill_state(*state, folder);
  (void)shared_state::global_state.set(state);  // where the image thread reads the shelves, as in velmot.exe

  std::printf("panel show, 10 cards with 600x900 JPEG images, 16 events, median of %d starts (ms):\n", runs);
  for (const int dpi : {96, 144}) {
    Figures f;
    for (int run = 0; run < runs; ++run) one_start(*state, folder, dpi, run, f);
    const double worst = std::max({median(f.first_show), median(f.after_new_poster), median(f.unchanged)});
    std::printf(" at %d %% (%d DPI):\n", dpi * 100 / 96, dpi);
    std::printf("  first show after start:   paint %.2f (its 10 pictures prepared off the UI thread in %.1f)\n",
                median(f.first_show), median(f.prepared));
    std::printf("  show after a new poster:  paint %.2f (the poster prepared off the UI thread in %.1f)\n",
                median(f.after_new_poster), median(f.new_poster_prepared));
    std::printf("  show with nothing changed: paint %.2f\n", median(f.unchanged));
    std::printf("  a click before any picture is ready: paint %.2f, the pictures follow\n", median(f.none_ready));
    std::printf("  kept pictures: %zu, %.0f KiB (at most %zu)\n", f.usage.images, f.usage.bytes / 1024.0,
                ui::kKeptImageCount);
    std::printf("  within one 60 Hz frame (16.7 ms): %s\n", worst <= 1000.0 / 60 ? "yes" : "no");
  }

  for (int i = 0; i < 5; ++i) {
    (void)os::remove_file(os::path_join(folder, "poster" + std::to_string(i) + ".jpg"));
    (void)os::remove_file(os::path_join(folder, "cover" + std::to_string(i) + ".jpg"));
  }
  (void)os::remove_directory(folder);
  return 0;
}
