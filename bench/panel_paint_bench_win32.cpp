// One full paint of the library panel with ten cards with images and sixteen events, as the
// panel paints it: rows composed, drawn into an off-screen bitmap, copied in one step. Google
// Benchmark is not built for MinGW, so this program times itself and prints medians.
//   panel_paint_bench_win32.exe [runs]
// "cold": the first paint after the panel is shown, every image decoded from its file and scaled.
// "warm": the repaints that follow, every image drawn from the cache of scaled images after one
// check of its file's size and last-write time. "no images": the same paint without them.
#include <windows.h>

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/path.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "ui/local_date_time.h"
#include "ui/panel_drawing_win32.h"
#include "ui/panel_paint.h"
#include "ui/ui_thread_state_win32.h"

namespace {

using namespace velmot;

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

ui::PanelSnapshot snapshot_with_images(const std::string& folder) {
  ui::PanelSnapshot s;
  s.now_playing_title = "Harbour Lights S01E04";
  s.now_playing_detail = "Season 1 \xC2\xB7 Episode 4";
  s.media_status = "Playing";
  s.now_playing_position_ms = 600000;
  s.now_playing_duration_ms = 2400000;
  for (int i = 0; i < 5; ++i) {
    const std::string poster = os::path_join(folder, "poster" + std::to_string(i) + ".jpg");
    const std::string cover = os::path_join(folder, "cover" + std::to_string(i) + ".jpg");
    write_image(poster, i + 1);
    write_image(cover, i + 7);
    s.tv_rows.push_back({"Series " + std::to_string(i), "C:\\v.mkv", poster, 600000, 2400000, 0, 1, 4});
    ui::BookRow book;
    book.title = "Book " + std::to_string(i) + ".m4b";
    book.cover_path = cover;
    book.listened_ms = 5400000;
    book.total_ms = 10800000;
    s.book_rows.push_back(book);
  }
  const std::uint64_t now = os::now_ms();
  for (int i = 0; i < 16; ++i) {
    storage::CalendarEvent e;
    e.title = "Event number " + std::to_string(i);
    e.start_ms = now + static_cast<std::uint64_t>(i) * 3600000;
    e.end_ms = e.start_ms + 3600000;
    e.source = static_cast<storage::CalendarSource>(i % 3);
    s.calendar_rows.push_back(e);
  }
  s.warning = "Media file no longer exists: C:\\Shows\\Gone\\Lost Coast S03E01.mkv";
  return s;
}

template <class Paint>
double median_ms(int runs, Paint paint) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    paint();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  if (!ui::ui_thread_state().gdiplus.start()) return 1;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = os::path_join(temp, "velmot-panel-bench-" + std::to_string(os::process_id()));
  (void)os::create_directories(folder);
  const ui::PanelSnapshot snapshot = snapshot_with_images(folder);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HDC target = CreateCompatibleDC(screen);
  const os::UniqueGdiObject bitmap(CreateCompatibleBitmap(screen, ui::kPanelWidth, ui::kPanelHeight));
  const os::UniqueGdiObject shown(CreateCompatibleBitmap(screen, ui::kPanelWidth, ui::kPanelHeight));
  const HGDIOBJ old_memory = SelectObject(memory, bitmap.get());
  const HGDIOBJ old_target = SelectObject(target, shown.get());

  const auto paint = [&](auto draw) {
    const std::vector<ui::PaintStep> steps = ui::compose_panel(snapshot, {}, ui::format_local_date_time);
    draw(steps);
    BitBlt(target, 0, 0, ui::kPanelWidth, ui::kPanelHeight, memory, 0, 0, SRCCOPY);
  };
  ui::ImageCache<os::UniqueGdiObject>& cache = ui::ui_thread_state().panel_images;
  const auto draw_all = [&](const auto& steps) { ui::draw_steps(memory, steps); };
  const double cold = median_ms(runs, [&] {
    cache.clear();
    paint(draw_all);
  });
  const double warm = median_ms(runs, [&] { paint(draw_all); });
  const double no_images = median_ms(runs, [&] {
    paint([&](const auto& steps) {
      for (const ui::PaintStep& step : steps) {
        if (!std::holds_alternative<ui::ImageStep>(step)) ui::draw_steps(memory, {step});
      }
    });
  });
  cache.clear();

  std::printf("panel paint, 10 cards with 600x900 JPEG images, 16 events, median of %d runs:\n", runs);
  std::printf("  cold, images decoded from their files: %.2f ms\n", cold);
  std::printf("  warm, images from the cache:           %.2f ms\n", warm);
  std::printf("  the same paint without images:         %.2f ms\n", no_images);

  SelectObject(memory, old_memory);
  SelectObject(target, old_target);
  DeleteDC(memory);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  for (int i = 0; i < 5; ++i) {
    (void)os::remove_file(os::path_join(folder, "poster" + std::to_string(i) + ".jpg"));
    (void)os::remove_file(os::path_join(folder, "cover" + std::to_string(i) + ".jpg"));
  }
  (void)os::remove_directory(folder);
  return 0;
}
