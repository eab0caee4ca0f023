/*
 * Runs single sync passes against a real state store in a temporary directory, with the credential
 * file, the network, the parser and the balloons replaced by fakes. A test arranges the fakes,
 * calls pass(), then reads the status text, the stored events, the balloons and the trace lines.
 * The last warning's text lives in the fixture and goes into each pass, so tests with several
 * passes also cover how repeated warnings are kept quiet. Teardown checks that no feed token has
 * reached the trace, the balloons or the status.
 */
#include "calendar/sync_pass.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "calendar/feed/feed_fetch.h"
#include "calendar/feed_links_for_tests.h"
#include "calendar/sync_texts.h"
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

// Serves both as the store's wall clock and as the base of the event times, so the two agree on
// what is still to come.
constexpr std::uint64_t kNow = 1'700'000'000'000;
using test_links::kGoogleLink;
using test_links::kOutlookLink;

LoadedCredentials loaded(std::optional<std::string> outlook, std::optional<std::string> google) {
  return {CredentialsState::loaded, {std::move(outlook), std::move(google), 1}, ""};
}

// Ids differ within a source and between sources, as in ical-o0, ical-o1 and ical-g0, so events of
// the two feeds cannot replace each other. The start lies one hour after kNow, which keeps the
// events upcoming.
std::vector<CalendarEvent> events_of(CalendarSource source, int count) {
  std::vector<CalendarEvent> out;
  for (int i = 0; i < count; ++i) {
    CalendarEvent e;
    e.id = std::string("ical-") + (source == CalendarSource::outlook ? "o" : "g") + std::to_string(i);
    e.title = "Event";
    e.start_ms = kNow + 3'600'000;
    e.end_ms = e.start_ms;
    e.source = source;
    out.push_back(e);
  }
  return out;
}

// The services of one pass. Each link answers by its host: a download message, or a body that
// the fake import turns into that many events.
class FakeServices {
 public:
  LoadedCredentials credentials = loaded(kOutlookLink, kGoogleLink);
  // A host without an entry answers with the could-not-reach error, so erasing an entry is how a
  // test takes a feed offline.
  std::map<std::string, Result<std::string>> answers;  // by host
  // Runs inside a download, before the answer is looked up, so a change it makes to the
  // credentials is what the pass finds when it loads them again afterwards.
  std::function<void()> during_download;
  bool balloons_work = true;
  std::vector<std::string> balloons;
  std::vector<std::string> downloaded_hosts;

  // The callbacks hold a pointer to this object and read its fields when called, so changes made
  // between or during passes take effect. The object must outlive the services it hands out.
  SyncServices services() {
    return {
        .load_credentials = [this] { return credentials; },
        .download = [this](const feed::HttpsEndpoint& endpoint) -> Result<std::string> {
          downloaded_hosts.push_back(endpoint.host);
          if (during_download) during_download();
          const auto it = answers.find(endpoint.host);
          return it == answers.end() ? Result<std::string>(make_error(feed::kCouldNotReachFeed)) : it->second;
        },
        .import = [](std::string_view body, CalendarSource source) -> Result<std::vector<CalendarEvent>> {
          if (body == "garbage") return make_error("Could not parse calendar feed: line 1: expected BEGIN:VCALENDAR");
          // Any body other than "garbage" must begin with a number, as std::stoi throws when it
          // finds none.
          return events_of(source, std::stoi(std::string(body)));
        },
        .show_balloon =
            [this](std::string_view text) {
              if (balloons_work) balloons.emplace_back(text);
              return balloons_work;
            },
        .request_repaint = [] {},
    };
  }
};

class SyncPass : public testing::Test {
 protected:
  // The wall clock stands at kNow and the monotonic clock at 0, so results do not depend on when
  // the test runs. The default answers give 3 Outlook and 2 Google events.
  void SetUp() override {
    Result<storage::StateStore> store =
        storage::open_store_in(dir_.path(), {[] { return kNow; }, [] { return storage::MonotonicMs{0}; }});
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());
    fake_.answers.emplace("outlook.example.com", std::string("3"));
    fake_.answers.emplace("calendar.example.com", std::string("2"));
  }
  // Applies to the parameterized cases as well, so a new failure path is checked for leaked tokens
  // without asserts of its own.
  void TearDown() override {
    for (const char* secret : test_links::kTokens) {
      EXPECT_FALSE(trace_.any_line_contains(secret)) << "a trace line holds a feed link";
      for (const std::string& balloon : fake_.balloons) EXPECT_EQ(balloon.find(secret), std::string::npos);
      EXPECT_EQ(status().find(secret), std::string::npos);
    }
  }

  // The services are built anew for each pass, but fake_ and last_warning_ carry over, which is
  // what lets a second pass know what was already announced.
  void pass() { run_sync_pass(*state_, fake_.services(), last_warning_); }
  std::string status() { return state_->lock()->calendar_status; }
  std::size_t stored_of(CalendarSource source) {
    // Kept in a named variable so that the lock lasts for the whole loop instead of ending with
    // the expression that took it.
    auto shared = state_->lock();
    std::size_t n = 0;
    for (const auto& [id, e] : shared->store.data.calendar_events) n += e.source == source;
    return n;
  }
  void poison() { test_support::poison(*state_); }

  // Declared before state_, so it is destroyed after it and the directory outlives the store that
  // saves into it.
  test_support::TempDir dir_;
  test_support::TraceCapture trace_;
  shared_state::SharedStateHandle state_;
  FakeServices fake_;
  std::string last_warning_;
};

