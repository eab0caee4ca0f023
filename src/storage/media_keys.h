// The keys of the media map: "show:" for TV episodes, "audio:" for audiobooks and "file:" for
// anything else, always built from lower-cased parts, and the normalisation that brings a
// stored map to this scheme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/app_data.h"

namespace velmot::storage {

// "show:{series}:s{season:02}e{episode:02}" with the series title ASCII-lower-cased.
std::string episode_key(std::string_view series_title, std::uint16_t season, std::uint16_t episode);
// "audio:{group}:{name}", both parts ASCII-lower-cased; the group may be empty.
std::string audio_key(std::string_view group, std::string_view name);
// "file:{title}" for a live item, the display title ASCII-lower-cased.
std::string file_key(std::string_view display_title);
// "file:" and the 64 lower-case hexadecimal digits of the SHA-256 digest of `old_key`: the
// form under which such items are stored.
std::string hashed_file_key(std::string_view old_key);
// "file:" followed by exactly 64 hexadecimal digits, in either case.
bool is_hashed_file_key(std::string_view key);

// Each of the file, cover and poster paths that `into` lacks is taken from `from`, an older
// record of the same item: a copy from another computer carries none of them, and a look-up
// that found nothing once does not mean the file or picture went away.
void keep_local_paths(MediaProgress& into, const MediaProgress& from);

// Rebuilds every entry's key and cleans its titles; entries that meet under one key merge, the
// one recorded later winning and each path it lacks taken from the other.
void normalize_media_map(MediaMap& media);

}  // namespace velmot::storage
