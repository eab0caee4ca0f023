// Drawing the panel's steps onto a device context with GDI, and its images with GDI+.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/panel_paint.h"

namespace velmot::ui {

// At most `max` UTF-16 units of `text` (control characters as blanks) in `color`, transparent
// background, with the device context's own font.
void draw_text(HDC dc, int x, int y, const std::string& text, Rgb color, std::size_t max);
// The image file stretched to the rectangle; nothing when GDI+ cannot start or load the file.
// The scaled picture is kept in the user-interface thread's cache and drawn from there while the
// file keeps its size and last-write time; decoding starts the GDI+ session when none runs.
void draw_image(HDC dc, const std::string& path, int x, int y, int width, int height);
// The 112 x 4 track and its fill for `percent` (0 to 100).
void draw_progress_bar(HDC dc, int x, int y, unsigned percent);

void draw_steps(HDC dc, const std::vector<PaintStep>& steps);

}  // namespace velmot::ui
