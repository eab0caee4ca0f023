/*
 * Win32 side of the settings dialog: its window procedure builds the controls from two parallel
 * tables, passes button presses to the settings actions and tears everything down. WM_CREATE makes
 * the font and the controls, records the two edit handles in the shared cells and fills them with
 * the stored links; Save later reads the fields through those handles. Closing goes through
 * WM_CLOSE, then WM_DESTROY, which empties the cells, then WM_NCDESTROY, which frees the font. The
 * font and the cells are single instances, so the code serves one open dialog at a time.
 */
#include "calendar/settings_dialog_win32.h"

#include <string>

#include "calendar/feed/credential_vault.h"
#include "calendar/settings_actions.h"
#include "calendar/settings_dialog_cells_win32.h"
#include "os/dialog_layout_win32.h"
#include "os/display_win32.h"
#include "os/label_colours_win32.h"
#include "os/os.h"
#include "os/utf16_win32.h"
#include "shared_state/shared_state.h"

namespace velmot::calendar {

namespace {

// These arrive in the low word of WM_COMMAND's wparam, in the same switch as IDOK and IDCANCEL, so
// they must differ from those and from each other.
constexpr int kSaveId = 2201;
constexpr int kSyncNowId = 2202;
constexpr int kCancelId = 2203;
constexpr int kOutlookEditId = 2204;
constexpr int kGoogleEditId = 2205;

// Room for 4095 UTF-16 units and the terminating zero.
constexpr int kEditBufferUnits = 4096;

struct Control {
  const wchar_t* window_class;
  const char* text;
  int id;  // 0: none
  DWORD style;
};

// ES_PASSWORD masks the link on screen only; reading the field still gives the real text.
// ES_AUTOHSCROLL lets a link run on past the visible width.
constexpr DWORD kLinkEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD;

// Created in this order, in the boxes below (client units).
const Control kControls[] = {
    {L"STATIC", "Outlook calendar · private iCalendar URL", 0, 0},
    {L"EDIT", "", kOutlookEditId, kLinkEditStyle},
    {L"STATIC", "Google Calendar · secret iCal address", 0, 0},
    {L"EDIT", "", kGoogleEditId, kLinkEditStyle},
    {L"STATIC", "Outlook: Settings > Calendar > Shared calendars > Publish a calendar > copy the ICS link.", 0, 0},
    {L"STATIC", "Google: Calendar settings > Integrate calendar > Secret address in iCal format.", 0, 0},
    {L"STATIC", "Read-only access; encrypted on this PC. Clear a field to disconnect that calendar.", 0, 0},
    {L"BUTTON", "Save", kSaveId, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {L"BUTTON", "Sync now", kSyncNowId, WS_TABSTOP | BS_PUSHBUTTON},
    {L"BUTTON", "Cancel", kCancelId, WS_TABSTOP | BS_PUSHBUTTON},
};
const os::ControlBox kBoxes[] = {
    {18, 16, 620, 20},  {18, 38, 628, 25},  {18, 76, 620, 20}, {18, 98, 628, 25},  {18, 136, 628, 20},
    {18, 160, 628, 20}, {18, 184, 628, 20}, {376, 235, 84, 30}, {466, 235, 84, 30}, {556, 235, 84, 30},
};
// Catches a row added to one table only. It can't catch a different order, which would put a
// control in another's box.
static_assert(std::size(kBoxes) == std::size(kControls));

// Binds the actions to the real vault, clock and shared state. The designated initializers must
// keep the order in which SettingsServices declares its members.
SettingsServices services() {
  return {
      .load_credentials = feed::load_calendar_credentials,
      .save_credentials = [](const std::optional<std::string>& outlook, const std::optional<std::string>& google,
                             std::uint64_t now) { return feed::save_calendar_credentials(outlook, google, now); },
      .now_ms = os::now_ms,
      .request_sync = shared_state::request_calendar_sync,
      .request_repaint = shared_state::request_repaint,
  };
}

std::string read_edit(HWND edit) {
  wchar_t buffer[kEditBufferUnits] = {};
  const int length = GetWindowTextW(edit, buffer, kEditBufferUnits);
  // The returned length leaves out the terminating zero, so the view ends before it; zero gives an
  // empty string.
  return os::narrow(std::wstring_view(buffer, length > 0 ? static_cast<std::size_t>(length) : 0));
}

// The system's message font at the dialog's DPI, for its controls.
// It lives until the controls have gone (WM_NCDESTROY).
os::UniqueGdiObject& dialog_font() {
  static os::UniqueGdiObject font;
  return font;
}

LRESULT on_create(HWND window, int dpi) {
  // Made before the controls because each is sent it below. WM_SETFONT doesn't hand over
  // ownership, so the font must outlive them.
  dialog_font() = os::message_font(dpi);
  HWND edits[2] = {};
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const Control& c = kControls[i];
    const os::ControlBox& b = kBoxes[i];
    const int x = os::scaled(b.x, dpi);
    const int y = os::scaled(b.y, dpi);
    // Width and height are differences of scaled edges, not scaled sizes: Save runs from
    // scaled(376) to scaled(460). Rounding then can't shift a right or bottom edge away from its
    // own scaled position. For a child window the menu argument carries the control's id.
    HWND child = CreateWindowExW(0, c.window_class, os::widen(c.text).c_str(), WS_CHILD | WS_VISIBLE | c.style, x, y,
                                 os::scaled(b.x + b.width, dpi) - x, os::scaled(b.y + b.height, dpi) - y, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), GetModuleHandleW(nullptr),
                                 nullptr);
    if (!child) {
      set_warning(
          shared_state::global_shared_state(),
          "Calendar settings controls could not be created (Windows error " + std::to_string(GetLastError()) + ").");
      // Returning -1 from WM_CREATE makes the system destroy the window, along with the controls
      // made so far, and the creating call returns null.
      return -1;
    }
    os::mark_control(child, i);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font().get()), FALSE);
    if (c.id == kOutlookEditId) edits[0] = child;
    if (c.id == kGoogleEditId) edits[1] = child;
  }
  // Filled in only once every control exists, so a failed creation leaves no edit handles here.
  SettingsDialogCells& cells = settings_dialog_cells();
  cells.outlook_link_edit = edits[0];
  cells.google_link_edit = edits[1];

  const DialogLinks links = links_for_new_dialog(shared_state::global_shared_state(), services());
  SetWindowTextW(edits[0], os::widen(links.outlook).c_str());
  SetWindowTextW(edits[1], os::widen(links.google).c_str());
  return 0;
}

