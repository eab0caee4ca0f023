/*
 * Polls the player through the callbacks in PlayerCalls and holds the text rules for its titles,
 * paths, seek argument and error messages. poll_player passes the raw state word through
 * play_state_code and then decode_play_state, and fills the sample only after its checks have
 * passed. No function here keeps state between calls.
 */
#include "media/potplayer.h"

#include <cstdio>
#include <limits>

#include "os/os.h"
#include "os/path.h"
#include "os/text.h"

namespace velmot::media {

std::int32_t play_state_code(std::uint64_t result_word) {
  // Dropping the upper half makes 0xFFFFFFFF read as -1, which decode_play_state takes as Stopped,
  // whether or not the word was sign-extended to 64 bits.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(result_word & 0xFFFFFFFFu));
}

PlayState decode_play_state(std::int32_t code) {
  switch (code) {
    case -1:
    case 0: return PlayState::Stopped;
    case 1: return PlayState::Paused;
    case 2: return PlayState::Playing;
    default: return PlayState::Unknown;
  }
}

std::string_view play_state_text(PlayState state) {
  switch (state) {
    case PlayState::Stopped: return "Stopped";
    case PlayState::Paused: return "Paused";
    case PlayState::Playing: return "Playing";
    case PlayState::Unknown: break;
  }
  return "Unknown";
}

PlayerPoll poll_player(const PlayerCalls& calls) {
  // Starts as not_detected with an empty sample, which is what the early returns hand back.
  PlayerPoll poll;
  const std::optional<PlayerWindow> window = calls.find_window();
  if (!window) return poll;
  std::optional<std::string> title = calls.read_title(*window);
  if (!title) return poll;
  const std::optional<std::uint64_t> duration = calls.ask(*window, PlayerCommand::GetDuration);
  if (!duration) return poll;
  const std::optional<std::uint64_t> position = calls.ask(*window, PlayerCommand::GetPosition);
  if (!position) return poll;
  const std::optional<std::uint64_t> state = calls.ask(*window, PlayerCommand::GetPlayState);
  if (!state || *duration == 0) return poll;
  // A file switch between the first read and the exchanges would put one file's position
  // under the other's title.
  if (calls.read_title(*window) != title) {
    // A failed second read ends here too, since an empty optional differs from the first title.
    poll.outcome = PollOutcome::title_changed;
    return poll;
  }
  poll.outcome = PollOutcome::detected;
  PlayerSample& sample = poll.sample;
  sample.title = std::move(*title);
  sample.duration_ms = *duration;
  sample.position_ms = *position;
  sample.state_code = play_state_code(*state);
  sample.state = decode_play_state(sample.state_code);
  sample.process_id = calls.process_id(*window);
  sample.window = *window;
  return poll;
}

std::int64_t position_value(std::uint64_t position_ms) {
  // Without the limit, a position above this would turn negative in the cast.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(position_ms > kMax ? kMax : position_ms);
}

std::string seek_argument(std::uint64_t position_ms) {
  // 3,723,004 ms gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms:
  // "/seek=01:02:03.004". Hours are not wrapped at 24, and even the largest 64-bit input fits the
  // buffer.
  char text[64];
  std::snprintf(
      text, sizeof text, "/seek=%02llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(position_ms / 3'600'000),
      static_cast<unsigned long long>(position_ms / 60'000 % 60),
      static_cast<unsigned long long>(position_ms / 1000 % 60), static_cast<unsigned long long>(position_ms % 1000));
  return text;
}

std::string strip_verbatim_prefix(std::string_view path) {
  // Must be tested before the shorter prefix, which also matches such paths and would leave
  // "UNC\server\share" instead of "\\server\share".
  if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(path.substr(8));
  if (path.starts_with("\\\\?\\")) return std::string(path.substr(4));
  return std::string(path);
}

std::string title_without_player_suffix(std::string_view title) {
  for (std::string_view marker : {std::string_view(" - PotPlayer"), std::string_view(" - Daum PotPlayer")}) {
    if (title.ends_with(marker)) {
      // At most one marker is removed, so a file name that itself ends in one keeps it.
      title.remove_suffix(marker.size());
      break;
    }
  }
  return std::string(os::trim_white_space(title));
}

std::optional<std::string> file_path_from_title(std::string_view title) {
  std::string path = title_without_player_suffix(title);
  // The absolute-path test comes first, so a bare file name is not looked up in the current
  // directory.
  if (!os::is_absolute_windows_path(path) || !os::is_regular_file(path)) return std::nullopt;
  return path;
}

bool same_path_text(std::string_view a, std::string_view b) {
  // Letters outside ASCII must match exactly, case included.
  return a.size() == b.size() && os::ascii_lower(a) == os::ascii_lower(b);
}

std::string missing_media_message(std::string_view path) { return "Media file no longer exists: " + std::string(path); }

std::string player_start_failure_message(std::string_view system_error) {
  return "Could not start PotPlayer: " + std::string(system_error);
}

std::string shell_open_failure_message(std::int64_t code) {
  return "Windows could not open the media file (ShellExecute " + std::to_string(code) + ")";
}

}  // namespace velmot::media
