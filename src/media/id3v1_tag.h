// ID3v1 (and 1.1): the fixed 128-byte record at the end of a file, Latin-1 text.
#pragma once

#include <optional>
#include <string_view>

#include "media/audio_tags.h"

namespace velmot::media {

inline constexpr std::size_t kId3v1Size = 128;

bool is_id3v1(std::string_view record);
// Empty fields give no item.
std::optional<Tag> parse_id3v1(std::string_view record);

}  // namespace velmot::media
