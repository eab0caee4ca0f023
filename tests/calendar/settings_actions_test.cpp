/*
 * Drives save_settings, sync_now and links_for_new_dialog against a real state store in a
 * temporary directory, with the stored links, the clock, and the sync and repaint requests
 * replaced by the fixture's own members. A save checks the links, stores them, clears the events
 * of feeds whose link changed, and then asks for a sync; the tests stop it at different steps and
 * look at what has been done by then. After every fixture test, TearDown checks that no feed link
 * has leaked into the trace or the warning. The last test covers the trace line for the edit
 * fields by itself.
 */
#include "calendar/settings_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/feed/kept_feeds.h"
#include "calendar/feed_links_for_tests.h"
#include "os/os.h"
#include "test_support/poison_state.h"
#include "test_support/temp_dir.h"
#include "test_support/trace_capture.h"

namespace velmot::calendar {
namespace {

using feed::CredentialsState;
using feed::LoadedCredentials;
using storage::CalendarEvent;
using storage::CalendarSource;

// The store and the services get the same fixed time in milliseconds, so saved times and
// tombstones can be compared exactly.
constexpr std::uint64_t kNow = 1'700'000'000'000;
using test_links::kGoogleLink;
using test_links::kOutlookLink;

// The arguments of one successful save_credentials call; nullopt stands for a feed that is not
// connected.
struct SavedLinks {
  std::optional<std::string> outlook;
  std::optional<std::string> google;
  std::uint64_t now_ms = 0;
};

class SettingsActions : public testing::Test {
 protected:
  // Gives each source one event, with an id built from the enum's number. The tests rely on ical-0
  // being Outlook's and ical-1 Google's, so reordering CalendarSource would break them.
  void SetUp() override {
    Result<storage::StateStore> store =
        storage::open_store_in(dir_.path(), {[] { return kNow; }, [] { return storage::MonotonicMs{0}; }});
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());
    // Held to the end of SetUp, and released before the test body takes the lock for itself.
    auto shared = state_->lock();
    for (CalendarSource source : {CalendarSource::outlook, CalendarSource::google, CalendarSource::local}) {
      CalendarEvent e;
      e.id = std::string("ical-") + std::to_string(static_cast<int>(source));
      e.title = "Event";
      e.source = source;
      // Changed in memory without a save, so state.json does not hold these events yet.
      shared->store.data.calendar_events[e.id] = e;
      // As this computer's last import of the feed left them.
      if (source != CalendarSource::local) shared->store.feed_ids[source].insert(e.id);
    }
  }
  // Runs after every test of this fixture and of SettingsReject, so a new test gets the check for
  // leaked links without asking for it.
  void TearDown() override {
    for (const char* secret : test_links::kTokens) {
      EXPECT_FALSE(trace_.any_line_contains(secret)) << "a trace line holds a feed link";
      EXPECT_EQ(state_->lock()->warning.value_or("").find(secret), std::string::npos);
    }
  }

  // The lambdas read the fixture's members when they are called, so a test can change stored_ or
  // save_error_ after SetUp and before the call. They capture this and must not outlive the
  // fixture.
  SettingsServices services() {
    return {
        .load_credentials = [this] { return stored_; },
        .save_credentials = [this](const std::optional<std::string>& outlook, const std::optional<std::string>& google,
                                   std::uint64_t now) -> Status {
          // A failing save records nothing, so saves_ counts just the links that were really
          // stored.
          if (save_error_) return make_error(*save_error_);
          // stored_ is left alone here: a test that saves twice has to update it itself, or the
          // second save is compared with the old links.
          saves_.push_back({outlook, google, now});
          return {};
        },
        .now_ms = [] { return kNow; },
        .request_sync = [this] { ++syncs_; },
        .request_repaint = [this] { ++repaints_; },
    };
  }

  // The result is true once the links are stored, even if clearing events fails afterwards, and
  // false when a link is rejected or cannot be stored.
  bool save(std::string_view outlook, std::string_view google) {
    return save_settings(outlook, google, state_.get(), services());
  }
  // Takes the lock itself, so the tests call it while they hold no lock of their own.
  bool has_events_of(CalendarSource source) {
    auto shared = state_->lock();
    for (const auto& [id, e] : shared->store.data.calendar_events) {
      if (e.source == source) return true;
    }
    return false;
  }
  // Returns a copy, so the lock is held no longer than this expression.
  std::optional<std::string> warning() { return state_->lock()->warning; }
  std::string status() { return state_->lock()->calendar_status; }

