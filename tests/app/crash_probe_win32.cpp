// crash_probe.exe MODE DATA_FOLDER: links the crash handler for DATA_FOLDER and crashes on a
// thread of its own in one of the three ways the handler covers: "unhandled" (an access
// violation), "terminate" (std::terminate) or "fatal-check" (abort). Before that it writes the
// crashing thread's id to DATA_FOLDER\crashing-thread.txt. Only the tests build it.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "app/crash_handler_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/utf16_win32.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring mode = argv[1];
  const std::string data_folder = velmot::os::narrow(argv[2]);
  velmot::app::install_crash_handler(data_folder);
  if (!velmot::os::create_directories(data_folder)) return 2;
  std::thread crashing([&] {
    const std::string id = std::to_string(GetCurrentThreadId());
    if (!velmot::os::write_file(velmot::os::path_join(data_folder, "crashing-thread.txt"), id, true)) std::_Exit(2);
    if (mode == L"unhandled") *static_cast<volatile int*>(nullptr) = 1;
    if (mode == L"terminate") std::terminate();
    if (mode == L"fatal-check") std::abort();
    std::_Exit(2);
  });
  crashing.join();
  return 2;
}
