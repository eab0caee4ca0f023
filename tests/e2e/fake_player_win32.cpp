/*
 * Launches fake-potplayer.exe for a test, finds its window and exchanges commands with it. The
 * constructor fixes the log path, starts the process and polls for a window; window_ stays null
 * unless that window also answers a message. Commands go out as WM_COPYDATA messages, and what the
 * player received is read back from its log file. Destruction asks the player to quit and ends the
 * process if that fails.
 */
#include "e2e/fake_player_win32.h"

#include <algorithm>
#include <cstdio>

#include "e2e/e2e_support_win32.h"
#include "fake_player_control.h"
#include "media/command_line.h"
#include "os/os.h"
#include "os/utf16_win32.h"

namespace velmot::e2e {

namespace {

struct OwnWindow {
  DWORD pid;
  std::wstring window_class;
  HWND found = nullptr;
};

// Matches both process id and class, since other programs may own windows of the same class.
// Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK visit(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<OwnWindow*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (pid == search->pid && search->window_class == name) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND window_of(DWORD pid, const std::string& window_class) {
  OwnWindow search{pid, os::widen(window_class)};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

std::string fake_player_executable() { return windows_path(FAKE_POTPLAYER_EXE); }

FakePlayer::FakePlayer(const std::optional<std::string>& media_path, const std::vector<std::string>& options) {
  log_path_ = dir_.file("commands.log");
  // The executable comes first because CreateProcessW gets no application name and takes the
  // program from the command line.
  std::vector<std::string> arguments{fake_player_executable(), "/new", "/log=" + log_path_};
  if (media_path) arguments.push_back(*media_path);
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::string window_class = "PotPlayer64";
  for (const std::string& option : options) {
    // Drops the seven characters of "/class=", so "/class=PotPlayer" yields "PotPlayer". With
    // several such options the last one wins.
    if (option.starts_with("/class=")) window_class = option.substr(7);
  }
  std::wstring command = os::widen(media::command_line(arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the mutable buffer. On failure process_
  // stays empty, so started() is false and the destructor has nothing to end.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return;
  process_.reset(info.hProcess);
  CloseHandle(info.hThread);
  id_ = info.dwProcessId;
  DWORD code = STILL_ACTIVE;
  // Also stops when the process has exited, so a player that dies early is reported without
  // waiting out the deadline.
  if (!wait_until([&] {
        window_ = window_of(id_, window_class);
        if (!window_) GetExitCodeProcess(process_.get(), &code);
        return window_ != nullptr || code != STILL_ACTIVE;
      }) ||
      !window_) {
    if (code == STILL_ACTIVE) {
      std::fprintf(stderr, "fake-potplayer.exe showed no %s window within %lld s\n", window_class.c_str(),
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDeadline).count()));
    } else {
      std::fprintf(stderr, "fake-potplayer.exe ended with exit code %lu\n", code);
    }
    window_ = nullptr;
    return;
  }
  // The window answers once its thread runs its message loop.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &result)) {
    std::fprintf(stderr, "fake-potplayer.exe's window does not answer\n");
    window_ = nullptr;
  }
}

FakePlayer::~FakePlayer() {
  if (!process_) return;
  DWORD_PTR result = 0;
  const std::string text = fake_player::join_control({"quit"});
  COPYDATASTRUCT data{fake_player::kControlMessageTag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  // A player that does not take the quit (hung, or never shown) is ended at once.
  if (!window_ || !SendMessageTimeoutW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                       kDeadlineMs, &result) ||
      WaitForSingleObject(process_.get(), kDeadlineMs) != WAIT_OBJECT_0) {
    kill();
  }
}

// True only if the window handled the message in time and its handler returned TRUE; a timeout and
// a refusal both give false.
bool FakePlayer::control(const std::vector<std::string>& words) {
  if (!window_) return false;
  const std::string text = fake_player::join_control(words);
  COPYDATASTRUCT data{fake_player::kControlMessageTag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                             kDeadlineMs, &result) != 0 &&
         result == TRUE;
}

// Waits for the process to end, up to the deadline, before returning. Clearing window_ makes later
// control() calls fail at once.
void FakePlayer::kill() {
  if (!process_) return;
  TerminateProcess(process_.get(), 9);
  WaitForSingleObject(process_.get(), kDeadlineMs);
  window_ = nullptr;
}

// An unreadable log gives an empty list. A log of "GetDuration\nGetPo" gives just "GetDuration",
// and the rest appears in a later call.
std::vector<std::string> FakePlayer::commands() const {
  std::vector<std::string> lines;
  Result<std::string> text = os::read_file(log_path_);
  if (!text) return lines;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // a line still being written
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

std::size_t FakePlayer::count(const std::string& line) const {
  const std::vector<std::string> lines = commands();
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Counts from the start of the log, rereading it at each poll. To wait for new lines, add the
// count taken beforehand to `times`.
bool FakePlayer::wait_for(const std::string& line, std::size_t times) const {
  return wait_until([&] { return count(line) >= times; });
}

bool player_window_exists() {
  return FindWindowW(L"PotPlayer64", nullptr) != nullptr || FindWindowW(L"PotPlayer", nullptr) != nullptr;
}

}  // namespace velmot::e2e
