// UTF-8 <-> wide text at the Win32 boundary. Only *_win32.cpp files include this.
#pragma once

#include <string>
#include <string_view>

#include "os/text.h"

namespace velmot::os {

inline std::wstring widen(std::string_view text) {
  const std::u16string u = utf8_to_utf16(text);
  return std::wstring(u.begin(), u.end());
}

inline std::string narrow(std::wstring_view text) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// A path for the wide file APIs: absolute paths get the \\?\ (or \\?\UNC\) prefix after
// normalisation, so paths past MAX_PATH work without the long-path setting.
std::wstring win32_path(std::string_view path);

}  // namespace velmot::os
