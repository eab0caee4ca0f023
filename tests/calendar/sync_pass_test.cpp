#include "calendar/sync_pass.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "calendar/feed/feed_fetch.h"
#include "calendar/feed/kept_feeds.h"
#include "calendar/feed_links_for_tests.h"
#include "calendar/sync_schedule.h"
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

feed::FeedDownload body(std::string text, feed::FeedValidators validators = {}) {
  return {feed::FeedDownload::Kind::body, std::move(text), std::move(validators), "", std::nullopt};
}
feed::FeedDownload failed(std::string message, std::optional<std::chrono::milliseconds> retry_after = std::nullopt) {
  return {feed::FeedDownload::Kind::failed, "", {}, std::move(message), retry_after};
}
feed::FeedDownload not_modified() { return {feed::FeedDownload::Kind::not_modified, "", {}, "", std::nullopt}; }

// The services of one pass. Each link answers by its host: a download, or a body that the fake
// import turns into that many events. The clocks are the test's.
class FakeServices {
 public:
  LoadedCredentials credentials = loaded(kOutlookLink, kGoogleLink);
  std::map<std::string, feed::FeedDownload> answers;  // by host
  std::function<void()> during_download;
  bool balloons_work = true;
  std::vector<std::string> balloons;
  std::vector<std::string> downloaded_hosts;
  std::map<std::string, feed::FeedValidators> sent;  // by host, of the last request
  int imports = 0;
  std::uint64_t now = kNow;
  std::int64_t monotonic = 0;

  SyncServices services() {
    return {
        .load_credentials = [this] { return credentials; },
        .download =
            [this](const feed::HttpsEndpoint& endpoint, const feed::FeedValidators& validators) {
              downloaded_hosts.push_back(endpoint.host);
              sent[endpoint.host] = validators;
              if (during_download) during_download();
              const auto it = answers.find(endpoint.host);
              return it == answers.end() ? failed(feed::kCouldNotReachFeed) : it->second;
            },
        .import = [this](std::string_view text, CalendarSource source) -> Result<std::vector<CalendarEvent>> {
          ++imports;
          if (text == "garbage") return make_error("Could not parse calendar feed: line 1: expected BEGIN:VCALENDAR");
          return events_of(source, std::stoi(std::string(text)));
        },
        .show_balloon =
            [this](std::string_view text) {
              if (balloons_work) balloons.emplace_back(text);
              return balloons_work;
            },
        .request_repaint = [] {},
        .now_ms = [this] { return now; },
        .monotonic_ms = [this] { return monotonic; },
    };
  }
  // Both clocks move on alike.
  void advance(std::chrono::milliseconds by) {
    now += static_cast<std::uint64_t>(by.count());
    monotonic += by.count();
  }
};

class SyncPass : public testing::Test {
 protected:
  void SetUp() override {
    Result<storage::StateStore> store =
        storage::open_store_in(dir_.path(), {[] { return kNow; }, [] { return storage::MonotonicMs{0}; }});
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());
    fake_.answers.emplace("outlook.example.com", body("3"));
    fake_.answers.emplace("calendar.example.com", body("2"));
  }
  void TearDown() override {
    for (const char* secret : test_links::kTokens) {
      EXPECT_FALSE(trace_.any_line_contains(secret)) << "a trace line holds a feed link";
      for (const std::string& balloon : fake_.balloons) EXPECT_EQ(balloon.find(secret), std::string::npos);
      EXPECT_EQ(status().find(secret), std::string::npos);
    }
  }

  // A pass asked for, as after Sync now: no feed waits.
  void pass() { run_sync_pass(*state_, fake_.services(), memory_, true); }
  // A pass on the worker's own pace: feeds that wait are not asked.
  void timed_pass() { run_sync_pass(*state_, fake_.services(), memory_, false); }
  std::string status() { return state_->lock()->calendar_status; }
  std::size_t stored_of(CalendarSource source) {
    auto shared = state_->lock();
    std::size_t n = 0;
    for (const auto& [id, e] : shared->store.data.calendar_events) n += e.source == source;
    return n;
  }
  void poison() { test_support::poison(*state_); }

  test_support::TempDir dir_;
  test_support::TraceCapture trace_;
  shared_state::SharedStateHandle state_;
  FakeServices fake_;
  SyncMemory memory_;
};

// One pass on an empty store: arrange alters the fixture's defaults, and balloons is the complete
// expected list, so an empty one asserts silence.
struct StatusCase {
  const char* name;
  std::function<void(FakeServices&)> arrange;
  std::string status;
  std::vector<std::string> balloons;
};

