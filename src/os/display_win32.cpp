#include "os/display_win32.h"

#include <string>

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

namespace {

// SystemParametersInfoForDpi, which Windows 10 1607 brought; looked up as GetDpiForMonitor is.
using ParametersForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
ParametersForDpiFunction parameters_for_dpi() {
  static const ParametersForDpiFunction function = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<ParametersForDpiFunction>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "SystemParametersInfoForDpi")))
                  : nullptr;
  }();
  return function;
}

// lfMessageFont at `dpi`: as Windows makes it for that DPI where it can, else the system DPI's
// scaled; Segoe UI of 9 points when Windows gives none.
LOGFONTW message_logfont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (const ParametersForDpiFunction get = parameters_for_dpi();
      get && get(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    return metrics.lfMessageFont;
  }
  LOGFONTW font{};
  int font_dpi = kBaseDpi;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font = metrics.lfMessageFont;
    font_dpi = system_dpi();
  } else {
    font.lfHeight = -12;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wstring(L"Segoe UI").copy(font.lfFaceName, LF_FACESIZE - 1);
  }
  font.lfHeight = font_height_at_dpi(font.lfHeight, font_dpi, dpi);
  font.lfWidth = 0;
  return font;
}

UniqueGdiObject regular(LOGFONTW font) {
  font.lfWeight = FW_NORMAL;
  font.lfItalic = FALSE;
  return UniqueGdiObject(CreateFontIndirectW(&font));
}

}  // namespace

UniqueGdiObject message_font(int dpi) { return regular(message_logfont(dpi)); }

UniqueGdiObject panel_font(int dpi) {
  LOGFONTW font = message_logfont(dpi);
  font.lfHeight = panel_font_height(font.lfHeight, dpi);
  return regular(font);
}

}  // namespace velmot::os
