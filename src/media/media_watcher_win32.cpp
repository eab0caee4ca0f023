#include "media/media_watcher.h"

#include "media/playing_file_win32.h"
#include "media/potplayer_win32.h"

namespace velmot::media {

WatchServices player_watch_services() {
  WatchServices services = portable_watch_services();
  services.sample = [] { return sample_potplayer(); };
  services.resolve_playing_file = [](std::string_view title) -> std::optional<std::string> {
    HWND window = find_potplayer_window();
    if (!window) return std::nullopt;
    return media::resolve_playing_file(window, title);
  };
  return services;
}

}  // namespace velmot::media
