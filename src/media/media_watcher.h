// The media watcher, the body of the thread "quorlin-potplayer-watch": every two seconds it
// runs the cloud check, samples the player, works out what plays, publishes it for the panel
// and records the position of episodes and audiobooks. The loop is portable; what it asks of
// the player and of the system comes through WatchServices, so tests drive it with fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "media/audio_tags.h"
#include "media/potplayer.h"
#include "media/watch_policy.h"
#include "os/result.h"
#include "shared_state/signals.h"
#include "storage/cloud_state.h"

namespace velmot::media {

inline constexpr std::chrono::milliseconds kWatchInterval{2000};
inline constexpr std::string_view kPlayerNotDetected = "PotPlayer not detected";

struct WatchServices {
  PlayerCalls player;
  // The file the player has open, found from the handles of the window that gave the sample.
  std::function<std::optional<std::string>(PlayerWindow window, std::string_view title)> resolve_playing_file;
  std::function<std::optional<std::string>(std::string_view title)> file_path_from_title;
  std::function<std::optional<std::string>(const std::string& video_path)> find_poster;
  std::function<Result<AudioTags>(const std::string& audio_path)> read_audio_tags;
  std::function<std::optional<std::string>(const std::string& audio_path, const Tag& tag)> extract_cover;
  std::function<std::uint64_t()> monotonic_ms;
  std::function<std::uint64_t()> now_ms;
  std::function<void()> repaint;  // asks the panel to paint again
  std::function<void(std::chrono::milliseconds)> sleep;
  // Reads the cloud folder's files, with the state lock released.
  storage::CloudFileRead read_cloud_file = storage::read_cloud_file;
};

// The portable services (title paths, posters, tags, covers, clocks, sleep); the player's
// calls, handle search and the repaint are left empty.
WatchServices portable_watch_services();
// The portable services with the player's own calls and handle search (Windows only).
WatchServices player_watch_services();

// One pass of the loop.
void watch_pass(shared_state::SharedStateLock& state, WatcherMemory& memory, const WatchServices& services);

// Passes two seconds apart until stop_requested is set; returns at once if it already is.
void media_watcher(shared_state::SharedStateHandle state, const WatchServices& services);

}  // namespace velmot::media
