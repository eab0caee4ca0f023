/*
 * Runs the tray menu's commands against a real state file in a temporary folder. Each command gets
 * the shared state and the current time as arguments; the tests then compare what reached the
 * file, read back through stored(), with what is in memory and with the warning. Trouble comes in
 * three forms: a save that fails, a poisoned lock and no shared state at all.
 */
#include "app/tray_commands.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "shared_state/shared_state.h"
#include "storage/app_data_json.h"
#include "storage/state_store.h"
#include "test_support/poison_state.h"
#include "test_support/temp_dir.h"
#include "ui/local_reminder.h"

namespace velmot::app {
namespace {

// A fixed time lets the tests state ids, start times and settings times exactly.
constexpr std::uint64_t kNow = 1'700'000'000'000;

class TrayCommands : public testing::Test {
 protected:
  void SetUp() override {
    Result<storage::StateStore> store = storage::open_store_in(dir_.path());
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());
  }

  // Reads the file and not the memory, so it shows only what a save has written. It takes no lock
  // and can be called while a test holds one. The path is built from dir_, so after break_saves()
  // it still finds the file as last saved. If reading or decoding fails, the test is marked failed
  // and goes on with default data.
  storage::AppData stored() const {
    Result<std::string> bytes = os::read_file(dir_.file("state.json"));
    EXPECT_TRUE(bytes.ok());
    Result<storage::AppData> data = storage::decode_app_data(bytes ? *bytes : std::string());
    EXPECT_TRUE(data.ok());
    return data ? *data : storage::AppData{};
  }

  // Every later save fails: the state file's folder is a regular file.
  void break_saves() {
    ASSERT_TRUE(os::write_file(dir_.file("blocker"), "", false).ok());
    state_->lock()->store.state_path = dir_.file("blocker/state.json");
  }

  void poison() { test_support::poison(*state_); }

