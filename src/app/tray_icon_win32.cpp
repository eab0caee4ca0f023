#include "app/tray_icon_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "shared_state/signals.h"

namespace velmot::app {

namespace {

// The full current structure, so the shell reads every field we set (balloons included).
static_assert(sizeof(NOTIFYICONDATAW) == 976);

NOTIFYICONDATAW icon_entry(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kTrayIconId;
  return data;
}

// Copies at most N - 1 UTF-16 units and the terminator, never ending on half a surrogate pair.
template <std::size_t N>
void copy_truncated(wchar_t (&target)[N], const std::wstring& text) {
  std::size_t n = std::min(text.size(), N - 1);
  if (n < text.size() && n > 0 && IS_HIGH_SURROGATE(text[n - 1])) --n;
  std::copy_n(text.data(), n, target);
  target[n] = L'\0';
}

// Velmot's icon at the size of the notification area's small icons at the current scale,
// rendered from the program's own sizes; Windows' application icon if that fails. Loaded anew at
// each add, since the scale may have changed with a restart of the shell.
HICON tray_icon() {
  static os::UniqueIcon icon;
  HICON loaded = nullptr;
  if (SUCCEEDED(LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconId), LIM_SMALL, &loaded))) {
    icon.reset(loaded);  // the shell keeps a copy of the entry's icon
    return loaded;
  }
  return LoadIconW(nullptr, IDI_APPLICATION);  // shared system icon: never destroyed
}

}  // namespace

Status add_tray_icon(HWND window) {
  shared_state::tray_window.store(window, std::memory_order_release);
  NOTIFYICONDATAW data = icon_entry(window);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = tray_icon();
  copy_truncated(data.szTip, L"Velmot - calendar alarms");
  bool added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  // A shell that announces "TaskbarCreated" may still hold the icon, and then refuses a second
  // add; updating the entry it holds gives the same icon, and the flag then tells the truth
  // (balloons need it, and so does the removal at exit).
  if (!added) added = Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  shared_state::tray_icon_added.store(added, std::memory_order_release);
  if (!added) return make_error("Windows notification area is not available yet");
  return {};
}

void delete_tray_icon(HWND window) {
  if (!shared_state::tray_icon_added.exchange(false, std::memory_order_acq_rel)) return;
  NOTIFYICONDATAW data = icon_entry(window);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

namespace {

bool show_balloon(const wchar_t* title, std::string_view text, DWORD icon) {
  HWND window = static_cast<HWND>(shared_state::tray_window.load(std::memory_order_acquire));
  if (!window || !shared_state::tray_icon_added.load(std::memory_order_acquire)) return false;
  NOTIFYICONDATAW data = icon_entry(window);
  data.uFlags = NIF_INFO;
  copy_truncated(data.szInfoTitle, title);
  copy_truncated(data.szInfo, os::widen(text));
  data.uTimeout = 10000;
  data.dwInfoFlags = icon;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

}  // namespace

bool show_tray_balloon(std::string_view text) { return show_balloon(L"Velmot calendar warning", text, NIIF_ERROR); }

bool show_tray_notice(std::string_view text) { return show_balloon(L"Velmot", text, NIIF_INFO); }

}  // namespace velmot::app
