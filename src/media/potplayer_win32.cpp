#include "media/potplayer_win32.h"

#include "os/text.h"
#include "os/utf16_win32.h"

namespace velmot::media {

namespace {

constexpr int kTitleUnits = 1024;

}  // namespace

HWND find_potplayer_window() {
  for (const char* window_class : kPlayerWindowClasses) {
    if (HWND window = FindWindowW(os::widen(window_class).c_str(), nullptr)) return window;
  }
  return nullptr;
}

std::optional<std::string> read_window_title(HWND window) {
  wchar_t units[kTitleUnits] = {};
  const int length = GetWindowTextW(window, units, kTitleUnits);
  if (length <= 0) return std::nullopt;
  const std::string text = os::narrow(std::wstring_view(units, static_cast<std::size_t>(length)));
  std::string trimmed(os::trim_white_space(text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::uint64_t> send_player_command(HWND window, PlayerCommand command, std::int64_t value) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, kPlayerMessage, static_cast<WPARAM>(command), static_cast<LPARAM>(value),
                           SMTO_ABORTIFHUNG, kPlayerTimeoutMs, &result)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(result);
}

std::uint32_t window_process_id(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  return process_id;
}

std::optional<PlayerSample> sample_potplayer() {
  HWND window = find_potplayer_window();
  if (!window) return std::nullopt;
  std::optional<std::string> title = read_window_title(window);
  if (!title) return std::nullopt;
  const std::optional<std::uint64_t> duration = send_player_command(window, PlayerCommand::GetDuration, 0);
  if (!duration) return std::nullopt;
  const std::optional<std::uint64_t> position = send_player_command(window, PlayerCommand::GetPosition, 0);
  if (!position) return std::nullopt;
  const std::optional<std::uint64_t> state = send_player_command(window, PlayerCommand::GetPlayState, 0);
  if (!state || *duration == 0) return std::nullopt;
  PlayerSample sample;
  sample.title = std::move(*title);
  sample.duration_ms = *duration;
  sample.position_ms = *position;
  sample.state_code = play_state_code(*state);
  sample.state = decode_play_state(sample.state_code);
  sample.process_id = window_process_id(window);
  return sample;
}

}  // namespace velmot::media
