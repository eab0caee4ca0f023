// Drawing the panel's steps (in pixels) onto a device context with GDI. The posters and covers
// come from the kept images of panel_images.h; a paint never decodes one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/panel_images.h"
#include "ui/panel_paint.h"

namespace velmot::ui {

// At most `max` UTF-16 units of `text` (control characters as blanks) in `color`, transparent
// background, with the device context's font, clipped at x = `right`.
void draw_text(HDC dc, int x, int y, const std::string& text, Rgb color, std::size_t max, int right);
// The kept image of the file at this size, or nothing while there is none. One that is missing
// or kept for an older version of the file wakes the preparer; the older one is drawn meanwhile.
void draw_image(HDC dc, PanelImages& images, const std::string& path, int x, int y, int width, int height);
// The track and its fill for `percent` (0 to 100).
void draw_progress_bar(HDC dc, int x, int y, int width, int height, unsigned percent);

void draw_steps(HDC dc, PanelImages& images, const std::vector<PaintStep>& steps);

// The file's size and last-write time; none when it cannot be read.
std::optional<FileStamp> file_stamp(const std::string& path);

}  // namespace velmot::ui
