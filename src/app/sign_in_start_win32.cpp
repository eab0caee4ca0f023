#include "app/sign_in_start_win32.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

#include "app/sign_in_start.h"
#include "os/error_win32.h"
#include "os/utf16_win32.h"

namespace velmot::app {

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
const std::wstring kValueName = os::widen(kSignInValueName);

// A long path can exceed MAX_PATH; 32767 UTF-16 units is the longest Windows has.
std::optional<std::wstring> running_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::nullopt;
    if (n < path.size()) return path.substr(0, n);
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

// The value's bytes as stored (a string value expanded, with its terminating NUL), or nothing
// when it is absent or of another type.
std::optional<std::string> read_value(const wchar_t* key, DWORD types) {
  std::string bytes;
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(bytes.size());
    const LSTATUS got = RegGetValueW(HKEY_CURRENT_USER, key, kValueName.c_str(), types, nullptr,
                                     bytes.empty() ? nullptr : bytes.data(), &size);
    if (got == ERROR_SUCCESS && !bytes.empty()) {
      bytes.resize(size);
      return bytes;
    }
    if (got != ERROR_SUCCESS && got != ERROR_MORE_DATA) return std::nullopt;
    bytes.resize(size == 0 ? 2 : size);  // the value can grow between the calls
  }
  return std::nullopt;
}

std::optional<std::string> read_run_command() {
  // A REG_EXPAND_SZ value comes back expanded under RRF_RT_REG_SZ; asking for RRF_RT_REG_EXPAND_SZ
  // itself would fail without RRF_NOEXPAND.
  std::optional<std::string> bytes = read_value(kRunKey, RRF_RT_REG_SZ);
  if (!bytes) return std::nullopt;
  std::wstring text(bytes->size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), bytes->data(), text.size() * sizeof(wchar_t));
  text.resize(std::wcslen(text.c_str()));
  return os::narrow(text);
}

std::optional<std::string> read_approval() { return read_value(kApprovedKey, RRF_RT_REG_BINARY); }

Status set_value(const wchar_t* key, DWORD type, const void* data, std::size_t size) {
  const LSTATUS set = RegSetKeyValueW(HKEY_CURRENT_USER, key, kValueName.c_str(), type, data, static_cast<DWORD>(size));
  if (set != ERROR_SUCCESS) return os::win32_error(static_cast<DWORD>(set));
  return {};
}

Status delete_value(const wchar_t* key) {
  const LSTATUS deleted = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, kValueName.c_str());
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return os::win32_error(static_cast<DWORD>(deleted));
  return {};
}

}  // namespace

bool sign_in_start_enabled() {
  const std::optional<std::wstring> exe = running_executable();
  return exe && sign_in_start_checked(read_run_command(), read_approval(), os::narrow(*exe));
}

Status toggle_sign_in_start() {
  const std::optional<std::wstring> exe = running_executable();
  if (!exe) return os::last_win32_error();
  const std::optional<std::string> approval = read_approval();
  if (sign_in_start_checked(read_run_command(), approval, os::narrow(*exe))) {
    if (Status removed = delete_value(kRunKey); !removed) return removed;
    // Without its Run value the switch means nothing; Task Manager would list it no more.
    return delete_value(kApprovedKey);
  }
  const std::wstring command = os::widen(sign_in_run_command(os::narrow(*exe)));
  if (Status written = set_value(kRunKey, REG_SZ, command.c_str(), (command.size() + 1) * sizeof(wchar_t)); !written)
    return written;
  if (approval && startup_approval_turned_off(*approval)) {
    const std::string on = startup_approval_on();
    return set_value(kApprovedKey, REG_BINARY, on.data(), on.size());
  }
  return {};
}

}  // namespace velmot::app