// One pass on an empty store: arrange alters the fixture's defaults, and balloons is the complete
// expected list, so an empty one asserts silence.
struct StatusCase {
  const char* name;
  std::function<void(FakeServices&)> arrange;
  std::string status;
  std::vector<std::string> balloons;
};

// Untouched defaults give 3 + 2 = 5 events. The blank-link row mixes a space, a tab and U+3000, so
// a link made of Unicode blanks counts as missing just like an empty one. Changed settings produce
// a status but no balloon, because they are not a failure.
const StatusCase kStatusCases[] = {
    {"BothFeedsApplied", [](FakeServices&) {}, "Synced 5 upcoming events", {}},
    {"OneEventStaysPlural",
     [](FakeServices& f) {
       f.credentials = loaded(kOutlookLink, std::nullopt);
       f.answers.insert_or_assign("outlook.example.com", std::string("1"));
     },
     "Synced 1 upcoming events",
     {}},
    {"NoFile", [](FakeServices& f) { f.credentials = {}; }, "Calendar feeds not connected", {}},
    {"BothLinksEmptyOrBlank",
     [](FakeServices& f) { f.credentials = loaded("", " \t\u3000"); },
     "Calendar feeds not connected",
     {}},
    {"FileUnreadable",
     [](FakeServices& f) {
       // Unlike a missing file, an unreadable one raises a balloon. The system's error text
       // appears in neither the status nor the balloon.
       f.credentials = {CredentialsState::unreadable, {}, "The data is invalid. (os error 13)"};
     },
     "Calendar settings could not be read",
     {"Calendar credentials could not be read"}},
    {"OutlookUnreachableGoogleFine",
     [](FakeServices& f) {
       // With Outlook unreachable and nothing stored for it, the 12 in the status comes from
       // Google alone.
       f.answers.erase("outlook.example.com");
       f.answers.insert_or_assign("calendar.example.com", std::string("12"));
     },
     "Partial sync · 12 events · failed: Outlook: connection failed",
     {"Calendar sync problem: Outlook: connection failed"}},
    {"BothFailing",
     [](FakeServices& f) {
       // The fake still has an answer for this host, so the failure comes from the http scheme of
       // the link itself. Two failures are joined by a comma in the status but by a semicolon in
       // the balloon.
       f.credentials = loaded(kOutlookLink, "http://calendar.example.com/ical/secret-google-91bd/basic.ics");
       f.answers.insert_or_assign("outlook.example.com", make_error("Calendar feed server returned HTTP 404."));
     },
     "Calendar sync failed · Outlook: HTTP 404, Google: invalid feed URL",
     {"Calendar sync problem: Outlook: HTTP 404; Google: invalid feed URL"}},
    {"UnparsableFeed",
     [](FakeServices& f) {
       f.credentials = loaded(std::nullopt, kGoogleLink);
       f.answers.insert_or_assign("calendar.example.com", std::string("garbage"));
     },
     "Calendar sync failed · Google: invalid calendar data",
     {"Calendar sync problem: Google: invalid calendar data"}},
    {"LinkChangedDuringTheDownload",
     [](FakeServices& f) { f.during_download = [&f] { f.credentials.credentials.outlook_ics_url = kGoogleLink; }; },
     "Calendar settings changed · syncing",
     {}},
};

class SyncPassStatus : public SyncPass, public testing::WithParamInterface<StatusCase> {};