void on_save(HWND window) {
  const SettingsDialogCells& cells = settings_dialog_cells();
  // The strings from read_edit are temporaries that live until the call ends, long enough for the
  // string views save_settings takes.
  if (save_settings(read_edit(cells.outlook_link_edit), read_edit(cells.google_link_edit),
                    shared_state::global_shared_state(), services())) {
    // Hidden at once, while the posted WM_CLOSE destroys the window only after this command has
    // been handled. When the save fails, the dialog stays open with its texts so they can be
    // corrected.
    ShowWindow(window, SW_HIDE);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return;
  }
  MessageBoxW(window, os::widen(kSettingsNotSaved).c_str(), os::widen(kSettingsNotSavedCaption).c_str(),
              MB_ICONINFORMATION);
}

}  // namespace

LRESULT CALLBACK settings_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: return on_create(window, os::created_dpi(lparam));
    case WM_DPICHANGED:
      // The high word of wparam is the new DPI and lparam points to the window rectangle the
      // system suggests for it.
      os::change_dialog_dpi(window, kBoxes, HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam), dialog_font());
      return 0;
    case WM_COMMAND:
      // The edits send their notifications here too, under their own ids, and those fall to the
      // default case.
      switch (LOWORD(wparam)) {
        // The message loop's dialog handling turns Enter and Escape into IDOK and IDCANCEL.
        case IDOK:
        case kSaveId: on_save(window); break;
        // Leaves the dialog open and ignores unsaved text in the fields.
        case kSyncNowId: sync_now(shared_state::global_shared_state(), services()); break;
        case IDCANCEL:
        case kCancelId: PostMessageW(window, WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    case WM_CTLCOLORSTATIC: return os::label_on_window_colour(wparam);
    case WM_CLOSE: DestroyWindow(window); return 0;
    // The child windows still exist at this point, so the font has to wait for WM_NCDESTROY.
    // Emptying the cells keeps other users of them from reaching handles that are about to die.
    case WM_DESTROY: {
      settings_dialog_cells() = SettingsDialogCells{};
      return 0;
    }
    case WM_NCDESTROY:
      dialog_font().reset();  // the controls have gone
      return DefWindowProcW(window, message, wparam, lparam);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace velmot::calendar
