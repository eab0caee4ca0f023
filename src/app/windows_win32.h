// The user-interface thread's windows: the message window's procedure, the panel toggle, the
// tray menu and the dialogs' windows. Everything here runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <atomic>

namespace velmot::app {

inline constexpr UINT_PTR kTrayRetryTimerId = 1;
inline constexpr UINT kTrayRetryPeriodMs = 4000;

inline HWND load_window(const std::atomic<void*>& cell) { return static_cast<HWND>(cell.load(std::memory_order_acquire)); }
inline void store_window(std::atomic<void*>& cell, HWND window) { cell.store(window, std::memory_order_release); }

LRESULT CALLBACK message_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Shows or hides the library panel, creating it on first use with `owner` as its owner.
void toggle_panel(HWND owner);
// Builds the tray menu with the current check mark, tracks it at the cursor and posts the
// chosen command to `window` once the menu has gone.
void open_tray_menu(HWND window);
// Runs one menu command; unknown ids do nothing.
void run_tray_command(HWND window, WORD id);

void open_reminder_dialog(HWND owner);
void open_settings_dialog(HWND owner);

// Plays the alarm tone for five seconds on its own thread.
void play_test_alarm();

}  // namespace velmot::app
