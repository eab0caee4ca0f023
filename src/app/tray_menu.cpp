/*
 * Keeps the whole tray menu in one constant table and answers questions about it. The same entries
 * serve to build the popup and to find the chosen command by its id, so a changed item changes in
 * both places. For the check marks, menu_marks reduces the stored settings to the values in
 * effect, and is_checked compares one entry with them.
 */
#include "app/tray_menu.h"

#include <algorithm>
#include <array>

#include "storage/app_data.h"

namespace velmot::app {

namespace {

constexpr TrayMenuEntry kSeparator{nullptr, 0, TrayAction::separator};

// Ids must be unique, since a lookup takes the first match; they do not follow the menu order. The
// array size must change with the list: too small does not compile, and too large adds zeroed
// entries, which show as extra separators at the end.
constexpr std::array<TrayMenuEntry, 29> kEntries{{
    {"Open Velmot", 1001, TrayAction::toggle_panel},
    {"Pause PotPlayer", 1002, TrayAction::pause_player},
    kSeparator,
    {"Add local reminder in 15 minutes", 1005, TrayAction::quick_reminder, 15},
    {"Add local reminder in 30 minutes", 1006, TrayAction::quick_reminder, 30},
    {"Add local reminder in 1 hour", 1007, TrayAction::quick_reminder, 60},
    {"Add a custom local reminder...", 1008, TrayAction::open_reminder_dialog},
    kSeparator,
    {"Alarm lead time: 5 minutes", 1015, TrayAction::set_lead_minutes, 5},
    {"Alarm lead time: 10 minutes", 1016, TrayAction::set_lead_minutes, 10},
    {"Alarm lead time: 15 minutes", 1017, TrayAction::set_lead_minutes, 15},
    {"Alarm lead time: 30 minutes", 1018, TrayAction::set_lead_minutes, 30},
    kSeparator,
    {"Alarm tone level: 25%", 1019, TrayAction::set_tone_level, 25},
    {"Alarm tone level: 50%", 1020, TrayAction::set_tone_level, 50},
    {"Alarm tone level: 75%", 1021, TrayAction::set_tone_level, 75},
    {"Alarm tone level: 100%", 1022, TrayAction::set_tone_level, 100},
    {"Test alarm sound (5 seconds)", 1028, TrayAction::test_sound},
    kSeparator,
    {"Snooze options: 5 / 10 minutes", 1023, TrayAction::set_snooze, 5, 10},
    {"Snooze options: 10 / 20 minutes", 1024, TrayAction::set_snooze, 10, 20},
    {"Snooze options: 15 / 30 minutes", 1025, TrayAction::set_snooze, 15, 30},
    {"Snooze options: 30 / 60 minutes", 1026, TrayAction::set_snooze, 30, 60},
    {"Snooze options: 60 / 120 minutes", 1027, TrayAction::set_snooze, 60, 120},
    kSeparator,
    {"Start Velmot when I sign in", 1029, TrayAction::toggle_sign_in_start},
    {"Settings", 1003, TrayAction::open_settings},
    {"Open data folder", 1030, TrayAction::open_data_folder},
    {"Exit", 1004, TrayAction::exit},
}};

}  // namespace

// The span, like the pointers from find_tray_command, refers to static data and stays valid for
// the whole run.
std::span<const TrayMenuEntry> tray_menu_entries() { return kEntries; }

const TrayMenuEntry* find_tray_command(std::uint16_t id) {
  // Separators share id 0, so without this test a menu closed without a choice, which yields 0,
  // would find the first separator.
  if (id == 0) return nullptr;
  const auto it = std::find_if(kEntries.begin(), kEntries.end(), [id](const TrayMenuEntry& e) { return e.id == id; });
  return it == kEntries.end() ? nullptr : &*it;
}

// Both halves must match: 10 / 20 gives 1024, while 10 / 25 gives nothing.
std::optional<std::uint16_t> checked_snooze_command(storage::SnoozePair pair) {
  for (const TrayMenuEntry& e : kEntries) {
    if (e.action == TrayAction::set_snooze && storage::SnoozePair{e.value, e.value2} == pair) return e.id;
  }
  return std::nullopt;
}

MenuMarks menu_marks(const storage::AppData& data) {
  return {data.alarm_lead_minutes, storage::tone_level_in_range(data.alarm_volume_percent),
          storage::effective_snooze_pair(data)};
}

// A value that no item offers leaves its group unmarked: at tone level 70, none of the four level
// items is checked.
bool is_checked(const TrayMenuEntry& entry, const MenuMarks& marks) {
  switch (entry.action) {
    case TrayAction::set_lead_minutes: return entry.value == marks.lead_minutes;
    case TrayAction::set_tone_level: return entry.value == marks.tone_level;
    // An empty result equals no id, so an unlisted pair marks nothing; 15 / 30 yields 1025 and
    // marks that entry alone.
    case TrayAction::set_snooze: return checked_snooze_command(marks.snooze) == entry.id;
    // Includes the sign-in item, whose state is not part of MenuMarks; open_tray_menu adds that
    // mark itself.
    default: return false;
  }
}

}  // namespace velmot::app
