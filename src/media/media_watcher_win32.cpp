/*
 * Completes the portable services with the PotPlayer calls and a file search that turns the
 * sampled window value into the handle it needs.
 */
#include "media/media_watcher.h"

#include "media/playing_file_win32.h"
#include "media/potplayer_win32.h"

namespace velmot::media {

WatchServices player_watch_services() {
  WatchServices services = portable_watch_services();
  services.player = potplayer_calls();
  services.resolve_playing_file = [](PlayerWindow window, std::string_view title) {
    return media::resolve_playing_file(window_handle(window), title);
  };
  return services;
}

}  // namespace velmot::media
