/*
 * Carries out a pause or a resume by window messages, a new player process or the Windows shell. A
 * resume checks that the file exists, works out which file the player window has open and compares
 * the two as resolved paths. On a match two messages do the job; otherwise the window's process
 * supplies the executable to start, and the shell is the last resort. Nothing is remembered
 * between calls, so the window is looked up anew each time.
 */
#include "media/player_control.h"

#include <windows.h>
#include <shellapi.h>

#include "media/command_line.h"
#include "media/playing_file.h"
#include "media/playing_file_win32.h"
#include "media/potplayer.h"
#include "media/potplayer_win32.h"
#include "os/error_win32.h"
#include "os/os.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"

namespace velmot::media {

namespace {

constexpr DWORD kImageNameUnits = 2048;

// The path Windows resolves `path` to, without a verbatim prefix; the path as given (also
// without one) when it cannot be opened.
std::string comparable_path(const std::string& path) {
  // Access 0 is enough to ask for the path, and sharing read, write and delete lets the open
  // succeed while the player holds the file.
  const os::UniqueHandle file = os::own_file_handle(
      CreateFileW(os::win32_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file) {
    wchar_t units[kFinalPathUnits];
    const DWORD length = GetFinalPathNameByHandleW(file.get(), units, static_cast<DWORD>(kFinalPathUnits), 0);
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed, so a value of 2048 or more means `units` holds no path.
    if (length >= 1 && length < kFinalPathUnits) {
      return strip_verbatim_prefix(os::narrow(std::wstring_view(units, length)));
    }
  }
  return strip_verbatim_prefix(path);
}

std::optional<std::string> open_file_of(HWND window) {
  const std::string title = read_window_title(window).value_or("");
  if (std::optional<std::string> resolved = resolve_playing_file(window, title)) return resolved;
  // Reached when the handle search finds nothing or is ambiguous; it helps only if the title
  // itself is a full path.
  return file_path_from_title(title);
}

std::optional<std::wstring> player_executable(HWND window) {
  const DWORD process_id = window_process_id(window);
  if (process_id == 0) return std::nullopt;
  const os::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return std::nullopt;
  wchar_t units[kImageNameUnits];
  DWORD length = kImageNameUnits;
  // `length` goes in as the buffer's capacity and comes back as the number of units written,
  // without the terminator.
  if (!QueryFullProcessImageNameW(process.get(), 0, units, &length) || length == 0) return std::nullopt;
  return std::wstring(units, length);
}

Status start_player(const std::wstring& executable, const std::string& path, const std::string& seek) {
  // CreateProcessW may write into the command line, so it needs a buffer of its own. The
  // executable comes first because a program expects its own name as argument zero.
  std::wstring command = os::widen(command_line({os::narrow(executable), path, seek}));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(executable.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &started)) {
    return make_error(player_start_failure_message(os::system_error_text(GetLastError())));
  }
  // Owned only so that they get closed; closing them does not end the player.
  const os::UniqueHandle process(started.hProcess);
  const os::UniqueHandle thread(started.hThread);
  return {};
}

Status shell_open(const std::string& path, const std::string& seek) {
  const auto code = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", os::widen(path).c_str(), os::widen(seek).c_str(), nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32; a lower one is an error code, such as 2 for
  // a file not found.
  if (code > 32) return {};
  return make_error(shell_open_failure_message(code));
}

}  // namespace

void pause_potplayer() {
  if (HWND window = find_potplayer_window())
    (void)send_player_command(window, PlayerCommand::SetPlayState, kPauseValue);
}

Status resume_in_potplayer(const std::string& path, std::uint64_t position_ms) {
  const Result<os::FileInfo> info = os::file_info(path);
  // A failed query gives the same message as a missing file.
  if (!info || !info->exists) return make_error(missing_media_message(path));
  const std::string seek = seek_argument(position_ms);
  if (HWND window = find_potplayer_window()) {
    const std::optional<std::string> open = open_file_of(window);
    // Both sides are resolved first, so a link and its target compare equal.
    if (open && same_path_text(comparable_path(*open), comparable_path(path))) {
      (void)send_player_command(window, PlayerCommand::SetPosition, position_value(position_ms));
      (void)send_player_command(window, PlayerCommand::SetPlayState, kPlayValue);
      return {};
    }
    if (const std::optional<std::wstring> executable = player_executable(window)) {
      return start_player(*executable, path, seek);
    }
  }
  return shell_open(path, seek);
}

}  // namespace velmot::media
