// Stand-ins until the storage library lands; replaced by storage/app_data.h and its title rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/text.h"

namespace velmot::storage {

struct EpisodeInfoSerde {
  std::string series_title;
  std::uint16_t season = 0;
  std::uint16_t episode = 0;
  bool operator==(const EpisodeInfoSerde&) const = default;
};

// A title that looks like a path is cut to its last component, and other titles keep their
// slashes. `"C:\Books\Dune\01.mp3" - PotPlayer` loses the marker, then the quotes, passes the
// drive test and gives `01.mp3`; `AC/DC Live` stays whole.
inline std::string display_title(std::string_view text) {
  std::string t(os::trim_white_space(text));
  for (std::string_view marker : {" - PotPlayer", " - Daum PotPlayer", " | PotPlayer"}) {
    const std::size_t at = t.rfind(marker);
    if (at != std::string::npos) t.resize(at);
  }
  // From here on `v` only narrows a view into `t`, so `t` must not change until the copy is
  // returned.
  std::string_view v = os::trim_white_space(t);
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  const bool drive = v.size() >= 3 && ((v[0] | 0x20) >= 'a' && (v[0] | 0x20) <= 'z') && v[1] == ':' && sep(v[2]);
  const bool looks_like_path = drive || (v.size() >= 2 && sep(v[0]) && sep(v[1]) && v[0] == v[1]) ||
                               (!v.empty() && v[0] == '/');
  if (looks_like_path) {
    // Without this, `D:\Books\` would give an empty name instead of `Books`.
    if (!v.empty() && sep(v.back())) v.remove_suffix(1);
    const std::size_t cut = v.find_last_of("\\/");
    if (cut != std::string_view::npos) v.remove_prefix(cut + 1);
  }
  return std::string(v);
}

}  // namespace velmot::storage
