#include "app/user_interface_win32.h"

#include <windows.h>

#include "app/message_window_win32.h"
#include "app/shell_cells_win32.h"
#include "app/tray_icon_win32.h"
#include "calendar/settings_dialog_cells_win32.h"
#include "calendar/settings_dialog_win32.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "shared_state/signals.h"
#include "shared_state/worker_thread.h"
#include "ui/panel_image_decoding_win32.h"
#include "ui/panel_images.h"
#include "ui/panel_window_win32.h"
#include "ui/reminder_dialog_win32.h"
#include "ui/ui_thread_state_win32.h"

namespace velmot::app {

namespace {

struct WindowClass {
  const char* name;
  WNDPROC procedure;
};

// In the order of registration.
const WindowClass kWindowClasses[] = {
    {"QuorlinMessageWindow", message_window_proc},
    {"QuorlinPanelWindow", ui::panel_window_proc},
    {"QuorlinReminderDialog", ui::reminder_dialog_proc},
    {"QuorlinCalendarSettingsDialog", calendar::settings_dialog_proc},
};

Status register_window_classes(HINSTANCE instance) {
  for (const WindowClass& c : kWindowClasses) {
    const std::wstring name = os::widen(c.name);
    WNDCLASSW wc{};
    wc.lpfnWndProc = c.procedure;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = name.c_str();
    if (!RegisterClassW(&wc)) return make_error(std::string("RegisterClassW failed for ") + c.name);
  }
  return {};
}

bool is_dialog_message(HWND dialog, MSG& msg) { return dialog && IsDialogMessageW(dialog, &msg); }

constexpr shared_state::WorkerSpec kPanelImages{"quorlin-panel-images", "panel image",
                                                "failed to start the panel image worker"};

// The thread that prepares the panel's pictures, stopped when the loop ends, however it ends.
struct PanelImageWorker {
  PanelImageWorker() : thread(kPanelImages, [] { ui::run_panel_image_preparer(ui::panel_images()); }) {
    // The pictures are prepared for where the first click will show the panel, before it comes.
    ui::panel_images().show(ui::PanelView{ui::panel_placement().dpi, ui::ui_thread_state().panel_offsets});
  }
  ~PanelImageWorker() {
    ui::panel_images().stop();
    // Reports a failure; the pictures are not the program's work, so the exit code stays.
    (void)shared_state::join_in_reverse_order({&thread, 1});
  }
  shared_state::WorkerThread thread;
};

}  // namespace

Status run_user_interface() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!instance) return make_error("GetModuleHandleW failed");
  if (Status registered = register_window_classes(instance); !registered) return registered;
  shell_cells().taskbar_created_message = RegisterWindowMessageW(L"TaskbarCreated");
  shell_cells().show_panel_message = RegisterWindowMessageW(kShowPanelMessageName);

  // An ordinary top-level window that is never shown: a message-only window would not receive
  // the shell's "TaskbarCreated" broadcast.
  os::UniqueHwnd message_window(
      CreateWindowExW(0, L"QuorlinMessageWindow", L"Velmot", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr));
  if (!message_window) return make_error("Could not create the Velmot message window");

  (void)add_tray_icon(message_window.get());  // the timer retries until the shell takes it
  tell_crash_once_icon_is_there();
  SetTimer(message_window.get(), kTrayRetryTimerId, kTrayRetryPeriodMs, nullptr);
  const PanelImageWorker panel_images;

  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    if (is_dialog_message(calendar::settings_dialog_cells().dialog, msg) ||
        is_dialog_message(ui::ui_thread_state().reminder_dialog, msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // The stop comes before the windows go, so that nothing still at work keeps the process (and
  // its instance mutex) after the icon has gone.
  shared_state::request_stop();
  ui::panel_images().stop();
  KillTimer(message_window.get(), kTrayRetryTimerId);
  message_window.reset();  // its WM_DESTROY removes the tray icon
  return {};
}

}  // namespace velmot::app
