// Steering PotPlayer on the user's behalf: pausing it (the tray command and the alarm) and
// resuming a file at a stored position (the panel). Declared here without Windows types so
// that portable callers can name them; defined in player_control_win32.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "os/result.h"

namespace velmot::media {

// Sends "pause" to the PotPlayer window if there is one; reports nothing.
void pause_potplayer();

// Opens `path` at `position_ms`: a file the player already has open is only moved there and
// played; any other file is handed to the running player's executable with the seek argument;
// without a player, Windows opens it with its associated program. The error text is one of
// "Media file no longer exists: {}", "Could not start PotPlayer: {}" and
// "Windows could not open the media file (ShellExecute {})".
Status resume_in_potplayer(const std::string& path, std::uint64_t position_ms);

}  // namespace velmot::media
