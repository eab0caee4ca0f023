/*
 * Checks the way from the two text fields of a reminder to a stored calendar event.
 * parse_reminder_minutes reads the number, and add_reminder_from_fields trims, checks the range,
 * adds the event to the shared state and saves it. The outcome shows in three places: the returned
 * bool, the event map and the warning. The fixture gives each test a store of its own in a
 * temporary directory.
 */
#include "ui/reminder_input.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "shared_state/shared_state.h"
#include "storage/state_store.h"
#include "test_support/poison_state.h"
#include "test_support/temp_dir.h"

namespace velmot::ui {
namespace {

// The time is passed in rather than read from a clock, so start times can be compared exactly.
constexpr std::uint64_t kNow = 1'700'000'000'000;

TEST(ParseReminderMinutes, DigitsWithAnOptionalPlus) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> minutes;
  };
  // The limit here is that of 32 bits: 4294967295 passes and one more is refused. The shorter
  // range for reminders is applied by add_reminder_from_fields.
  const Case cases[] = {{"15", 15},         {"+15", 15},
                        {"007", 7},         {"4294967295", 4294967295u},
                        {"4294967296", {}}, {"99999999999999", {}},
                        {"", {}},           {"+", {}},
                        {"-5", {}},         {"1 5", {}},
                        {"++1", {}},        {"1.5", {}}};
  for (const Case& c : cases) EXPECT_EQ(parse_reminder_minutes(c.text), c.minutes) << c.text;
}

class ReminderInput : public testing::Test {
 protected:
  void SetUp() override {
    Result<storage::StateStore> store = storage::open_store_in(dir_.path());
    // A failed ASSERT in SetUp keeps the test body from running, so no test meets an empty state_.
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());
  }
  std::size_t stored_events() { return state_->lock()->store.data.calendar_events.size(); }

  // Declared before state_, so it is destroyed after it and the directory outlives the store.
  test_support::TempDir dir_;
  shared_state::SharedStateHandle state_;
};

TEST_F(ReminderInput, ATrimmedTitleIsStoredTheGivenMinutesAheadAndTheWarningCleared) {
  // The lock is a temporary and is given back at the semicolon, before the next call needs the
  // state.
  state_->lock()->warning = "earlier trouble";
  ASSERT_TRUE(add_reminder_from_fields(state_.get(), "  Dentist  ", " 15 ", kNow));
  auto shared = state_->lock();
  ASSERT_EQ(shared->store.data.calendar_events.size(), 1u);
  const storage::CalendarEvent& e = shared->store.data.calendar_events.begin()->second;
  EXPECT_EQ(e.title, "Dentist");
  EXPECT_EQ(e.start_ms, kNow + 15 * 60000);
  EXPECT_EQ(e.source, storage::CalendarSource::local);
  EXPECT_EQ(shared->warning, std::nullopt);
  EXPECT_TRUE(os::file_info(dir_.file("state.json"))->exists);
}

TEST_F(ReminderInput, InvalidFieldsStoreNothingAndSetTheInputWarning) {
  // The range is 1 to 10080 minutes, a week (7 * 24 * 60), so 0 and 10081 lie just outside. A
  // title of blanks is empty once trimmed.
  const std::pair<const char*, const char*> cases[] = {
      {"Reminder", "0"}, {"Reminder", "10081"}, {"Reminder", ""}, {" \t ", "30"}, {"Reminder", "-1"}};
  for (const auto& [title, minutes] : cases) {
    // Cleared before each case, so that a warning left by the one before cannot pass for its own.
    state_->lock()->warning.reset();
    EXPECT_FALSE(add_reminder_from_fields(state_.get(), title, minutes, kNow)) << minutes;
    EXPECT_EQ(state_->lock()->warning, std::string(kReminderInputWarning));
  }
  EXPECT_EQ(stored_events(), 0u);
  EXPECT_TRUE(add_reminder_from_fields(state_.get(), "Reminder", "10080", kNow));
  EXPECT_EQ(state_->lock()->store.data.calendar_events.begin()->second.start_ms, kNow + 10080 * 60000ull);
}

TEST_F(ReminderInput, AFailedSaveKeepsTheEventAndShowsTheSaveError) {
  ASSERT_TRUE(os::write_file(dir_.file("blocker"), "", false).ok());
  // "blocker" is a plain file, so no file can be created beneath it and the save fails.
  state_->lock()->store.state_path = dir_.file("blocker/state.json");
  // False here means not saved; the event itself is in memory.
  EXPECT_FALSE(add_reminder_from_fields(state_.get(), "Call", "5", kNow));
  EXPECT_FALSE(add_reminder_from_fields(state_.get(), "Call", "5", kNow));
  auto shared = state_->lock();
  EXPECT_EQ(shared->store.data.calendar_events.size(), 2u);  // each press adds one with its own id
  ASSERT_TRUE(shared->warning);
  EXPECT_NE(*shared->warning, kReminderInputWarning);
}

TEST_F(ReminderInput, WithoutAUsableStateNothingIsStoredOrWarned) {
  EXPECT_FALSE(add_reminder_from_fields(nullptr, "Call", "5", kNow));
  test_support::poison(*state_);
  EXPECT_FALSE(add_reminder_from_fields(state_.get(), "Call", "5", kNow));
  // The empty title would normally set the input warning, but an unusable state leaves the warning
  // alone.
  EXPECT_FALSE(add_reminder_from_fields(state_.get(), "", "5", kNow));
  auto shared = state_->lock();
  EXPECT_EQ(shared->store.data.calendar_events.size(), 0u);
  EXPECT_EQ(shared->warning, std::nullopt);
}

}  // namespace
}  // namespace velmot::ui
