// Talking to the PotPlayer window: finding it, reading its title, and the WM_USER commands,
// each one SendMessageTimeoutW with SMTO_ABORTIFHUNG and 150 ms, so a hung player costs a
// caller at most that long per message. No state is kept; any thread may call these.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "media/potplayer.h"

namespace velmot::media {

// The first "PotPlayer64" window, else the first "PotPlayer" window.
HWND find_potplayer_window();
// The title (at most 1023 UTF-16 units), trimmed; nothing when it is empty.
std::optional<std::string> read_window_title(HWND window);
// The result word, or nothing when the exchange failed or timed out.
std::optional<std::uint64_t> send_player_command(HWND window, PlayerCommand command, std::int64_t value);
// The process that owns the window, 0 when there is none.
std::uint32_t window_process_id(HWND window);

inline HWND window_handle(PlayerWindow window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
inline PlayerWindow player_window(HWND window) { return static_cast<PlayerWindow>(reinterpret_cast<std::uintptr_t>(window)); }

// poll_player's calls on the real player window.
PlayerCalls potplayer_calls();
// One poll_player; nothing unless it detected a sample.
std::optional<PlayerSample> sample_potplayer();

}  // namespace velmot::media
