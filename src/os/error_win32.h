// Win32 error codes as Error values. Only *_win32.cpp files include this.
#pragma once

#include <windows.h>

#include "os/os.h"
#include "os/result.h"

namespace velmot::os {

inline Error win32_error(DWORD code) {
  const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  return make_error(system_error_text(code), missing ? Errc::not_found : Errc::failed);
}

inline Error last_win32_error() { return win32_error(::GetLastError()); }

}  // namespace velmot::os
