/*
 * Finds a poster image for a video by trying fixed file names in its folder and then in the folder
 * above.
 */
#include "media/cover_art.h"

#include <array>

#include "os/os.h"
#include "os/path.h"
#include "os/text.h"

namespace velmot::media {

namespace {

// The order is the priority within one folder.
constexpr std::array<std::string_view, 6> kPosterNames = {"poster.jpg", "folder.jpg", "cover.jpg",
                                                          "poster.png", "folder.png", "cover.png"};

}  // namespace

std::optional<std::string> find_poster(std::string_view video_path) {
  std::optional<std::string_view> folders[2];
  folders[0] = os::path_parent(video_path);
  if (folders[0]) folders[1] = os::path_parent(*folders[0]);
  // The nearer folder wins over the better name: cover.png beside the video is taken before
  // poster.jpg one level up.
  for (const std::optional<std::string_view>& folder : folders) {
    if (!folder) continue;
    for (std::string_view name : kPosterNames) {
      const std::string candidate = os::path_join(*folder, name);
      if (os::is_regular_file(candidate)) return os::sanitize_utf8(candidate);
    }
  }
  return std::nullopt;
}

}  // namespace velmot::media
