/*
 * Checks the tray menu as plain data, without opening a window: the table of entries, the lookup
 * from a command id to its entry, and the rules that decide which entries carry a check mark. The
 * marks are followed from the settings stored in an AppData, through the snooze pair that is
 * really in effect, to the ids that end up checked. The tests keep no state between them, so their
 * order does not matter.
 */
#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "storage/app_data.h"

namespace velmot::app {
namespace {

TEST(TrayMenu, ItemsInOrderWithTheirIds) {
  // One string holds the id, the text and the position of the entries, so a single comparison
  // catches a renumbered, reworded or moved item. An entry without a text is a separator and
  // becomes a line of two dashes.
  std::string layout;
  for (const TrayMenuEntry& e : tray_menu_entries()) {
    layout += e.text ? std::to_string(e.id) + " " + e.text : std::string("--");
    layout += "\n";
  }
  EXPECT_EQ(layout,
            "1001 Open Velmot\n1002 Pause PotPlayer\n--\n"
            "1005 Add local reminder in 15 minutes\n1006 Add local reminder in 30 minutes\n"
            "1007 Add local reminder in 1 hour\n1008 Add a custom local reminder...\n--\n"
            "1015 Alarm lead time: 5 minutes\n1016 Alarm lead time: 10 minutes\n"
            "1017 Alarm lead time: 15 minutes\n1018 Alarm lead time: 30 minutes\n--\n"
            "1019 Alarm tone level: 25%\n1020 Alarm tone level: 50%\n1021 Alarm tone level: 75%\n"
            "1022 Alarm tone level: 100%\n1028 Test alarm sound (5 seconds)\n--\n"
            "1023 Snooze options: 5 / 10 minutes\n1024 Snooze options: 10 / 20 minutes\n"
            "1025 Snooze options: 15 / 30 minutes\n1026 Snooze options: 30 / 60 minutes\n"
            "1027 Snooze options: 60 / 120 minutes\n--\n1029 Start Velmot when I sign in\n1003 Settings\n"
            "1030 Open data folder\n1004 Exit\n");
}

TEST(TrayMenu, EveryCommandIdFindsItsOwnEntryAndOthersFindNothing) {
  std::set<std::uint16_t> ids;
  for (const TrayMenuEntry& e : tray_menu_entries()) {
    if (e.action == TrayAction::separator) continue;
    EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    // Addresses are compared: the lookup must hand back the entry inside the table, not another
    // one with equal values.
    EXPECT_EQ(find_tray_command(e.id), &e);
  }
  // Several of these sit at the edges of the ids in use: 1000 comes before the first item, 1009
  // and 1014 bound the gap between 1008 and 1015, and 1031 follows the last item.
  for (std::uint16_t unknown : {0, 1000, 1009, 1014, 1031, 2101, 65535}) {
    EXPECT_EQ(find_tray_command(unknown), nullptr) << unknown;
  }
}

TEST(TrayMenu, CommandValues) {
  struct Case {
    std::uint16_t id;
    TrayAction action;
    std::uint32_t value, value2;
  };
  const Case cases[] = {
      {1007, TrayAction::quick_reminder, 60, 0}, {1018, TrayAction::set_lead_minutes, 30, 0},
      {1019, TrayAction::set_tone_level, 25, 0}, {1027, TrayAction::set_snooze, 60, 120},
      {1028, TrayAction::test_sound, 0, 0},      {1004, TrayAction::exit, 0, 0},
      {1029, TrayAction::toggle_sign_in_start, 0, 0}, {1030, TrayAction::open_data_folder, 0, 0},
  };
  for (const Case& c : cases) {
    const TrayMenuEntry* e = find_tray_command(c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->action, c.action) << c.id;
    EXPECT_EQ(e->value, c.value) << c.id;
    EXPECT_EQ(e->value2, c.value2) << c.id;
  }
}

struct SnoozeCase {
  const char* name;
  std::uint32_t stored_short, stored_long;
  storage::SnoozePair effective;
  std::optional<std::uint16_t> checked;
};

// The short time is brought into 1 to 60 and the long one limited to 120 before the two are
// compared; a long time not above the short one then becomes short plus one. So 0 / 0 gives 1 / 2,
// while 60 / 500 gives 60 / 120, which has an item of its own.
const SnoozeCase kSnoozeCases[] = {
    {"Default", 5, 10, {5, 10}, 1023},
    {"FiveFifteenMatchesNothing", 5, 15, {5, 15}, std::nullopt},
    {"ZeroZeroIsOneTwo", 0, 0, {1, 2}, std::nullopt},
    {"NinetyTwoHundredIsSixtyOneTwenty", 90, 200, {60, 120}, 1027},
    {"LongNotAboveShortBecomesShortPlusOne", 30, 30, {30, 31}, std::nullopt},
    {"LongBelowShort", 10, 5, {10, 11}, std::nullopt},
    {"LongLimitedBeforeTheComparison", 60, 500, {60, 120}, 1027},
    {"ExactPairThirtySixty", 30, 60, {30, 60}, 1026},
};

class EffectiveSnooze : public testing::TestWithParam<SnoozeCase> {};

TEST_P(EffectiveSnooze, PairAndCheckMark) {
  const SnoozeCase& c = GetParam();
  storage::AppData data;
  data.alarm_snooze_short_minutes = c.stored_short;
  data.alarm_snooze_long_minutes = c.stored_long;
  const storage::SnoozePair pair = storage::effective_snooze_pair(data);
  EXPECT_EQ(pair.short_minutes, c.effective.short_minutes);
  EXPECT_EQ(pair.long_minutes, c.effective.long_minutes);
  // The mark follows the pair in effect, not the stored one: 90 / 200 marks 1027 although no item
  // offers those numbers.
  EXPECT_EQ(checked_snooze_command(pair), c.checked);
}

INSTANTIATE_TEST_SUITE_P(TrayMenu, EffectiveSnooze, testing::ValuesIn(kSnoozeCases),
                         [](const testing::TestParamInfo<SnoozeCase>& i) { return std::string(i.param.name); });

TEST(TrayMenu, FallbackPairChecksFiveTen) { EXPECT_EQ(checked_snooze_command(kFallbackSnoozePair), 1023); }

// One item of each group at most carries the mark: the one of the setting in effect.
TEST(TrayMenu, CheckMarksFollowTheLeadTimeToneLevelAndSnoozePairInEffect) {
  struct Case {
    std::uint32_t lead;
    std::uint8_t tone;
    std::uint32_t snooze_short, snooze_long;
    std::vector<std::uint16_t> checked;
  };
  const Case cases[] = {
      {5, 70, 5, 10, {1015, 1023}},          // a new installation: 70 % has no item
      {30, 100, 60, 120, {1018, 1022, 1027}},
      {10, 255, 10, 20, {1016, 1022, 1024}},  // a level above 100 plays at 100
      {7, 0, 5, 15, {}},                      // 0 plays at 1 %; no item for 7 minutes or 5 / 15
      {15, 25, 15, 30, {1017, 1019, 1025}},
  };
  for (const Case& c : cases) {
    storage::AppData data;
    data.alarm_lead_minutes = c.lead;
    data.alarm_volume_percent = c.tone;
    data.alarm_snooze_short_minutes = c.snooze_short;
    data.alarm_snooze_long_minutes = c.snooze_long;
    std::vector<std::uint16_t> checked;
    for (const TrayMenuEntry& e : tray_menu_entries()) {
      if (is_checked(e, menu_marks(data))) checked.push_back(e.id);
    }
    EXPECT_EQ(checked, c.checked) << c.lead << " " << int{c.tone};
  }
  std::vector<std::uint16_t> fallback;
  for (const TrayMenuEntry& e : tray_menu_entries()) {
    if (is_checked(e, kFallbackMarks)) fallback.push_back(e.id);
  }
  // The fallback marks point at a lead time of 5 minutes and the 5 / 10 snooze pair, and at no
  // tone level.
  EXPECT_EQ(fallback, (std::vector<std::uint16_t>{1015, 1023}));
}

}  // namespace
}  // namespace velmot::app