  test_support::TempDir dir_;
  shared_state::SharedStateHandle state_;
};

// The lead time differs from the tone level and the snooze times here: its successful save does
// not clear an earlier warning.
TEST_F(TrayCommands, LeadTimeIsSavedAndLeavesTheWarning) {
  state_->lock()->warning = "earlier trouble";
  set_alarm_lead_minutes(state_.get(), 30, kNow);
  EXPECT_EQ(stored().alarm_lead_minutes, 30u);
  EXPECT_EQ(stored().settings_updated_at_ms, kNow);
  EXPECT_EQ(state_->lock()->warning, "earlier trouble");
}

TEST_F(TrayCommands, ToneLevelAndSnoozeClearTheWarningAfterASuccessfulSave) {
  state_->lock()->warning = "earlier trouble";
  set_tone_level(state_.get(), 25, kNow);
  EXPECT_EQ(stored().alarm_volume_percent, 25);
  EXPECT_EQ(state_->lock()->warning, std::nullopt);

  // Set again because the tone change above has just cleared it; otherwise the snooze check would
  // prove nothing.
  state_->lock()->warning = "earlier trouble";
  set_snooze_minutes(state_.get(), 15, 30, kNow + 10);
  EXPECT_EQ(stored().alarm_snooze_short_minutes, 15u);
  EXPECT_EQ(stored().alarm_snooze_long_minutes, 30u);
  EXPECT_EQ(state_->lock()->warning, std::nullopt);
}

TEST_F(TrayCommands, SnoozeLongIsAlwaysAboveShort) {
  // A long snooze of 10 is not above the short one of 30, so it is stored as 30 + 1 = 31.
  set_snooze_minutes(state_.get(), 30, 10, kNow);
  EXPECT_EQ(stored().alarm_snooze_short_minutes, 30u);
  EXPECT_EQ(stored().alarm_snooze_long_minutes, 31u);
}

TEST_F(TrayCommands, AFailedSaveBecomesTheWarningAndTheChangeStaysInMemory) {
  break_saves();
  set_tone_level(state_.get(), 75, kNow);
  // The guard is held to the end of the test, which works because stored() reads only the file.
  auto shared = state_->lock();
  EXPECT_EQ(shared->store.data.alarm_volume_percent, 75);
  ASSERT_TRUE(shared->warning.has_value());
  EXPECT_FALSE(shared->warning->empty());
  EXPECT_EQ(stored().alarm_volume_percent, 70);  // the file still holds the old value
}

TEST_F(TrayCommands, TwoChangesInTheSameMillisecondStillRaiseTheSettingsTime) {
  set_alarm_lead_minutes(state_.get(), 10, kNow);
  // The settings time has to rise with every change, even if the clock does not. The second change
  // at kNow is stored as kNow + 1, and the one dated 5 seconds earlier as kNow + 2.
  set_alarm_lead_minutes(state_.get(), 15, kNow);
  EXPECT_EQ(stored().settings_updated_at_ms, kNow + 1);
  set_alarm_lead_minutes(state_.get(), 5, kNow - 5000);  // the clock went back
  EXPECT_EQ(stored().settings_updated_at_ms, kNow + 2);
}

TEST_F(TrayCommands, APoisonedLockChangesNothing) {
  poison();
  set_alarm_lead_minutes(state_.get(), 30, kNow);
  set_tone_level(state_.get(), 25, kNow);
  set_snooze_minutes(state_.get(), 60, 120, kNow);
  add_quick_reminder(state_.get(), 15, kNow);
  // The temporary guard is released at the end of this statement, so the calls further down do not
  // run with the lock held here. The values expected next are the ones the store was opened with.
  const storage::AppData& data = state_->lock()->store.data;
  EXPECT_EQ(data.alarm_lead_minutes, 5u);
  EXPECT_EQ(data.alarm_volume_percent, 70);
  EXPECT_EQ(data.alarm_snooze_short_minutes, 5u);
  EXPECT_TRUE(data.calendar_events.empty());
  EXPECT_EQ(current_menu_marks(state_.get()), kFallbackMarks);
  EXPECT_EQ(test_alarm_level(state_.get()), 100);
  EXPECT_EQ(state_folder(state_.get()), std::nullopt);
}

TEST_F(TrayCommands, WithoutSharedStateNothingHappens) {
  // A null state is accepted: the setters return without effect and the readers give the same
  // fallbacks as for a poisoned lock.
  set_alarm_lead_minutes(nullptr, 30, kNow);
  add_quick_reminder(nullptr, 15, kNow);
  EXPECT_EQ(current_menu_marks(nullptr), kFallbackMarks);
  EXPECT_EQ(test_alarm_level(nullptr), 100);
  EXPECT_EQ(state_folder(nullptr), std::nullopt);
}

TEST_F(TrayCommands, DataFolderIsTheFolderOfTheStateFile) {
  EXPECT_EQ(state_folder(state_.get()), dir_.path());
  state_->lock()->store.state_path = "state.json";  // no folder to name
  EXPECT_EQ(state_folder(state_.get()), std::nullopt);
}

TEST_F(TrayCommands, MenuReadsTheSettingsInEffectAndTheToneLevel) {
  {
    // The inner block releases the lock before the menu functions are called with the same state.
    auto shared = state_->lock();
    shared->store.data.alarm_snooze_short_minutes = 90;
    shared->store.data.alarm_snooze_long_minutes = 200;
    shared->store.data.alarm_volume_percent = 0;
    shared->store.data.alarm_lead_minutes = 15;
  }
  // The menu shows the values in effect, not the stored ones: the snooze pair 90 and 200 reads as
  // 60 and 120, and volume 0 as 1. The lead time of 15 passes through unchanged.
  EXPECT_EQ(current_menu_marks(state_.get()), (MenuMarks{15, 1, storage::SnoozePair{60, 120}}));
  EXPECT_EQ(test_alarm_level(state_.get()), 0);  // the tone itself counts 0 as 1
}

TEST_F(TrayCommands, QuickReminderStoresALocalEventAheadOfNow) {
  state_->lock()->warning = "earlier trouble";
  add_quick_reminder(state_.get(), 60, kNow);
  const storage::AppData data = stored();
  ASSERT_EQ(data.calendar_events.size(), 1u);
  const storage::CalendarEvent& e = data.calendar_events.begin()->second;
  EXPECT_EQ(e.id, data.calendar_events.begin()->first);
  // The id's last part cannot be known in advance, so it is cut from the id itself. The check
  // therefore fixes the prefix, the time and the process id, and leaves the ending open.
  EXPECT_EQ(e.id, "local-" + std::to_string(kNow) + "-" + std::to_string(os::process_id()) + "-" +
                      e.id.substr(e.id.rfind('-') + 1));
  EXPECT_EQ(e.title, "Local reminder in 60 minutes");
  EXPECT_EQ(e.start_ms, kNow + 3'600'000);
  // The event lasts 15 minutes, which is 900,000 ms.
  EXPECT_EQ(e.end_ms, kNow + 3'600'000 + 900'000);
  EXPECT_FALSE(e.all_day);
  EXPECT_EQ(e.alarm_at_ms, std::nullopt);
  EXPECT_EQ(e.source, storage::CalendarSource::local);
  EXPECT_EQ(e.provider_event_id, std::nullopt);
  EXPECT_EQ(e.updated_at_ms, kNow);
  EXPECT_FALSE(e.alarm_acknowledged);
  EXPECT_EQ(e.snooze_until_ms, std::nullopt);
  EXPECT_EQ(data.settings_updated_at_ms, 0u);  // a reminder is no settings change
  EXPECT_EQ(state_->lock()->warning, "earlier trouble");
}

TEST_F(TrayCommands, QuickReminderWithAFailedSaveKeepsTheEventForTheNextSave) {
  break_saves();
  add_quick_reminder(state_.get(), 15, kNow);
  // Only the save failed: the event is still in memory, and the warning reports the trouble.
  auto shared = state_->lock();
  EXPECT_EQ(shared->store.data.calendar_events.size(), 1u);
  EXPECT_TRUE(shared->warning.has_value());
}

TEST_F(TrayCommands, RemindersInTheSameMillisecondGetDifferentIdsAndTheEndSaturates) {
  // create_local_reminder works on the store directly, so the test holds the lock itself across
  // both calls.
  auto shared = state_->lock();
  ASSERT_TRUE(ui::create_local_reminder(shared->store, "a", kNow, kNow).ok());
  // Adding 15 minutes to this start would wrap round to 899,989, long before the start; the end
  // stays at the largest value instead.
  ASSERT_TRUE(ui::create_local_reminder(shared->store, "b", UINT64_MAX - 10, kNow).ok());
  // Events are keyed by id, so two entries prove the ids differ although time and process are the
  // same.
  ASSERT_EQ(shared->store.data.calendar_events.size(), 2u);
  for (const auto& [id, e] : shared->store.data.calendar_events) {
    if (e.title == "b") {
      EXPECT_EQ(e.end_ms, UINT64_MAX);
    }
  }
}

TEST_F(TrayCommands, ReminderTitlesFollowTheEventTitleRule) {
  struct Case {
    std::string given, stored;
  };
  const Case cases[] = {
      {"  Dentist \t", "Dentist"},
      {"Call\n\nMum", "Call Mum"},
      {" \t ", "Untitled event"},
      {std::string(200, 'a'), std::string(120, 'a')},
  };
  auto shared = state_->lock();
  for (const Case& c : cases) {
    // Emptied for each case so that begin() is the event just created and not one from an earlier
    // case.
    shared->store.data.calendar_events.clear();
    ASSERT_TRUE(ui::create_local_reminder(shared->store, c.given, kNow, kNow).ok());
    ASSERT_EQ(shared->store.data.calendar_events.size(), 1u);
    EXPECT_EQ(shared->store.data.calendar_events.begin()->second.title, c.stored) << c.given;
  }
}

}  // namespace
}  // namespace velmot::app
