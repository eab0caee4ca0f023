/*
 * Both dialogs go through open_dialog, which differs only by the DialogWindow it is given. That
 * struct refers to handles in the user-interface state, so a stored handle is what makes the next
 * call reuse the window instead of creating a second one.
 */
#include "app/dialog_windows_win32.h"

#include "calendar/settings_dialog_cells_win32.h"
#include "os/dialog_layout_win32.h"
#include "ui/ui_thread_state_win32.h"

namespace velmot::app {

namespace {

struct DialogWindow {
  const wchar_t* class_name;
  const wchar_t* title;
  int width;
  int height;
  // References, so the handle is stored for later calls, and an edit set while the window is being
  // created is seen afterwards.
  HWND& handle;
  HWND& first_edit;
};

void focus_first_edit(const DialogWindow& d) {
  if (d.first_edit) SetFocus(d.first_edit);
}

void open_dialog(const DialogWindow& d, HWND owner) {
  if (HWND existing = d.handle) {
    ShowWindow(existing, SW_SHOWNORMAL);
    SetForegroundWindow(existing);
    focus_first_edit(d);
    return;
  }
  // Its size in units at the primary monitor's DPI, where it opens; the window procedure lays
  // out its controls at the DPI it is given here.
  const int dpi = os::dialog_dpi(d.width, d.height);
  // Created without WS_VISIBLE, so it is not seen at 0, 0 before it is centred below.
  HWND dialog = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, d.class_name, d.title, WS_CAPTION | WS_SYSMENU, 0, 0,
                                os::scaled(d.width, dpi), os::scaled(d.height, dpi), owner, nullptr,
                                GetModuleHandleW(nullptr), reinterpret_cast<void*>(static_cast<INT_PTR>(dpi)));
  // The handle stays null, so the next call tries again.
  if (!dialog) return;
  d.handle = dialog;
  RECT frame{};
  GetWindowRect(dialog, &frame);
  // On a screen 1920 wide, a frame 700 wide goes to x = 610.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(dialog, SW_SHOWNORMAL);
  focus_first_edit(d);
}

}  // namespace

void open_reminder_dialog(HWND owner) {
  ui::UiThreadState& ui = ui::ui_thread_state();
  open_dialog({L"QuorlinReminderDialog", L"Add a local reminder", 350, 190, ui.reminder_dialog, ui.reminder_title_edit},
              owner);
}

void open_settings_dialog(HWND owner) {
  calendar::SettingsDialogCells& cells = calendar::settings_dialog_cells();
  open_dialog(
      {L"QuorlinCalendarSettingsDialog", L"Calendar subscriptions", 680, 330, cells.dialog, cells.outlook_link_edit},
      owner);
}

}  // namespace velmot::app
