/*
 * Asks Windows for monitor areas, DPI values and font properties, and hands them on in the plain
 * types of display_scale. Each query has a fall-back: a monitor's DPI falls back to the system's,
 * that to kBaseDpi, and a monitor's area to the primary screen's metrics. font_for_dpi gathers the
 * facts, lets font_at_dpi decide, and creates the font it describes.
 */
#include "os/display_win32.h"

#include <string>

#include "os/utf16_win32.h"

namespace velmot::os {

namespace {

ScreenRect screen_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// GetDpiForMonitor, which Windows 8.1 brought; looked up so the program still starts without it.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
GetDpiForMonitorFunction get_dpi_for_monitor() {
  // Looked up once, on the first call; the library is never freed, so the pointer stays valid.
  static const GetDpiForMonitorFunction function = [] {
    const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore ? reinterpret_cast<GetDpiForMonitorFunction>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  return function;
}

}  // namespace

int system_dpi() {
  const HDC screen = GetDC(nullptr);
  if (!screen) return kBaseDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

int monitor_dpi(HMONITOR monitor) {
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  UINT x = 0, y = 0;
  // Without the function, for a null monitor or on a failed call, the system's DPI serves instead.
  if (const GetDpiForMonitorFunction get = get_dpi_for_monitor();
      get && monitor && SUCCEEDED(get(monitor, kEffectiveDpi, &x, &y)) && y > 0) {
    return static_cast<int>(y);
  }
  return system_dpi();
}

HMONITOR notification_area_monitor() {
  if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) return MonitorFromWindow(taskbar, MONITOR_DEFAULTTOPRIMARY);
  return primary_monitor();
}

HMONITOR primary_monitor() { return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }

MonitorArea monitor_area(HMONITOR monitor) {
  MONITORINFO info{};
  // GetMonitorInfoW rejects a structure whose size is not filled in.
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info)) return {screen_rect(info.rcMonitor), screen_rect(info.rcWork)};
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return {{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, screen_rect(work)};
}

UniqueGdiObject font_for_dpi(int dpi) {
  const HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
  LOGFONTW font{};
  if (!stock || GetObjectW(stock, sizeof font, &font) != sizeof font) return {};
  bool scalable = false;
  if (const HDC screen = GetDC(nullptr)) {
    // Text metrics can only be read for a font selected into a device context; the previous font
    // is put back before the context is released.
    const HGDIOBJ previous = SelectObject(screen, stock);
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(screen, &metrics)) scalable = (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0;
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
  }
  NONCLIENTMETRICSW nonclient{};
  nonclient.cbSize = sizeof nonclient;
  // Stays in use when the system's metrics cannot be read.
  std::string message_face = "Segoe UI";
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof nonclient, &nonclient, 0)) {
    message_face = narrow(nonclient.lfMessageFont.lfFaceName);
  }
  const std::optional<FontSpec> spec = font_at_dpi(narrow(font.lfFaceName), static_cast<int>(font.lfWeight), scalable,
                                                   system_dpi(), message_face, dpi);
  if (!spec) return {};
  LOGFONTW made{};
  // A positive height asks for the cell's height, a negative one would ask for the character
  // height without internal leading.
  made.lfHeight = spec->height;
  made.lfWidth = spec->width;
  made.lfWeight = spec->weight;
  made.lfCharSet = DEFAULT_CHARSET;
  made.lfOutPrecision = OUT_TT_PRECIS;
  made.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = widen(spec->face);
  // The copy stops one short of the array, whose zeroed last element ends the name.
  face.copy(made.lfFaceName, LF_FACESIZE - 1);
  return UniqueGdiObject(CreateFontIndirectW(&made));
}

}  // namespace velmot::os
