// Win32 error codes as Error values. Only *_win32.cpp files include this.
#pragma once

#include <windows.h>

#include "os/os.h"
#include "os/result.h"

namespace velmot::os {

inline Errc errc_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return Errc::not_found;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Errc::in_use;
    default: return Errc::failed;
  }
}

inline Error win32_error(DWORD code) { return make_error(system_error_text(code), errc_of(code)); }

inline Error last_win32_error() { return win32_error(::GetLastError()); }

}  // namespace velmot::os
