// The PotPlayer protocol as the program speaks it: the window-message commands and their
// numbers, the play states, the seek argument of its command line, and the pure text rules the
// Win32 side applies to window titles and paths. Everything here is portable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmot::media {

// Window classes tried in this order.
inline constexpr const char* kPlayerWindowClasses[] = {"PotPlayer64", "PotPlayer"};

// Every exchange is one WM_USER (0x0400) message with the command as wParam.
inline constexpr unsigned kPlayerMessage = 0x0400;
inline constexpr unsigned kPlayerTimeoutMs = 150;

enum class PlayerCommand : std::uint32_t {
  GetDuration = 0x5002,
  GetPosition = 0x5004,
  SetPosition = 0x5005,
  GetPlayState = 0x5006,
  SetPlayState = 0x5007,
};

// The values of SetPlayState.
inline constexpr std::int64_t kPauseValue = 1;
inline constexpr std::int64_t kPlayValue = 2;

enum class PlayState { Stopped, Paused, Playing, Unknown };

// The state code is the low 32 bits of the result word read as a signed number.
std::int32_t play_state_code(std::uint64_t result_word);
// -1 and 0 Stopped, 1 Paused, 2 Playing, anything else Unknown.
PlayState decode_play_state(std::int32_t code);
// "Stopped", "Paused", "Playing", "Unknown": the texts the panel's media status shows.
std::string_view play_state_text(PlayState state);

// The player window as portable code holds it: the bits of the Win32 handle, never used here.
enum class PlayerWindow : std::uintptr_t {};

// One poll of the player.
struct PlayerSample {
  std::string title;
  std::uint64_t duration_ms = 0;
  std::uint64_t position_ms = 0;
  PlayState state = PlayState::Unknown;
  std::int32_t state_code = 0;
  std::uint32_t process_id = 0;
  PlayerWindow window{};  // the window that answered, for what the pass asks of it later
  bool operator==(const PlayerSample&) const = default;
};

// What a poll asks of the player; on Windows each answer is one call on its window.
struct PlayerCalls {
  std::function<std::optional<PlayerWindow>()> find_window;
  std::function<std::optional<std::string>(PlayerWindow)> read_title;
  // The result word of the command sent with value 0, or nothing when the exchange failed.
  std::function<std::optional<std::uint64_t>(PlayerWindow, PlayerCommand)> ask;
  std::function<std::uint32_t(PlayerWindow)> process_id;
};

enum class PollOutcome {
  not_detected,   // no window, no title, a failed exchange or a duration of 0
  title_changed,  // the title read after the exchanges differs: they may describe two files
  detected,
};
struct PlayerPoll {
  PollOutcome outcome = PollOutcome::not_detected;
  PlayerSample sample;  // filled when detected
};
// The window and its title, then duration, position and state in this order, stopping at the
// first failure, then the title once more.
PlayerPoll poll_player(const PlayerCalls& calls);

// SetPosition's value: the position, limited to the largest signed 64-bit value.
std::int64_t position_value(std::uint64_t position_ms);

// "/seek=HH:MM:SS.mmm"; the hours take more than two digits when needed.
std::string seek_argument(std::uint64_t position_ms);

// A leading \\?\UNC\ becomes \\, a leading \\?\ is removed; other text is returned unchanged.
std::string strip_verbatim_prefix(std::string_view path);

// The title without a final " - PotPlayer" (else " - Daum PotPlayer"), trimmed. " | PotPlayer"
// stays: the player writes that form only around media names, never around paths.
std::string title_without_player_suffix(std::string_view title);

// The path that a title naming a full path names, when it is an existing regular file
// (links followed); nothing for the usual title that shows only the file name.
std::optional<std::string> file_path_from_title(std::string_view title);

// Equal length and equal bytes once ASCII letters are folded to lower case.
bool same_path_text(std::string_view a, std::string_view b);

// The three messages resume_in_potplayer returns to the user.
std::string missing_media_message(std::string_view path);
std::string player_start_failure_message(std::string_view system_error);
std::string shell_open_failure_message(std::int64_t code);

}  // namespace velmot::media