TEST_P(SyncPassStatus, WritesTheStatusAndBalloons) {
  GetParam().arrange(fake_);
  pass();
  EXPECT_EQ(status(), GetParam().status);
  EXPECT_EQ(fake_.balloons, GetParam().balloons);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Calendar, SyncPassStatus, testing::ValuesIn(kStatusCases),
                         [](const testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

TEST(SyncShortReason, FromTheBeginningOfTheMessage) {
  // Matching goes by how a message begins. The HTTP rows keep the code and drop the trailing dots,
  // whether one or three, and "URL must" and "URLs must" give the same reason. Messages with no
  // known beginning fall back to "sync failed", even when they speak of feeds or event counts.
  const std::pair<const char*, const char*> cases[] = {
      {"Calendar feed server returned HTTP 404.", "HTTP 404"},
      {"Calendar feed server returned HTTP 500...", "HTTP 500"},
      {"Could not reach the calendar feed. Check the connection and feed link.", "connection failed"},
      {"Could not parse calendar feed: line 3: bad", "invalid calendar data"},
      {"Calendar feed URL must start with https://.", "invalid feed URL"},
      {"Calendar feed URLs must not contain a fragment.", "invalid feed URL"},
      {"Calendar feed expands beyond the maximum of 10000 upcoming events.", "too many recurring events"},
      {"Calendar feed exceeded 8 MB.", "feed exceeds 8 MB"},
      {"Calendar feed contains too many events (maximum 2500).", "sync failed"},
      {"Only standard HTTPS calendar feed URLs are supported.", "sync failed"},
      {"state unavailable", "sync failed"},
  };
  for (const auto& [message, reason] : cases) EXPECT_EQ(short_reason(message), reason) << message;
}

// The trace is compared as a whole, so an added, dropped or reordered line fails here. Outlook is
// handled before Google.
TEST_F(SyncPass, AppliedPassStoresBothFeedsAndTracesNamesAndCountsOnly) {
  pass();
  EXPECT_EQ(stored_of(CalendarSource::outlook), 3u);
  EXPECT_EQ(stored_of(CalendarSource::google), 2u);
  EXPECT_EQ(fake_.downloaded_hosts, (std::vector<std::string>{"outlook.example.com", "calendar.example.com"}));
  EXPECT_EQ(trace_.lines(), (std::vector<std::string>{
                                "worker: credentials loaded; outlook configured=true, google configured=true",
                                "worker: fetching Outlook feed",
                                "worker: Outlook feed returned 3 events",
                                "worker: fetching Google feed",
                                "worker: Google feed returned 2 events",
                                "worker: status Synced 5 upcoming events",
                            }));
}

TEST_F(SyncPass, WithoutCredentialsNothingIsDownloaded) {
  fake_.credentials = {};
  pass();
  EXPECT_TRUE(fake_.downloaded_hosts.empty());
  // The status is the only line: the summary of configured feeds is not traced when there are no
  // credentials.
  EXPECT_EQ(trace_.lines(), std::vector<std::string>{"worker: status Calendar feeds not connected"});
}

// The second pass meets the same error and stays quiet, so this warning goes through last_warning_
// just as feed failures do.
TEST_F(SyncPass, UnreadableFileIsTracedWithItsErrorAndAnnouncedOnce) {
  fake_.credentials = {CredentialsState::unreadable, {}, "The data is invalid. (os error 13)"};
  pass();
  pass();
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar credentials could not be read"});
  EXPECT_EQ(trace_.lines().front(), "worker: DPAPI credential load failed: The data is invalid. (os error 13)");
  EXPECT_TRUE(fake_.downloaded_hosts.empty());
}

// Two failing passes give one balloon while Google's events are stored all the same. The clean
// pass then empties last_warning_, so the identical failure counts as new and gives the second
// balloon.
TEST_F(SyncPass, SameFailureIsAnnouncedOncePerRunAndAgainAfterACleanPass) {
  fake_.answers.erase("outlook.example.com");
  pass();
  pass();
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar sync problem: Outlook: connection failed"});
  EXPECT_EQ(stored_of(CalendarSource::google), 2u);

  // emplace adds an entry only if the key is absent, which the erase above ensures; replacing a
  // present answer needs insert_or_assign.
  fake_.answers.emplace("outlook.example.com", std::string("3"));
  pass();
  EXPECT_EQ(last_warning_, "");
  fake_.answers.erase("outlook.example.com");
  pass();
  EXPECT_EQ(fake_.balloons, (std::vector<std::string>{"Calendar sync problem: Outlook: connection failed",
                                                      "Calendar sync problem: Outlook: connection failed"}));
}

// No clean pass lies between the two failures. The warning is compared by its full text, so a new
// reason for the same feed is enough to announce it.
TEST_F(SyncPass, DifferentFailureIsAnnouncedAtOnce) {
  fake_.answers.erase("outlook.example.com");
  pass();
  fake_.answers.emplace("outlook.example.com", make_error("Calendar feed server returned HTTP 401."));
  pass();
  EXPECT_EQ(fake_.balloons, (std::vector<std::string>{"Calendar sync problem: Outlook: connection failed",
                                                      "Calendar sync problem: Outlook: HTTP 401"}));
}

// A warning is remembered only once its balloon was shown. Were it stored after a refused attempt,
// the second pass would take it for a repeat and the user would not see it.
TEST_F(SyncPass, BalloonThatCouldNotBeShownIsTriedAgain) {
  fake_.answers.erase("outlook.example.com");
  fake_.balloons_work = false;
  pass();
  EXPECT_EQ(last_warning_, "");
  EXPECT_FALSE(trace_.any_line_contains("balloon shown"));
  fake_.balloons_work = true;
  pass();
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar sync problem: Outlook: connection failed"});
  EXPECT_TRUE(trace_.any_line_contains("worker: balloon shown: Calendar sync problem: Outlook: connection failed"));
}

// Google's count falls from 2 to 1, so a successful feed replaces its stored events rather than
// adding to them, while the failed Outlook feed keeps its 3.
TEST_F(SyncPass, FailedFeedKeepsItsStoredEvents) {
  pass();
  fake_.answers.insert_or_assign("outlook.example.com", make_error("Calendar feed server returned HTTP 500."));
  fake_.answers.insert_or_assign("calendar.example.com", std::string("1"));
  pass();
  EXPECT_EQ(stored_of(CalendarSource::outlook), 3u);
  EXPECT_EQ(stored_of(CalendarSource::google), 1u);
  // The first, clean pass traces six lines, at 0 to 5. The second adds the credentials line at 6,
  // the Outlook fetch at 7 and this failure at 8.
  EXPECT_EQ(trace_.lines()[8], "worker: Outlook feed fetch/import failed");
}

// The credentials are loaded again after the download and the link is compared with the one that
// was fetched. The check is made for each feed, so Google's result is still applied in the same
// pass.
TEST_F(SyncPass, ResultOfALinkChangedDuringTheDownloadIsDiscarded) {
  fake_.during_download = [this] {
    fake_.credentials.credentials.outlook_ics_url = " " + kOutlookLink + "?changed=1";
    fake_.during_download = nullptr;
  };
  pass();
  EXPECT_EQ(stored_of(CalendarSource::outlook), 0u);
  EXPECT_EQ(stored_of(CalendarSource::google), 2u);  // its link stayed
  EXPECT_TRUE(trace_.any_line_contains("worker: discarded stale Outlook feed response"));
  EXPECT_EQ(status(), "Calendar settings changed · syncing");
}

// The link is stored with blanks on both sides, and must be trimmed for the download and for the
// later comparison alike; trimming just one of them would make the result look stale.
TEST_F(SyncPass, SurroundingBlanksOfAStoredLinkAreNoChange) {
  fake_.credentials = loaded("  " + kOutlookLink + "\n", std::nullopt);
  pass();
  EXPECT_EQ(status(), "Synced 3 upcoming events");
}

// When the second load fails, the pass cannot confirm that the link still holds, so it drops the
// result as it does for a changed link.
TEST_F(SyncPass, FileThatBecameUnreadableMeanwhileMakesTheResultStale) {
  fake_.during_download = [this] { fake_.credentials = {CredentialsState::unreadable, {}, "bad"}; };
  pass();
  EXPECT_EQ(stored_of(CalendarSource::outlook), 0u);
  EXPECT_EQ(status(), "Calendar settings changed · syncing");
}

// The download needs no state and succeeds; applying its events is what fails. "state unavailable"
// has no short reason of its own and becomes "sync failed". The balloon still appears because it
// does not depend on the state.
TEST_F(SyncPass, PoisonedLockFailsTheApplyAndSkipsTheStatus) {
  fake_.credentials = loaded(kOutlookLink, std::nullopt);
  poison();
  pass();
  EXPECT_EQ(status(), "Calendar feeds not connected");  // the initial text, untouched
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar sync problem: Outlook: sync failed"});
  EXPECT_TRUE(trace_.any_line_contains("worker: Outlook feed failed: state unavailable"));
  EXPECT_FALSE(trace_.any_line_contains("worker: status"));
  EXPECT_EQ(stored_of(CalendarSource::outlook), 0u);
}

TEST_F(SyncPass, FailedSaveFailsThatFeed) {
  fake_.credentials = loaded(kOutlookLink, std::nullopt);
  // An ordinary file named blocker stands where the state path needs a directory, so saving to
  // blocker/state.json fails.
  ASSERT_TRUE(os::write_file(dir_.file("blocker"), "", false).ok());
  state_->lock()->store.state_path = dir_.file("blocker/state.json");
  pass();
  EXPECT_EQ(status(), "Calendar sync failed · Outlook: sync failed");
  const std::vector<std::string> lines = trace_.lines();
  ASSERT_GE(lines.size(), 3u);
  // Two more lines follow the failure, the status and the shown balloon, which puts it third from
  // the end. Comparing rfind at position 0 with 0 tests the beginning only and leaves the error
  // text open.
  EXPECT_EQ(lines[lines.size() - 3].rfind("worker: Outlook feed failed: ", 0), 0u) << lines[lines.size() - 3];
}

}  // namespace
}  // namespace velmot::calendar