const StatusCase kStatusCases[] = {
    {"BothFeedsApplied", [](FakeServices&) {}, "Synced 5 upcoming events", {}},
    {"OneEventStaysPlural",
     [](FakeServices& f) {
       f.credentials = loaded(kOutlookLink, std::nullopt);
       f.answers.insert_or_assign("outlook.example.com", body("1"));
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
       f.credentials = {CredentialsState::unreadable, {}, "The data is invalid. (os error 13)"};
     },
     "Calendar settings could not be read",
     {"Calendar credentials could not be read"}},
    {"OutlookUnreachableGoogleFine",
     [](FakeServices& f) {
       f.answers.erase("outlook.example.com");
       f.answers.insert_or_assign("calendar.example.com", body("12"));
     },
     "Partial sync · 12 events · failed: Outlook: connection failed",
     {"Calendar sync problem: Outlook: connection failed"}},
    {"BothFailing",
     [](FakeServices& f) {
       f.credentials = loaded(kOutlookLink, "http://calendar.example.com/ical/secret-google-91bd/basic.ics");
       f.answers.insert_or_assign("outlook.example.com", failed("Calendar feed server returned HTTP 404."));
     },
     "Calendar sync failed · Outlook: HTTP 404, Google: invalid feed URL",
     {"Calendar sync problem: Outlook: HTTP 404; Google: invalid feed URL"}},
    {"UnparsableFeed",
     [](FakeServices& f) {
       f.credentials = loaded(std::nullopt, kGoogleLink);
       f.answers.insert_or_assign("calendar.example.com", body("garbage"));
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

TEST_F(SyncPass, SameFailureIsAnnouncedOncePerRunAndAgainAfterACleanPass) {
  fake_.answers.erase("outlook.example.com");
  pass();
  pass();
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar sync problem: Outlook: connection failed"});
  EXPECT_EQ(stored_of(CalendarSource::google), 2u);

  fake_.answers.emplace("outlook.example.com", body("3"));
  pass();
  EXPECT_EQ(memory_.last_warning, "");
  fake_.answers.erase("outlook.example.com");
  pass();
  EXPECT_EQ(fake_.balloons, (std::vector<std::string>{"Calendar sync problem: Outlook: connection failed",
                                                      "Calendar sync problem: Outlook: connection failed"}));
}

TEST_F(SyncPass, DifferentFailureIsAnnouncedAtOnce) {
  fake_.answers.erase("outlook.example.com");
  pass();
  fake_.answers.emplace("outlook.example.com", failed("Calendar feed server returned HTTP 401."));
  pass();
  EXPECT_EQ(fake_.balloons, (std::vector<std::string>{"Calendar sync problem: Outlook: connection failed",
                                                      "Calendar sync problem: Outlook: HTTP 401"}));
}

TEST_F(SyncPass, BalloonThatCouldNotBeShownIsTriedAgain) {
  fake_.answers.erase("outlook.example.com");
  fake_.balloons_work = false;
  pass();
  EXPECT_EQ(memory_.last_warning, "");
  EXPECT_FALSE(trace_.any_line_contains("balloon shown"));
  fake_.balloons_work = true;
  pass();
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar sync problem: Outlook: connection failed"});
  EXPECT_TRUE(trace_.any_line_contains("worker: balloon shown: Calendar sync problem: Outlook: connection failed"));
}

TEST_F(SyncPass, FailedFeedKeepsItsStoredEvents) {
  pass();
  fake_.answers.insert_or_assign("outlook.example.com", failed("Calendar feed server returned HTTP 500."));
  fake_.answers.insert_or_assign("calendar.example.com", body("1"));
  pass();
  EXPECT_EQ(stored_of(CalendarSource::outlook), 3u);
  EXPECT_EQ(stored_of(CalendarSource::google), 1u);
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

// What is kept of each feed's last good answer, and what it saves.
class SyncPassKept : public SyncPass {
 protected:
  const feed::FeedValidators kOutlookValidators{"\"o-1\"", "Sun, 06 Nov 1994 08:49:37 GMT"};

  void SetUp() override {
    SyncPass::SetUp();
    fake_.answers.insert_or_assign("outlook.example.com", body("3", kOutlookValidators));
  }
  std::string state_bytes() { return *os::read_file(dir_.file("state.json")); }
  feed::KeptFeeds kept_file() { return feed::load_kept_feeds(dir_.file("calendar-feed-validators.json")); }
  const feed::FeedValidators& sent(const char* host) { return fake_.sent.at(host); }
};

TEST_F(SyncPassKept, ValidatorsOfTheLastGoodAnswerAreSentAndKeptInTheFile) {
  pass();
  EXPECT_TRUE(sent("outlook.example.com").empty());
  const feed::KeptFeeds kept = kept_file();
  ASSERT_EQ(kept.count(CalendarSource::outlook), 1u);
  EXPECT_EQ(kept.at(CalendarSource::outlook), (feed::KeptFeed{kOutlookValidators, os::sha256_hex("3"), kNow}));
  EXPECT_EQ(kept.at(CalendarSource::google).validators, feed::FeedValidators{});  // the server sent none

  fake_.advance(std::chrono::minutes(1));
  pass();
  EXPECT_EQ(sent("outlook.example.com"), kOutlookValidators);
  EXPECT_TRUE(sent("calendar.example.com").empty());
}

TEST_F(SyncPassKept, NotModifiedIsASyncThatChangesNothing) {
  pass();
  const std::string before = state_bytes();
  fake_.answers.insert_or_assign("outlook.example.com", not_modified());
  fake_.answers.erase("calendar.example.com");  // a failure first, so the clean pass shows
  fake_.advance(std::chrono::minutes(1));
  pass();
  EXPECT_EQ(status(), "Partial sync · 3 events · failed: Google: connection failed");

  fake_.answers.insert_or_assign("calendar.example.com", body("2"));
  fake_.advance(std::chrono::minutes(1));
  pass();
  EXPECT_EQ(status(), "Synced 5 upcoming events");
  EXPECT_EQ(fake_.imports, 2);  // each feed once, in the first pass
  EXPECT_EQ(memory_.last_warning, "");
  EXPECT_EQ(state_bytes(), before);
  EXPECT_TRUE(trace_.any_line_contains("worker: Outlook feed not modified"));
  EXPECT_EQ(memory_.feeds[0].schedule.failures, 0u);
}

TEST_F(SyncPassKept, SameBodyIsNotImportedAgainAndAChangedOneIs) {
  pass();
  const std::string before = state_bytes();
  fake_.advance(std::chrono::minutes(1));
  pass();
  EXPECT_EQ(fake_.imports, 2);
  EXPECT_EQ(state_bytes(), before);
  EXPECT_EQ(status(), "Synced 5 upcoming events");
  EXPECT_TRUE(trace_.any_line_contains("worker: Google feed unchanged; not imported again"));

  fake_.answers.insert_or_assign("calendar.example.com", body("4"));
  pass();
  EXPECT_EQ(fake_.imports, 3);
  EXPECT_EQ(status(), "Synced 7 upcoming events");
  EXPECT_EQ(kept_file().at(CalendarSource::google).body_sha256, os::sha256_hex("4"));
}

// The import's window moves with the clock, so an unchanged feed is imported whole now and then.
TEST_F(SyncPassKept, UnchangedFeedIsImportedAgainAfterSixHours) {
  pass();
  fake_.advance(kReimportAfter - std::chrono::milliseconds(1));
  pass();
  EXPECT_EQ(fake_.imports, 2);
  EXPECT_EQ(sent("outlook.example.com"), kOutlookValidators);
  fake_.advance(std::chrono::milliseconds(1));
  pass();
  EXPECT_EQ(fake_.imports, 4);
  EXPECT_TRUE(sent("outlook.example.com").empty());
  EXPECT_EQ(kept_file().at(CalendarSource::outlook).imported_at_ms, fake_.now);
}

TEST_F(SyncPassKept, FirstRequestAfterAStartSendsWhatTheFileKept) {
  pass();
  memory_ = {};  // the program started again
  fake_.advance(std::chrono::minutes(1));
  fake_.answers.insert_or_assign("outlook.example.com", not_modified());
  pass();
  EXPECT_EQ(sent("outlook.example.com"), kOutlookValidators);
  EXPECT_EQ(fake_.imports, 2);
  EXPECT_EQ(status(), "Synced 5 upcoming events");
}

TEST_F(SyncPassKept, LinkChangedInTheDialogDropsWhatWasKeptOfThatFeed) {
  pass();
  state_->lock()->changed_feed_links.insert(CalendarSource::outlook);
  fake_.advance(std::chrono::minutes(1));
  pass();
  EXPECT_TRUE(sent("outlook.example.com").empty());
  EXPECT_EQ(sent("calendar.example.com"), feed::FeedValidators{});
  EXPECT_EQ(fake_.imports, 3);  // Outlook again, Google not
  EXPECT_TRUE(state_->lock()->changed_feed_links.empty());
}

TEST_F(SyncPassKept, LinkChangedDuringTheDownloadMakesEvenANotModifiedStale) {
  pass();
  fake_.answers.insert_or_assign("outlook.example.com", not_modified());
  fake_.during_download = [this] {
    state_->lock()->changed_feed_links.insert(CalendarSource::outlook);
    fake_.during_download = nullptr;
  };
  fake_.advance(std::chrono::minutes(1));
  pass();
  EXPECT_EQ(status(), "Calendar settings changed · syncing");
  pass();
  EXPECT_TRUE(sent("outlook.example.com").empty());
}

// Passes once a minute against an Outlook feed that keeps failing: it is asked at minutes 0, 1,
// 3, 7, 15, 31 and 61 (waits of 1, 2, 4, 8, 16 and then 30 minutes), Google at every pass.
TEST_F(SyncPass, RepeatedFailuresBackOffAndASuccessEndsIt) {
  fake_.answers.insert_or_assign("outlook.example.com", failed("Calendar feed server returned HTTP 500."));
  std::vector<int> asked;
  for (int minute = 0; minute <= 62; ++minute) {
    fake_.downloaded_hosts.clear();
    timed_pass();
    if (fake_.downloaded_hosts.front() == "outlook.example.com") asked.push_back(minute);
    EXPECT_EQ(fake_.downloaded_hosts.back(), "calendar.example.com") << minute;
    EXPECT_EQ(status(), "Partial sync · 2 events · failed: Outlook: HTTP 500") << minute;
    fake_.advance(std::chrono::minutes(1));
  }
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 3, 7, 15, 31, 61}));
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar sync problem: Outlook: HTTP 500"});

  fake_.downloaded_hosts.clear();
  pass();  // Sync now
  EXPECT_EQ(fake_.downloaded_hosts.front(), "outlook.example.com");
  fake_.answers.insert_or_assign("outlook.example.com", body("3"));
  pass();
  EXPECT_EQ(status(), "Synced 5 upcoming events");
  // Failing again, it starts again from a wait of one minute.
  fake_.answers.insert_or_assign("outlook.example.com", failed("Calendar feed server returned HTTP 500."));
  for (int i = 0; i < 2; ++i) {
    fake_.advance(std::chrono::minutes(1));
    fake_.downloaded_hosts.clear();
    timed_pass();
    EXPECT_EQ(fake_.downloaded_hosts.front(), "outlook.example.com") << i;
  }
}

TEST_F(SyncPass, ServerThatAskedToWaitIsNotAskedUntilThenUnlessTheUserAsks) {
  fake_.now = 1'700'000'000'000;  // 2023-11-14 22:13:20 UTC: the wait ends at 22:15:50
  fake_.answers.insert_or_assign("outlook.example.com",
                                 failed("Calendar feed server returned HTTP 429.", std::chrono::seconds(150)));
  timed_pass();
  const std::string reason = server_wait_reason(1'700'000'150'000);
  EXPECT_EQ(reason, server_wait_reason(1'700'000'160'000));  // shown as the minute after it
  const std::string waiting = "Partial sync · 2 events · failed: Outlook: " + reason;
  EXPECT_EQ(status(), waiting);
  EXPECT_EQ(fake_.balloons, std::vector<std::string>{"Calendar sync problem: Outlook: " + reason});
  for (int minute = 1; minute <= 2; ++minute) {
    fake_.advance(std::chrono::minutes(1));
    fake_.downloaded_hosts.clear();
    timed_pass();
    EXPECT_EQ(fake_.downloaded_hosts, std::vector<std::string>{"calendar.example.com"}) << minute;
    EXPECT_EQ(status(), waiting);
  }
  EXPECT_EQ(fake_.balloons.size(), 1u);
  fake_.downloaded_hosts.clear();
  pass();  // Sync now
  EXPECT_EQ(fake_.downloaded_hosts.front(), "outlook.example.com");
  fake_.advance(std::chrono::seconds(30));  // 150 s after the first answer
  fake_.answers.insert_or_assign("outlook.example.com", body("3"));
  fake_.downloaded_hosts.clear();
  timed_pass();
  EXPECT_EQ(fake_.downloaded_hosts.front(), "calendar.example.com");  // the second answer asked again
  fake_.advance(std::chrono::seconds(150));
  timed_pass();
  EXPECT_EQ(status(), "Synced 5 upcoming events");
}

}  // namespace
}  // namespace velmot::calendar
