/*
 * Turns picture files into GDI bitmaps and paints them. For every wake-up,
 * run_panel_image_preparer hands prepare_panel_images a set of callbacks, of which
 * decode_panel_image loads the file and lets draw_filling scale it straight into the memory of a
 * DIB section. The result travels as an opaque PreparedImage through PanelImages to
 * draw_prepared_image, which casts it back and blends it. Decoding needs a running GDI+ session,
 * while painting uses GDI alone, so finished images outlive the session that made them.
 */
#include "ui/panel_image_decoding_win32.h"

#include <memory>

#include "ui/gdiplus_session_win32.h"
#include "shared_state/shared_state.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "ui/panel_drawing_win32.h"
#include "ui/picture_crop.h"

namespace velmot::ui {

namespace {

// Owns its bitmap and is shared through ImageHandle, so a paint that holds a handle keeps the
// bitmap alive even when the store drops the entry meanwhile.
class DibImage : public PreparedImage {
 public:
  DibImage(os::UniqueGdiObject bitmap, int width, int height)
      : bitmap_(std::move(bitmap)), width_(width), height_(height) {}
  // Four bytes a pixel without row padding: 128 x 200 pixels take 102,400 bytes. Both factors are
  // widened first, so the product is not computed in int.
  std::size_t bytes() const override { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4; }
  HGDIOBJ bitmap() const { return bitmap_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  os::UniqueGdiObject bitmap_;
  int width_, height_;
};

// The freeing function is a template argument, so the deleter holds no state. Bitmaps are freed as
// GpImage, their base class, because GdipDisposeImage serves both.
template <class T, auto Free>
struct GdiplusDeleter {
  void operator()(T* p) const { Free(p); }
};
using OwnedImage = std::unique_ptr<Gdiplus::GpImage, GdiplusDeleter<Gdiplus::GpImage, Gdiplus::DllExports::GdipDisposeImage>>;
using OwnedBitmap = std::unique_ptr<Gdiplus::GpBitmap, GdiplusDeleter<Gdiplus::GpImage, Gdiplus::DllExports::GdipDisposeImage>>;
using OwnedGraphics =
    std::unique_ptr<Gdiplus::GpGraphics, GdiplusDeleter<Gdiplus::GpGraphics, Gdiplus::DllExports::GdipDeleteGraphics>>;
using OwnedAttributes = std::unique_ptr<Gdiplus::GpImageAttributes,
                                        GdiplusDeleter<Gdiplus::GpImageAttributes, Gdiplus::DllExports::GdipDisposeImageAttributes>>;

// Draws `image` over the whole of `target`, filling it with the picture's proportions kept and
// cut at the centre. The edge pixels are sampled from mirrored copies of the picture rather than
// from the transparent outside, so the picture keeps a hard edge instead of fading into what lies
// under it.
bool draw_filling(Gdiplus::GpBitmap* target, Gdiplus::GpImage* image, int width, int height) {
  using namespace Gdiplus::DllExports;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (GdipGetImageGraphicsContext(target, &graphics) != Gdiplus::Ok) return false;
  // Owned from here on, so every return below releases the graphics before the caller disposes of
  // the target it draws on.
  const OwnedGraphics owned_graphics(graphics);
  Gdiplus::GpImageAttributes* attributes = nullptr;
  if (GdipCreateImageAttributes(&attributes) != Gdiplus::Ok) return false;
  const OwnedAttributes owned_attributes(attributes);
  GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
  GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHalf);
  // Overwrites the target's pixels, alpha included, instead of blending with them, so a
  // translucent picture keeps its alpha for the blend at paint time.
  GdipSetCompositingMode(graphics, Gdiplus::CompositingModeSourceCopy);
  UINT source_width = 0, source_height = 0;
  GdipGetImageWidth(image, &source_width);
  GdipGetImageHeight(image, &source_height);
  const std::optional<SourceRect> part =
      centre_crop(static_cast<int>(source_width), static_cast<int>(source_height), width, height);
  if (!part) return false;
  // The destination is the whole target and the source only the cropped part, both in pixels.
  return GdipDrawImageRectRect(graphics, image, 0, 0, static_cast<Gdiplus::REAL>(width),
                               static_cast<Gdiplus::REAL>(height), static_cast<Gdiplus::REAL>(part->x),
                               static_cast<Gdiplus::REAL>(part->y), static_cast<Gdiplus::REAL>(part->width),
                               static_cast<Gdiplus::REAL>(part->height), Gdiplus::UnitPixel, attributes, nullptr,
                               nullptr) == Gdiplus::Ok;
}

}  // namespace

ImageHandle decode_panel_image(const ImageSlot& slot) {
  using namespace Gdiplus::DllExports;
  if (slot.width <= 0 || slot.height <= 0) return nullptr;
  Gdiplus::GpImage* image = nullptr;
  if (GdipLoadImageFromFile(os::widen(slot.path).c_str(), &image) != Gdiplus::Ok) return nullptr;
  const OwnedImage owned_image(image);

  // GDI allocates the pixels and returns their address in `bits`; GDI+ then draws into that same
  // memory, so nothing is copied afterwards.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = slot.width;
  info.bmiHeader.biHeight = -slot.height;  // top-down rows, as GDI+ writes them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  os::UniqueGdiObject dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return nullptr;
  Gdiplus::GpBitmap* target = nullptr;
  // The stride of width * 4 matches the DIB's rows, as 32-bit rows need no padding (128 pixels:
  // 512 bytes). GDI+ only borrows the memory, so `dib` must outlive `target`. The premultiplied
  // format is the one AlphaBlend expects.
  if (GdipCreateBitmapFromScan0(slot.width, slot.height, slot.width * 4, PixelFormat32bppPARGB,
                                static_cast<BYTE*>(bits), &target) != Gdiplus::Ok) {
    return nullptr;
  }
  bool drawn = false;
  {
    // The inner block disposes of the GDI+ bitmap while the DIB memory it points to still exists,
    // before `dib` is moved into the result.
    const OwnedBitmap owned_target(target);
    drawn = draw_filling(target, image, slot.width, slot.height);
  }
  // Completes the GDI calls this thread may still have batched before the bitmap goes to another
  // thread.
  GdiFlush();
  if (!drawn) return nullptr;
  return std::make_shared<DibImage>(std::move(dib), slot.width, slot.height);
}

void draw_prepared_image(HDC dc, const PreparedImage& image, int x, int y) {
  // The cast is unchecked: `image` must come from decode_panel_image.
  const auto& dib = static_cast<const DibImage&>(image);
  const os::UniqueDc source(CreateCompatibleDC(dc));
  if (!source) return;
  const HGDIOBJ previous = SelectObject(source.get(), dib.bitmap());
  // The constant alpha of 255 leaves the strength of the blend to each pixel's own alpha.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, dib.width(), dib.height(), source.get(), 0, 0, dib.width(), dib.height(), blend);
  // The bitmap has to leave the device context before that is deleted; while selected there it
  // could not be selected into another one.
  SelectObject(source.get(), previous);
}

void run_panel_image_preparer(PanelImages& images) {
  const ImagePreparerServices services{
      .pictures = [] { return shared_shelf_pictures(shared_state::global_shared_state()); },
      .stamp = file_stamp,
      .decode = decode_panel_image,
      .repaint = shared_state::request_repaint,
      .panel_shown =
          [] {
            const HWND panel = static_cast<HWND>(shared_state::panel_window.load(std::memory_order_acquire));
            return panel && IsWindowVisible(panel);
          },
  };
  while (images.wait_for_work()) {
    // Started for the pass and ended after it: GDI+ keeps a thread and its codecs while it runs,
    // and passes are rare (a new picture, a wheel step, another scale).
    ui::GdiplusSession gdiplus;
    // The copy differs only in its decode, which starts GDI+ at the first picture that needs it; a
    // pass that finds everything up to date never starts it. `pass` refers to `gdiplus` and is
    // declared after it, so it goes first.
    ImagePreparerServices pass = services;
    pass.decode = [&gdiplus](const ImageSlot& slot) { return gdiplus.start() ? decode_panel_image(slot) : nullptr; };
    (void)prepare_panel_images(images, pass);
  }
}

}  // namespace velmot::ui
