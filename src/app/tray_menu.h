// The tray menu as data: its items in order, what each command does, and which snooze item
// carries the check mark. The Win32 side builds the popup menu from this and dispatches on it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "storage/alarm_settings.h"

namespace velmot::app {

enum class TrayAction {
  separator,
  toggle_panel,
  pause_player,
  quick_reminder,  // value: minutes
  open_reminder_dialog,
  set_lead_minutes,  // value: minutes
  set_tone_level,    // value: percent
  test_sound,
  set_snooze,  // value: short minutes, value2: long minutes
  toggle_sign_in_start,
  open_settings,
  open_data_folder,
  exit,
};

struct TrayMenuEntry {
  const char* text;  // null for a separator
  std::uint16_t id;  // the low word of WM_COMMAND's wParam; 0 for a separator
  TrayAction action;
  std::uint32_t value = 0;
  std::uint32_t value2 = 0;
};

// The 29 entries, separators included, in menu order.
std::span<const TrayMenuEntry> tray_menu_entries();
// The entry of a command id, or null for an unknown id (and for 0).
const TrayMenuEntry* find_tray_command(std::uint16_t id);

// What the menu shows when the state cannot be read (unset or poisoned).
inline constexpr storage::SnoozePair kFallbackSnoozePair{5, 10};
// The snooze item whose pair equals `pair`, or none when no item matches.
std::optional<std::uint16_t> checked_snooze_command(storage::SnoozePair pair);

}  // namespace velmot::app