  // Declared before state_ and therefore destroyed after it, so the directory is still there while
  // the state goes away.
  test_support::TempDir dir_;
  test_support::TraceCapture trace_;
  shared_state::SharedStateHandle state_;
  // Both feeds are connected at the start; a test that needs another situation overwrites this
  // before it calls save.
  LoadedCredentials stored_{CredentialsState::loaded, {kOutlookLink, kGoogleLink, 1}, ""};
  // When set, save_credentials fails with this text.
  std::optional<std::string> save_error_;
  std::vector<SavedLinks> saves_;
  int syncs_ = 0;
  int repaints_ = 0;
};

TEST_F(SettingsActions, ChangingOnlyTheGoogleLinkClearsOnlyGoogleEvents) {
  const std::string new_google = kGoogleLink + "?v=2";
  // The blanks and the tab around the link must be trimmed before it is stored.
  ASSERT_TRUE(save(kOutlookLink, "  " + new_google + "\t"));
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(saves_[0].outlook, kOutlookLink);
  EXPECT_EQ(saves_[0].google, new_google);
  EXPECT_EQ(saves_[0].now_ms, kNow);
  EXPECT_TRUE(has_events_of(CalendarSource::outlook));
  EXPECT_FALSE(has_events_of(CalendarSource::google));
  EXPECT_TRUE(has_events_of(CalendarSource::local));
  // The removed event leaves a tombstone under its id, so the removal is on record and not just an
  // absence.
  EXPECT_EQ(state_->lock()->store.data.calendar_event_tombstones.count("ical-1"), 1u);
  EXPECT_EQ(status(), "Calendar settings saved · syncing");
  EXPECT_EQ(syncs_, 1);
  // A lower bound, because the number of repaints during a successful save is not part of the
  // contract.
  EXPECT_GE(repaints_, 1);
}

TEST_F(SettingsActions, AChangedLinkDropsWhatTheWorkerKeptOfThatFeedOnly) {
  const std::string kept_path = dir_.file("calendar-feed-validators.json");
  // Both feeds get the same entry, so in the comparison below the key alone tells which one was
  // dropped.
  const feed::KeptFeed kept{{"\"v1\"", ""}, std::string(64, 'a'), kNow};
  ASSERT_TRUE(feed::save_kept_feeds(kept_path, {{CalendarSource::outlook, kept}, {CalendarSource::google, kept}}).ok());
  ASSERT_TRUE(save(kOutlookLink, kGoogleLink + "?v=2"));
  EXPECT_EQ(feed::load_kept_feeds(kept_path), (feed::KeptFeeds{{CalendarSource::outlook, kept}}));
  // Names the changed feed for the worker, which may hold its own copy of what the file had.
  EXPECT_EQ(state_->lock()->changed_feed_links, std::set<CalendarSource>{CalendarSource::google});
  // The faked save does not touch stored_. Without this line the second save would again see the
  // old Google link and report a change.
  stored_.credentials.google_ics_url = kGoogleLink + "?v=2";
  state_->lock()->changed_feed_links.clear();             // as the worker takes them
  ASSERT_TRUE(save(kOutlookLink, kGoogleLink + "?v=2"));  // the same links again: nothing more dropped
  EXPECT_TRUE(state_->lock()->changed_feed_links.empty());
  EXPECT_EQ(feed::load_kept_feeds(kept_path), (feed::KeptFeeds{{CalendarSource::outlook, kept}}));
}

TEST_F(SettingsActions, AChangedLinkClearsOnlyWhatThisComputersImportBrought) {
  {
    // The lock ends with this block, before save is called.
    auto shared = state_->lock();
    CalendarEvent theirs;  // another computer's link to the same source brought it
    theirs.id = "ical-their-outlook";
    theirs.title = "Theirs";
    theirs.source = CalendarSource::outlook;
    shared->store.data.calendar_events[theirs.id] = theirs;
    shared->store.feed_ids.erase(CalendarSource::google);  // nothing recorded yet: an update of the program
  }
  ASSERT_TRUE(save(kOutlookLink + "?v=2", kGoogleLink + "?v=2"));
  auto shared = state_->lock();
  EXPECT_EQ(shared->store.data.calendar_events.count("ical-0"), 0u);
  EXPECT_EQ(shared->store.data.calendar_events.count("ical-their-outlook"), 1u);
  // The Google link changed too, but with no recorded ids it is unknown which events this computer
  // imported, so the event stays.
  EXPECT_EQ(shared->store.data.calendar_events.count("ical-1"), 1u);
  EXPECT_EQ(shared->store.data.calendar_event_tombstones, (storage::TombstoneMap{{"ical-0", kNow}}));
  // Outlook's record is emptied but its key remains, as at() requires; its one id went with the
  // event.
  EXPECT_TRUE(shared->store.feed_ids.at(CalendarSource::outlook).empty());
}

TEST_F(SettingsActions, SavingTheSameLinksChangesNoEventsAndStillSyncs) {
  // The events from SetUp are not in the file yet, so any save of the state during the call would
  // change it.
  const std::string before = *os::read_file(dir_.file("state.json"));
  ASSERT_TRUE(save(kOutlookLink, kGoogleLink));
  // Unchanged links are still written once; it is the clearing of events that depends on a change.
  EXPECT_EQ(saves_.size(), 1u);
  EXPECT_TRUE(has_events_of(CalendarSource::outlook));
  EXPECT_TRUE(has_events_of(CalendarSource::google));
  EXPECT_EQ(*os::read_file(dir_.file("state.json")), before);  // nothing saved to the state
  EXPECT_EQ(syncs_, 1);
}

TEST_F(SettingsActions, EmptyOrBlankFieldsDisconnectAndClearWhatWasConnected) {
  // U+3000 is the ideographic space, so trimming has to know Unicode blanks and not just ASCII
  // ones; otherwise this field would be taken for a link.
  ASSERT_TRUE(save("", " \u3000 "));
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(saves_[0].outlook, std::nullopt);
  EXPECT_EQ(saves_[0].google, std::nullopt);
  EXPECT_FALSE(has_events_of(CalendarSource::outlook));
  EXPECT_FALSE(has_events_of(CalendarSource::google));
  EXPECT_TRUE(has_events_of(CalendarSource::local));
}

TEST_F(SettingsActions, EmptyFieldsWithoutAStoredFileChangeNothing) {
  // With no stored links, empty fields are no change, so the events stay even though SetUp
  // recorded ids for both feeds.
  stored_ = {};
  ASSERT_TRUE(save("", ""));
  EXPECT_TRUE(has_events_of(CalendarSource::outlook));
  EXPECT_TRUE(has_events_of(CalendarSource::google));
}

TEST_F(SettingsActions, UnreadableFileIsReplacedAndBothFeedsCountAsChanged) {
  // The old links cannot be compared, so even the same links count as new and both feeds are
  // cleared.
  stored_ = {CredentialsState::unreadable, {}, "The data is invalid. (os error 13)"};
  ASSERT_TRUE(save(kOutlookLink, kGoogleLink));
  EXPECT_FALSE(has_events_of(CalendarSource::outlook));
  EXPECT_FALSE(has_events_of(CalendarSource::google));
  EXPECT_TRUE(
      trace_.any_line_contains("settings: replacing unreadable DPAPI vault: The data is invalid. (os error 13)"));
}

// A pair of field texts that must be refused. The warning has the form "feed: reason", and the
// test takes it apart at the first colon and blank.
struct RejectCase {
  const char* name;
  std::string outlook;
  std::string google;
  std::string warning;
};

// In the first row both links are bad but the warning names Outlook alone: it is checked first and
// its failure ends the check. The second row needs a valid Outlook link to reach Google's, and in
// the third an empty Google field does not hide the Outlook error.
const RejectCase kRejects[] = {
    {"PlainWebOutlookGoogleNotChecked", "http://outlook.example.com/secret-outlook", "ftp://example.com",
     "Outlook: Calendar feed URL must start with https://."},
    {"GoogleWithAFragment", kOutlookLink, "https://calendar.example.com/secret-google#x",
     "Google Calendar: Calendar feed URLs must not contain a fragment."},
    {"BracketedHost", "https://[::1]/secret-outlook", "",
     "Outlook: Only standard HTTPS calendar feed URLs are supported."},
};

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class SettingsReject : public SettingsActions, public testing::WithParamInterface<RejectCase> {};

TEST_P(SettingsReject, NothingIsStoredAndTheWarningNamesTheFeed) {
  const RejectCase& c = GetParam();
  EXPECT_FALSE(save(c.outlook, c.google));
  EXPECT_TRUE(saves_.empty());
  EXPECT_EQ(warning(), c.warning);
  EXPECT_EQ(syncs_, 0);
  EXPECT_EQ(repaints_, 1);
  EXPECT_TRUE(has_events_of(CalendarSource::outlook));
  EXPECT_TRUE(has_events_of(CalendarSource::google));
  const std::vector<std::string> lines = trace_.lines();
  // Stops here unless there are two lines, since the rejection is read as the second one.
  ASSERT_EQ(lines.size(), 2u);
  const std::size_t colon = c.warning.find(": ");
  // The trace carries the same feed name and reason as the warning. For "Outlook: Only
  // standard..." the colon is at 7, so the name is the first 7 characters and the reason starts at
  // 9.
  EXPECT_EQ(lines[1], "settings: " + c.warning.substr(0, colon) + " feed URL rejected: " + c.warning.substr(colon + 2));
}

INSTANTIATE_TEST_SUITE_P(Calendar, SettingsReject, testing::ValuesIn(kRejects),
                         [](const testing::TestParamInfo<RejectCase>& i) { return std::string(i.param.name); });

TEST_F(SettingsActions, FailedSaveKeepsEverythingAndWarns) {
  save_error_ = "Access is denied. (os error 5)";
  // The empty Google field would clear its events, but the links are stored first; a failure there
  // must leave the events alone, because the old link is still in force.
  EXPECT_FALSE(save(kOutlookLink, ""));
  EXPECT_EQ(warning(), "Could not save protected calendar settings: Access is denied. (os error 5)");
  EXPECT_TRUE(has_events_of(CalendarSource::google));
  EXPECT_EQ(syncs_, 0);
}

TEST_F(SettingsActions, FailedClearingSaveBecomesTheWarningAndTheDialogStillCloses) {
  ASSERT_TRUE(os::write_file(dir_.file("blocker"), "", false).ok());
  // "blocker" is a plain file, so nothing can be written below it and saving the state fails,
  // while the faked save of the links succeeds.
  state_->lock()->store.state_path = dir_.file("blocker/state.json");
  EXPECT_TRUE(save(kOutlookLink, ""));
  EXPECT_TRUE(warning().has_value());
  EXPECT_FALSE(has_events_of(CalendarSource::google));  // cleared in memory
  EXPECT_EQ(syncs_, 1);
}

TEST_F(SettingsActions, PoisonedLockStillStoresTheLinksAndSyncs) {
  // With a poisoned lock the steps on the shared state are skipped, so the Google event stays
  // although its link is gone. Storing the links and asking for a sync do not depend on that
  // state.
  test_support::poison(*state_);
  EXPECT_TRUE(save(kOutlookLink, ""));
  EXPECT_EQ(saves_.size(), 1u);
  EXPECT_TRUE(has_events_of(CalendarSource::google));
  EXPECT_EQ(status(), "Calendar feeds not connected");
  EXPECT_EQ(syncs_, 1);
}

TEST_F(SettingsActions, WithoutSharedStateTheLinksAreStillStored) {
  // A null state is allowed: the work that needs just the services is still done.
  EXPECT_TRUE(save_settings(kOutlookLink, "", nullptr, services()));
  EXPECT_EQ(saves_.size(), 1u);
  EXPECT_EQ(syncs_, 1);
}

TEST_F(SettingsActions, SyncNowSavesNothing) {
  sync_now(state_.get(), services());
  EXPECT_TRUE(saves_.empty());
  EXPECT_EQ(syncs_, 1);
  EXPECT_EQ(status(), "Manual calendar sync requested");
  EXPECT_EQ(repaints_, 1);
}

TEST_F(SettingsActions, NewDialogShowsTheStoredLinks) {
  stored_ = {CredentialsState::loaded, {kOutlookLink, std::nullopt, 1}, ""};
  const DialogLinks links = links_for_new_dialog(state_.get(), services());
  EXPECT_EQ(links.outlook, kOutlookLink);
  // A feed that is not connected is nullopt in the credentials but an empty string in the dialog's
  // field.
  EXPECT_EQ(links.google, "");
  EXPECT_EQ(warning(), std::nullopt);
}

TEST_F(SettingsActions, NewDialogWithAnUnreadableFileWarnsAndShowsEmptyFields) {
  stored_ = {CredentialsState::unreadable, {}, "bad"};
  const DialogLinks links = links_for_new_dialog(state_.get(), services());
  EXPECT_EQ(links.outlook, "");
  EXPECT_EQ(links.google, "");
  EXPECT_EQ(warning(),
            "Protected calendar settings could not be read. Re-enter both feed links and save to replace them.");
  // The repaint is needed for the new warning to become visible.
  EXPECT_EQ(repaints_, 1);
}

TEST(SettingsEditTrace, NamesOnlyTheFirstEightCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {kOutlookLink,
       "settings: edit values read; outlook URL present=true, chars=73, begins_https=true, prefix_codes=0068 0074 "
       "0074 0070 0073 003A 002F 002F, google URL present=true"},
      {"HTTPS://a",
       "settings: edit values read; outlook URL present=true, chars=9, begins_https=true, "
       "prefix_codes=0048 0054 0054 0050 0053 003A 002F 002F, google URL present=true"},
      {"h\u00fc",
       "settings: edit values read; outlook URL present=true, chars=2, begins_https=false, "
       "prefix_codes=0068 00FC, google URL present=true"},
      {"",
       "settings: edit values read; outlook URL present=false, chars=0, begins_https=false, prefix_codes=, "
       "google URL present=true"},
  };
  // The Google field is "x", which is no link at all: the trace says just whether something was
  // entered there.
  for (const auto& [outlook, line] : cases) EXPECT_EQ(edit_values_trace(outlook, "x"), line);
  // The last six characters are "=false", the Google field's presence when it is empty.
  EXPECT_EQ(edit_values_trace("", "").substr(edit_values_trace("", "").size() - 6), "=false");
}

}  // namespace
}  // namespace velmot::calendar
