// What the stand-in player knows and answers: the open media, its length, a position that
// advances while playing, the play state code, and the replies to the player's WM_USER
// commands. Time is a parameter (milliseconds of a monotonic clock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmot::fake_player {

inline constexpr std::uint64_t kDefaultDurationMs = 1'500'000;  // 25 minutes

class PlayerModel {
 public:
  // A new file at `position_ms`, playing; the title becomes "{name} - PotPlayer".
  void open(const std::string& path, std::uint64_t position_ms, std::uint64_t now_ms);
  void set_state(std::int32_t code, std::uint64_t now_ms);
  void set_position(std::uint64_t position_ms, std::uint64_t now_ms);
  void set_duration(std::uint64_t duration_ms) { duration_ms_ = duration_ms; }
  void set_title(std::string title) { title_ = std::move(title); }

  const std::string& title() const { return title_; }
  const std::optional<std::string>& path() const { return path_; }
  std::uint64_t duration_ms() const { return duration_ms_; }
  std::int32_t state_code() const { return state_code_; }
  std::uint64_t position_ms(std::uint64_t now_ms) const;

  // The reply to WM_USER with `command` and `value`, and the line the command log records.
  struct Reply {
    std::uint64_t result = 0;
    std::string log_line;
  };
  Reply command(std::uint32_t command, std::int64_t value, std::uint64_t now_ms);

 private:
  std::optional<std::string> path_;
  std::string title_ = "PotPlayer";
  std::uint64_t duration_ms_ = 0;
  std::int32_t state_code_ = 0;
  std::uint64_t base_position_ms_ = 0;
  std::uint64_t base_time_ms_ = 0;
};

// What the window shows: the title, then the state and "position / length".
std::string status_text(const PlayerModel& model, std::uint64_t now_ms);

// "/seek=HH:MM:SS.mmm" (also without the milliseconds) to milliseconds, or nothing.
std::optional<std::uint64_t> parse_seek(std::string_view argument);

}  // namespace velmot::fake_player
