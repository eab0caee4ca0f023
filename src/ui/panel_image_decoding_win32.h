// The panel's pictures decoded by GDI+ on the preparer's thread into bitmaps of GDI, which the
// user-interface thread then only blends onto the card.
#pragma once

#include <windows.h>

#include "ui/panel_images.h"

namespace velmot::ui {

// The image file filling the slot's size (centre_crop) as a premultiplied 32-bit bitmap; null
// when GDI+ cannot load it. Needs a running GDI+ session.
ImageHandle decode_panel_image(const ImageSlot& slot);

// Draws an image of decode_panel_image with its top left corner at (x, y).
void draw_prepared_image(HDC dc, const PreparedImage& image, int x, int y);

// The preparer's thread body: a pass of prepare_panel_images over the shared state each time it
// is woken, with a GDI+ session that lasts the pass, until `images` is stopped.
void run_panel_image_preparer(PanelImages& images);

}  // namespace velmot::ui
