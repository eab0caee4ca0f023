#include "shared_state/thread_name.h"

#include <windows.h>

#include "os/utf16_win32.h"

namespace velmot::shared_state {

void set_current_thread_name(const char* name) {
  // Looked up at run time: Windows before 10 version 1607 has no SetThreadDescription.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description) set_description(GetCurrentThread(), os::widen(name).c_str());
}

}  // namespace velmot::shared_state
