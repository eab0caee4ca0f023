// The tray menu as data: its items in order, what each command does, and which items carry the
// check mark: those of the lead time, the tone level and the snooze pair in effect. The Win32
// side builds the popup menu from this and dispatches on it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "storage/alarm_settings.h"
#include "storage/app_data.h"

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

// The alarm settings in effect, as the alarm uses them.
struct MenuMarks {
  std::uint32_t lead_minutes = 0;  // as stored
  std::uint8_t tone_level = 0;     // tone_level_in_range
  storage::SnoozePair snooze;      // effective_snooze_pair
  bool operator==(const MenuMarks&) const = default;
};
// The marks of a new installation's settings, but for its snooze pair kFallbackSnoozePair.
inline constexpr MenuMarks kFallbackMarks{5, 70, kFallbackSnoozePair};
MenuMarks menu_marks(const storage::AppData& data);
// Whether `entry` carries the check mark: a lead time, tone level or snooze pair in effect.
bool is_checked(const TrayMenuEntry& entry, const MenuMarks& marks);

}  // namespace velmot::app
