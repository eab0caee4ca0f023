// What the display scale needs from Windows: the monitors' DPI and work areas, and the system's
// message font made for a DPI.
#pragma once

#include <windows.h>

#include "os/display_scale.h"
#include "os/unique_win32.h"

namespace velmot::os {

// The DPI the system's own fonts and metrics were made for.
int system_dpi();
// The effective DPI of `monitor` where Windows tells it (8.1 and later), else the system's.
int monitor_dpi(HMONITOR monitor);
// The monitor that holds the notification area: the taskbar's, else the primary one.
HMONITOR notification_area_monitor();
// The primary monitor, where the dialogs open.
HMONITOR primary_monitor();

struct MonitorArea {
  ScreenRect monitor;
  ScreenRect work;  // without the taskbar and other docked bars
};
MonitorArea monitor_area(HMONITOR monitor);

// The system's message font (NONCLIENTMETRICS lfMessageFont, what Windows' own dialogs and
// message boxes use) at `dpi`, in its regular weight: the dialogs' controls' font.
UniqueGdiObject message_font(int dpi);
// The message font at `dpi` for the panel's lines (panel_font_height), regular weight.
UniqueGdiObject panel_font(int dpi);

}  // namespace velmot::os
