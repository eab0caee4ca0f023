/*
 * Paints a list of steps in order, later ones over earlier ones, with plain GDI calls. For
 * pictures it only looks up what the preparer has kept, compares the file's stamp and wakes the
 * preparer when that is out of date, so a paint never waits for decoding.
 */
#include "ui/panel_drawing_win32.h"

#include <cstdint>
#include <optional>

#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "ui/panel_image_decoding_win32.h"
#include "ui/panel_text.h"

namespace velmot::ui {

namespace {

COLORREF colorref(Rgb c) { return RGB(c.r, c.g, c.b); }

void fill(HDC dc, int left, int top, int right, int bottom, Rgb color) {
  os::UniqueGdiObject brush(CreateSolidBrush(colorref(color)));
  if (!brush) return;
  // FillRect leaves out the right and bottom edges, so a left of 10 and a right of 30 fill 20
  // columns.
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, static_cast<HBRUSH>(brush.get()));
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(os::widen(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // Windows reports both values as two 32-bit halves; a high half of 1 and a low half of 5 give
  // 4294967301.
  const auto wide = [](DWORD high, DWORD low) { return static_cast<std::uint64_t>(high) << 32 | low; };
  return FileStamp{wide(data.nFileSizeHigh, data.nFileSizeLow),
                   wide(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

void draw_text(HDC dc, int x, int y, const std::string& text, Rgb color, std::size_t max, int right) {
  const std::u16string units = drawn_units(text, max);
  SetTextColor(dc, colorref(color));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The height comes from the font selected into the device context, so the caller selects it
  // first.
  const RECT clip{x, y, right, y + metrics.tmHeight};
  // The cast holds because wchar_t is a 16-bit unit on Windows, like char16_t.
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, reinterpret_cast<const wchar_t*>(units.c_str()),
              static_cast<UINT>(units.size()), nullptr);
}

void draw_image(HDC dc, PanelImages& images, const std::string& path, int x, int y, int width, int height) {
  const std::optional<FileStamp> stamp = file_stamp(path);
  if (!stamp) return;  // the preparer drops what it kept for the file
  const std::optional<PanelImages::Kept> kept = images.find(ImageSlot{path, width, height});
  // An entry with the current stamp but no image draws nothing and wakes nobody; otherwise every
  // paint would ask again for a picture that has none.
  if (!kept || kept->stamp != *stamp) images.wake();
  if (kept && kept->image) draw_prepared_image(dc, *kept->image, x, y);
}

void draw_progress_bar(HDC dc, int x, int y, int width, int height, unsigned percent) {
  fill(dc, x, y, x + width, y + height, {64, 64, 64});
  // At 0 percent the fill is left out altogether and only the track shows.
  if (percent != 0) fill(dc, x, y, x + progress_fill_width(percent, width), y + height, {255, 200, 166});
}

void draw_steps(HDC dc, PanelImages& images, const std::vector<PaintStep>& steps) {
  for (const PaintStep& step : steps) {
    if (const auto* f = std::get_if<FillStep>(&step)) {
      fill(dc, f->left, f->top, f->right, f->bottom, f->color);
    } else if (const auto* t = std::get_if<TextStep>(&step)) {
      draw_text(dc, t->x, t->y, t->text, t->color, t->max, t->right);
    } else if (const auto* i = std::get_if<ImageStep>(&step)) {
      draw_image(dc, images, i->path, i->x, i->y, i->width, i->height);
    } else if (const auto* p = std::get_if<ProgressStep>(&step)) {
      draw_progress_bar(dc, p->x, p->y, p->width, p->height, p->percent);
    }
  }
}

}  // namespace velmot::ui
