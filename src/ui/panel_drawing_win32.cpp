#include "ui/panel_drawing_win32.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "ui/panel_text.h"
#include "ui/ui_thread_state_win32.h"

namespace velmot::ui {

namespace {

COLORREF colorref(Rgb c) { return RGB(c.r, c.g, c.b); }

void fill(HDC dc, int left, int top, int right, int bottom, Rgb color) {
  os::UniqueGdiObject brush(CreateSolidBrush(colorref(color)));
  if (!brush) return;
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, static_cast<HBRUSH>(brush.get()));
}

struct GraphicsDeleter {
  void operator()(Gdiplus::GpGraphics* g) const { Gdiplus::DllExports::GdipDeleteGraphics(g); }
};
struct ImageDeleter {
  void operator()(Gdiplus::GpImage* i) const { Gdiplus::DllExports::GdipDisposeImage(i); }
};

// The file's size and last-write time with the rectangle it is scaled to; none when the file
// cannot be read.
std::optional<ImageStamp> image_stamp(const std::string& path, int width, int height) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(os::widen(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  const auto wide = [](DWORD high, DWORD low) { return static_cast<std::uint64_t>(high) << 32 | low; };
  return ImageStamp{wide(data.nFileSizeHigh, data.nFileSizeLow),
                    wide(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime), width, height};
}

// The image file decoded and stretched by GDI+ to a bitmap of `width` x `height` compatible with
// `dc`, over what `dc` shows at (x, y) so that transparent parts look as if drawn there; none
// when GDI+ cannot start or load the file.
os::UniqueGdiObject decode_scaled(HDC dc, const std::string& path, int x, int y, int width, int height) {
  if (!ui::ui_thread_state().gdiplus.start()) return {};
  Gdiplus::GpImage* image = nullptr;
  if (Gdiplus::DllExports::GdipLoadImageFromFile(os::widen(path).c_str(), &image) != Gdiplus::Ok) return {};
  const std::unique_ptr<Gdiplus::GpImage, ImageDeleter> owned_image(image);
  const os::UniqueDc target(CreateCompatibleDC(dc));
  os::UniqueGdiObject bitmap(target ? CreateCompatibleBitmap(dc, width, height) : nullptr);
  if (!bitmap) return {};
  const HGDIOBJ previous = SelectObject(target.get(), bitmap.get());
  BitBlt(target.get(), 0, 0, width, height, dc, x, y, SRCCOPY);
  bool drawn = false;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (Gdiplus::DllExports::GdipCreateFromHDC(target.get(), &graphics) == Gdiplus::Ok) {
    const std::unique_ptr<Gdiplus::GpGraphics, GraphicsDeleter> owned_graphics(graphics);
    drawn = Gdiplus::DllExports::GdipDrawImageRectI(graphics, image, 0, 0, width, height) == Gdiplus::Ok;
  }
  SelectObject(target.get(), previous);
  if (!drawn) return {};
  return bitmap;
}

}  // namespace

void draw_text(HDC dc, int x, int y, const std::string& text, Rgb color, std::size_t max) {
  const std::u16string units = drawn_units(text, max);
  SetTextColor(dc, colorref(color));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, x, y, reinterpret_cast<const wchar_t*>(units.c_str()), static_cast<int>(units.size()));
}

void draw_image(HDC dc, const std::string& path, int x, int y, int width, int height) {
  ui::UiThreadState& ui = ui::ui_thread_state();
  const std::optional<ImageStamp> stamp = image_stamp(path, width, height);
  if (!stamp) {
    ui.panel_images.erase(path);
    return;
  }
  const os::UniqueGdiObject* bitmap = ui.panel_images.find(path, *stamp);
  if (!bitmap) {
    os::UniqueGdiObject scaled = decode_scaled(dc, path, x, y, width, height);
    if (!scaled) return;
    bitmap = &ui.panel_images.put(path, *stamp, std::move(scaled));
  }
  const os::UniqueDc source(CreateCompatibleDC(dc));
  if (!source) return;
  const HGDIOBJ previous = SelectObject(source.get(), bitmap->get());
  BitBlt(dc, x, y, width, height, source.get(), 0, 0, SRCCOPY);
  SelectObject(source.get(), previous);
}

void draw_progress_bar(HDC dc, int x, int y, unsigned percent) {
  fill(dc, x, y, x + 112, y + 4, {64, 64, 64});
  if (percent != 0) fill(dc, x, y, x + progress_fill_width(percent), y + 4, {255, 200, 166});
}

void draw_steps(HDC dc, const std::vector<PaintStep>& steps) {
  for (const PaintStep& step : steps) {
    if (const auto* f = std::get_if<FillStep>(&step)) {
      fill(dc, f->left, f->top, f->right, f->bottom, f->color);
    } else if (const auto* t = std::get_if<TextStep>(&step)) {
      draw_text(dc, t->x, t->y, t->text, t->color, t->max);
    } else if (const auto* i = std::get_if<ImageStep>(&step)) {
      draw_image(dc, i->path, i->x, i->y, i->width, i->height);
    } else if (const auto* p = std::get_if<ProgressStep>(&step)) {
      draw_progress_bar(dc, p->x, p->y, p->percent);
    }
  }
}

}  // namespace velmot::ui
