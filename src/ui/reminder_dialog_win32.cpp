/*
 * Builds the dialog's controls from two parallel tables, passes the typed fields on to be stored,
 * and destroys the window when done. Creation puts the two edit handles into the UI thread's
 * state; add_reminder reads them there, and closing clears them before the window is gone. A null
 * handle therefore means that there is nothing to read. Closing does not keep the window for
 * reuse, so a newly created dialog starts with the default texts again.
 */
#include "ui/reminder_dialog_win32.h"

#include <string>

#include "os/dialog_layout_win32.h"
#include "os/display_win32.h"
#include "os/label_colours_win32.h"
#include "os/os.h"
#include "os/utf16_win32.h"
#include "shared_state/shared_state.h"
#include "ui/reminder_input.h"
#include "ui/ui_thread_state_win32.h"

namespace velmot::ui {

namespace {

struct Control {
  const wchar_t* window_class;
  const wchar_t* text;
  DWORD style;  // beyond child and visible
  // Labels and edits use 0, which matches no case in WM_COMMAND, so the notifications an edit
  // sends while the user types are ignored.
  WORD id;
};

// In the order of creation, which is also the order of the tab stops, in the boxes below
// (client units).
const Control kControls[] = {
    {L"STATIC", L"Reminder title", 0, 0},
    {L"EDIT", L"Reminder", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {L"STATIC", L"Minutes from now", 0, 0},
    {L"EDIT", L"30", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 0},
    {L"BUTTON", L"Add reminder", WS_TABSTOP | BS_DEFPUSHBUTTON, kAddReminderId},
    {L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, kCancelReminderId},
};
const os::ControlBox kBoxes[] = {
    {16, 16, 300, 20}, {16, 38, 304, 24}, {16, 72, 150, 20}, {170, 68, 70, 24}, {132, 112, 100, 28}, {240, 112, 80, 28},
};
// Checks only the number of entries. Boxes pair with controls by index, and the two edit indices
// below must follow when a row is inserted or moved.
static_assert(std::size(kBoxes) == std::size(kControls));
constexpr int kTitleEdit = 1;
constexpr int kMinutesEdit = 3;

// The system's message font at the dialog's DPI, for its controls.
// It lives until the controls have gone (WM_NCDESTROY).
os::UniqueGdiObject& dialog_font() {
  // One font serves this window procedure, so only one such dialog can be open at a time.
  static os::UniqueGdiObject font;
  return font;
}

void create_controls(HWND dialog, int dpi) {
  dialog_font() = os::message_font(dpi);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND made[std::size(kControls)] = {};
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const Control& c = kControls[i];
    const os::ControlBox& b = kBoxes[i];
    const int x = os::scaled(b.x, dpi);
    const int y = os::scaled(b.y, dpi);
    // Sizes are differences of scaled edges, so edges that agree in units agree in pixels: the
    // title field (16 + 304) and Cancel (240 + 80) both end at 320.
    made[i] = CreateWindowExW(0, c.window_class, c.text, WS_CHILD | WS_VISIBLE | c.style, x, y,
                              os::scaled(b.x + b.width, dpi) - x, os::scaled(b.y + b.height, dpi) - y, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    // A control that could not be made stays null in `made`; if it is an edit, add_reminder later
    // returns without doing anything.
    if (!made[i]) continue;
    os::mark_control(made[i], i);
    // The control only borrows the font and never deletes it, so dialog_font must keep it alive.
    SendMessageW(made[i], WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font().get()), FALSE);
  }
  ui::UiThreadState& ui = ui::ui_thread_state();
  ui.reminder_title_edit = made[kTitleEdit];
  ui.reminder_minutes_edit = made[kMinutesEdit];
}

std::string field_text(HWND edit, int units) {
  std::wstring buffer(static_cast<std::size_t>(units), L'\0');
  // `units` includes the terminator, so 256 yields at most 255 units and longer text is cut. An
  // empty field and a failed call both return 0 and give an empty string.
  const int length = GetWindowTextW(edit, buffer.data(), units);
  buffer.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return os::narrow(buffer);
}

// Hides the dialog at once and lets it destroy itself after this message.
void close_dialog(HWND dialog) {
  ShowWindow(dialog, SW_HIDE);
  ui::UiThreadState& ui = ui::ui_thread_state();
  // Cleared before the posted WM_CLOSE arrives, so a second Enter already in the queue cannot add
  // the reminder twice.
  ui.reminder_title_edit = nullptr;
  ui.reminder_minutes_edit = nullptr;
  // Posted because a click's WM_COMMAND arrives while the button's own procedure is still running,
  // and destroying the dialog now would destroy that button under it.
  PostMessageW(dialog, WM_CLOSE, 0, 0);
}

void add_reminder(HWND dialog) {
  const ui::UiThreadState& ui = ui::ui_thread_state();
  if (!ui.reminder_title_edit || !ui.reminder_minutes_edit) return;
  const std::string title = field_text(ui.reminder_title_edit, 256);
  const std::string minutes = field_text(ui.reminder_minutes_edit, 32);
  const bool added = add_reminder_from_fields(shared_state::global_shared_state(), title, minutes, os::now_ms());
  // Requested before the message box, which does not return until the user dismisses it.
  shared_state::request_repaint();
  if (added) {
    close_dialog(dialog);
    return;
  }
  MessageBoxW(dialog, os::widen(kReminderBoxText).c_str(), os::widen(kReminderBoxCaption).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace

LRESULT CALLBACK reminder_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: create_controls(window, os::created_dpi(lparam)); return 0;
    case WM_DPICHANGED:
      // The high word of wparam is the new DPI and lparam points to the window rectangle the
      // system suggests.
      os::change_dialog_dpi(window, kBoxes, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam), dialog_font());
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // The message loop's dialog handling turns Enter and Escape into IDOK and IDCANCEL.
        case IDOK:
        case kAddReminderId: add_reminder(window); break;
        case IDCANCEL:
        case kCancelReminderId: close_dialog(window); break;
        default: break;
      }
      return 0;
    case WM_CTLCOLORSTATIC: return os::label_on_window_colour(wparam);
    case WM_CLOSE: DestroyWindow(window); return 0;
    // Clears the edit handles again because the title bar's close button reaches WM_CLOSE without
    // going through close_dialog.
    case WM_DESTROY: {
      ui::UiThreadState& ui = ui::ui_thread_state();
      ui.reminder_title_edit = nullptr;
      ui.reminder_minutes_edit = nullptr;
      ui.reminder_dialog = nullptr;
      return 0;
    }
    // The parent gets WM_DESTROY while its children still exist, so releasing the font there would
    // take it from live controls.
    case WM_NCDESTROY: dialog_font().reset(); break;  // the controls have gone
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace velmot::ui
