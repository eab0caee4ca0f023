/*
 * Keeps a playback position without a timer: a base position is stored with the clock time it was
 * taken at, and the current one is worked out on demand. Changes of state or position move that
 * base, so calls have to pass times from one clock. Commands arrive as raw numbers and become a
 * reply value with a tab-separated log line; the free functions format the model as text and parse
 * a start position.
 */
#include "player_model.h"

#include <cstdio>

#include "media/potplayer.h"
#include "os/path.h"

namespace velmot::fake_player {

using media::PlayerCommand;

void PlayerModel::open(const std::string& path, std::uint64_t position_ms, std::uint64_t now_ms) {
  path_ = path;
  title_ = std::string(os::path_file_name(path).value_or(path)) + " - PotPlayer";
  // A length that is already set survives the open, so set_duration works before it as well as
  // after.
  if (duration_ms_ == 0) duration_ms_ = kDefaultDurationMs;
  state_code_ = 2;
  set_position(position_ms, now_ms);
}

std::uint64_t PlayerModel::position_ms(std::uint64_t now_ms) const {
  std::uint64_t position = base_position_ms_;
  // Time counts only under code 2. From base 10000 taken at 5000, a call at 8000 gives 13000; a
  // clock at or before the base adds nothing, as the unsigned difference would wrap.
  if (state_code_ == 2 && now_ms > base_time_ms_) position += now_ms - base_time_ms_;
  return position < duration_ms_ ? position : duration_ms_;
}

void PlayerModel::set_state(std::int32_t code, std::uint64_t now_ms) {
  // The position must be read while the old code and base still stand, or time played so far would
  // be lost on a pause.
  base_position_ms_ = position_ms(now_ms);
  base_time_ms_ = now_ms;
  state_code_ = code;
}

void PlayerModel::set_position(std::uint64_t position_ms, std::uint64_t now_ms) {
  base_position_ms_ = position_ms;
  base_time_ms_ = now_ms;
}

PlayerModel::Reply PlayerModel::command(std::uint32_t command, std::int64_t value, std::uint64_t now_ms) {
  switch (static_cast<PlayerCommand>(command)) {
    case PlayerCommand::GetDuration: return {duration_ms_, "GetDuration"};
    case PlayerCommand::GetPosition: return {position_ms(now_ms), "GetPosition"};
    case PlayerCommand::GetPlayState:
      // Going through 32 bits stops sign extension: code -1 is answered as 4294967295.
      return {static_cast<std::uint64_t>(static_cast<std::uint32_t>(state_code_)), "GetPlayState"};
    case PlayerCommand::SetPosition:
      // A negative value seeks to the start; one past the end is stored as given and capped when
      // read.
      set_position(value < 0 ? 0 : static_cast<std::uint64_t>(value), now_ms);
      return {0, "SetPosition\t" + std::to_string(value)};
    case PlayerCommand::SetPlayState:
      // Other values leave the state alone but still get a log line.
      if (value == media::kPauseValue || value == media::kPlayValue)
        set_state(static_cast<std::int32_t>(value), now_ms);
      return {0, "SetPlayState\t" + std::to_string(value)};
  }
  char number[16];
  std::snprintf(number, sizeof number, "0x%04x", static_cast<unsigned>(command));
  return {0, "Command\t" + std::string(number) + "\t" + std::to_string(value)};
}

namespace {
std::string clock_text(std::uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(ms / 3'600'000),
                static_cast<unsigned long long>(ms / 60'000 % 60), static_cast<unsigned long long>(ms / 1000 % 60));
  return text;
}
}  // namespace

std::string status_text(const PlayerModel& model, std::uint64_t now_ms) {
  const std::string state(media::play_state_text(media::decode_play_state(model.state_code())));
  return model.title() + "\n\n" + state + "  " + clock_text(model.position_ms(now_ms)) + " / " +
         clock_text(model.duration_ms());
}

std::optional<std::uint64_t> parse_seek(std::string_view argument) {
  constexpr std::string_view kPrefix = "/seek=";
  if (!argument.starts_with(kPrefix)) return std::nullopt;
  const std::string text(argument.substr(kPrefix.size()));
  unsigned long long hours = 0, minutes = 0, seconds = 0, millis = 0;
  int consumed = 0;
  // %n stores how many characters were read and is not counted in the result, so three means all
  // fields matched.
  if (std::sscanf(text.c_str(), "%llu:%llu:%llu%n", &hours, &minutes, &seconds, &consumed) != 3) return std::nullopt;
  if (static_cast<std::size_t>(consumed) < text.size() && std::sscanf(text.c_str() + consumed, ".%llu", &millis) != 1) {
    return std::nullopt;
  }
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

}  // namespace velmot::fake_player
