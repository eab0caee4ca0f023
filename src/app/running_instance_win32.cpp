#include "app/running_instance_win32.h"

#include <windows.h>

#include "app/message_window_win32.h"

namespace velmot::app {

void show_running_instance_panel() {
  HWND window = FindWindowW(L"QuorlinMessageWindow", nullptr);
  const UINT show_panel = RegisterWindowMessageW(kShowPanelMessageName);
  if (!window || show_panel == 0) return;
  // The user started this process, so it may pass the foreground on: without that, Windows keeps
  // the first instance's panel behind the window in front, and the panel hides when it loses
  // the focus.
  DWORD first = 0;
  if (GetWindowThreadProcessId(window, &first) != 0) AllowSetForegroundWindow(first);
  PostMessageW(window, show_panel, 0, 0);
}

}  // namespace velmot::app
