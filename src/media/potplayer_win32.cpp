/*
 * Makes the Win32 calls on the player window and binds them into the PlayerCalls that poll_player
 * runs on. Window handles cross into portable code as PlayerWindow values and are turned back
 * inside each callback.
 */
#include "media/potplayer_win32.h"

#include "os/text.h"
#include "os/utf16_win32.h"

namespace velmot::media {

namespace {

constexpr int kTitleUnits = 1024;

}  // namespace

HWND find_potplayer_window() {
  for (const char* window_class : kPlayerWindowClasses) {
    // The null title matches a window of this class whatever its title.
    if (HWND window = FindWindowW(os::widen(window_class).c_str(), nullptr)) return window;
  }
  return nullptr;
}

std::optional<std::string> read_window_title(HWND window) {
  wchar_t units[kTitleUnits] = {};
  const int length = GetWindowTextW(window, units, kTitleUnits);
  // GetWindowTextW returns 0 both for an empty title and for a failure, so the two cannot be told
  // apart here.
  if (length <= 0) return std::nullopt;
  const std::string text = os::narrow(std::wstring_view(units, static_cast<std::size_t>(length)));
  std::string trimmed(os::trim_white_space(text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::uint64_t> send_player_command(HWND window, PlayerCommand command, std::int64_t value) {
  DWORD_PTR result = 0;
  // The return value tells only whether the exchange worked; the player's answer is in `result`,
  // so an answer of 0 stays distinct from no answer.
  if (!SendMessageTimeoutW(window, kPlayerMessage, static_cast<WPARAM>(command), static_cast<LPARAM>(value),
                           SMTO_ABORTIFHUNG, kPlayerTimeoutMs, &result)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(result);
}

std::uint32_t window_process_id(HWND window) {
  // Preset to 0 so that a failed lookup yields the value callers test for.
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  return process_id;
}

PlayerCalls potplayer_calls() {
  PlayerCalls calls;
  calls.find_window = []() -> std::optional<PlayerWindow> {
    HWND window = find_potplayer_window();
    // A null handle has to become nothing here, because poll_player would take a PlayerWindow of 0
    // as a found window.
    if (!window) return std::nullopt;
    return player_window(window);
  };
  calls.read_title = [](PlayerWindow window) { return read_window_title(window_handle(window)); };
  calls.ask = [](PlayerWindow window, PlayerCommand command) {
    return send_player_command(window_handle(window), command, 0);
  };
  calls.process_id = [](PlayerWindow window) { return window_process_id(window_handle(window)); };
  return calls;
}

std::optional<PlayerSample> sample_potplayer() {
  PlayerPoll poll = poll_player(potplayer_calls());
  // A title that changed during the poll counts as no sample.
  if (poll.outcome != PollOutcome::detected) return std::nullopt;
  return std::move(poll.sample);
}

}  // namespace velmot::media
