// Which file the player plays: its title usually shows only the file name, so the player's
// open handles are listed, each one duplicated into this process, and the disk file whose
// final path has that name is the answer. Every handle opened here is closed before return.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmot::media {

// The full path (without a verbatim prefix) of the one open media file whose name the title
// shows, or nothing: no media name in the title, no access to the process, no such handle, or
// two different files of that name.
std::optional<std::string> resolve_playing_file(HWND window, std::string_view title);

// Unicode lower case (full mapping of U+0130 included), as file names are compared.
std::string unicode_lower(std::string_view text);

}  // namespace velmot::media
