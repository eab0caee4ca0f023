// Brings up the desktop of a new Wine session, checks that a window can be made there, says
// "ready" on standard output, and then stays until the session ends.
//
// Under Wine the first window of a session starts the desktop (explorer.exe /desktop) and waits
// ten seconds for it; a desktop slower than that, as on a busy machine, leaves the session with a
// stand-in desktop on which no window can ever be made. Started here first and waited for without
// that limit (scripts/wine-exec gives this program the tests' deadline), the desktop is up before
// any window asks for it. It stays up while one of the session's programs uses it, and Wine closes
// it after the last one ends; staying, this program keeps the program under test from starting the
// desktop anew with the ten seconds' limit.
#include <windows.h>

#include <cstdio>

#include "os/unique_win32.h"

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "session-probe: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main() {
  wchar_t desktop_command[] = L"C:\\windows\\system32\\explorer.exe /desktop";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, desktop_command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &started)) {
    return fail("could not start the desktop (explorer.exe)");
  }
  const velmot::os::UniqueHandle desktop_process(started.hProcess);
  const velmot::os::UniqueHandle desktop_thread(started.hThread);
  if (WaitForInputIdle(desktop_process.get(), INFINITE) != 0) return fail("the desktop (explorer.exe) ended");

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"VelmotSessionProbe";
  if (!RegisterClassExW(&window_class)) return fail("could not register the window class");
  // A top-level window that is never shown, the kind velmot.exe makes first.
  velmot::os::UniqueHwnd window(CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr,
                                                nullptr, instance, nullptr));
  if (!window) return fail("could not create a window");
  window.reset();

  std::puts("ready");
  std::fflush(stdout);
  // Messages are taken, so that nothing sent to this thread waits on it.
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
