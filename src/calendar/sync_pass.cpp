/*
 * Runs one pass in a fixed order: begin_pass, the credentials, the feeds, the balloon, the status
 * line. For each configured link a FeedSync downloads and imports with the lock free, then takes
 * the lock to check that the link still holds, write the events and keep the answer. SyncMemory
 * carries schedules, kept answers and the last warning into the next pass. PassOutcome gathers
 * this pass's counts and failure entries, from which the closing texts are built.
 */
#include "calendar/sync_pass.h"

#include <optional>
#include <set>
#include <utility>

#include "calendar/apply_feed_events.h"
#include "calendar/feed/fetch_trace.h"
#include "calendar/sync_texts.h"
#include "os/os.h"
#include "os/saturating.h"
#include "os/text.h"

namespace velmot::calendar {

namespace {

using feed::CalendarCredentials;
using feed::CredentialsState;
using feed::FeedDownload;
using feed::trace;

struct Feed {
  storage::CalendarSource source;
  const char* name;
  // A pointer to the credentials member that holds this feed's link, so the same code serves both
  // feeds.
  std::optional<std::string> CalendarCredentials::*link;
};

// Always handled in this order, which is also the order of SyncMemory::feeds.
constexpr Feed kFeeds[] = {
    {storage::CalendarSource::outlook, "Outlook", &CalendarCredentials::outlook_ics_url},
    {storage::CalendarSource::google, "Google", &CalendarCredentials::google_ics_url},
};

// The trimmed link, or none when the feed is not configured.
std::optional<std::string> configured_link(const CalendarCredentials& credentials, const Feed& feed) {
  const std::optional<std::string>& link = credentials.*(feed.link);
  if (!link) return std::nullopt;
  const std::string_view trimmed = os::trim_white_space(*link);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

const char* flag(bool value) { return value ? "true" : "false"; }

// The status and the balloons are traced too, so that a test or a support session can follow
// the worker without the panel; neither ever holds a link.
void set_status(shared_state::SharedStateLock& state, const std::string& text) {
  {
    // The inner block ends the lock before the trace is written.
    auto shared = state.lock();
    if (shared.poisoned()) return;
    shared->calendar_status = text;
  }
  trace("worker: status " + text);
}

// Hands back whether the balloon appeared, because callers remember a warning only then and
// otherwise try again on a later pass.
bool show_balloon(const SyncServices& services, const std::string& text) {
  const bool shown = services.show_balloon(text);
  if (shown) trace("worker: balloon shown: " + text);
  return shown;
}

// Drops what was kept of every feed whose link the settings dialog changed, and says which
// those were. Called with the lock held.
std::set<storage::CalendarSource> take_link_changes(shared_state::SharedState& shared, SyncMemory& memory) {
  // The exchange empties the shared set, so a change is handed out once and the returned set is
  // the only record of it.
  std::set<storage::CalendarSource> changed = std::exchange(shared.changed_feed_links, {});
  for (std::size_t i = 0; i < std::size(kFeeds); ++i) {
    // Clears the schedule along with the kept answer, so a new link does not inherit the old
    // link's backoff.
    if (changed.count(kFeeds[i].source) != 0) memory.feeds[i] = {};
  }
  return changed;
}

// The kept values of every feed, as the next start is to find them.
void save_kept(const std::string& path, const SyncMemory& memory) {
  feed::KeptFeeds kept;
  for (std::size_t i = 0; i < std::size(kFeeds); ++i) {
    if (memory.feeds[i].kept) kept.emplace(kFeeds[i].source, *memory.feeds[i].kept);
  }
  // A failed save does not fail the feed: this run goes on with the values in memory.
  if (Status saved = feed::save_kept_feeds(path, kept); !saved) {
    trace("worker: feed validators not saved: " + saved.error().text);
  }
}

std::size_t stored_events_of(const storage::AppData& data, storage::CalendarSource source) {
  std::size_t n = 0;
  for (const auto& [id, event] : data.calendar_events) n += event.source == source;
  return n;
}

// What one feed's download and import gave, before it is merged.
struct Fetched {
  // Starts as failed, so an early return from fetch only has to fill in the reason.
  enum class Kind { failed, unchanged, imported } kind = Kind::failed;
  std::string failure;  // failed: the short reason
  std::optional<std::chrono::milliseconds> server_wait;
  std::vector<storage::CalendarEvent> events;  // imported
  feed::KeptFeed answer;                       // unchanged or imported: what to keep of it
};

// Handles one feed for one pass. It holds references only, so everything passed in must outlive
// it, and `mine_` is an element of `memory_`: resetting that element elsewhere shows here at once.
class FeedSync {
 public:
  FeedSync(shared_state::SharedStateLock& state, const SyncServices& services, SyncMemory& memory, std::size_t index,
           PassOutcome& outcome)
      : state_(state),
        services_(services),
        memory_(memory),
        feed_(kFeeds[index]),
        mine_(memory.feeds[index]),
        outcome_(outcome) {}

  void run(const std::string& link, bool asked) {
    ++outcome_.attempted;
    // A feed that is still waiting counts as attempted and repeats its stored failure entry. The
    // joined failure text therefore stays the same between tries, and no second balloon appears.
    if (!feed_is_due(mine_.schedule, services_.monotonic_ms(), asked)) {
      trace(std::string("worker: ") + feed_.name + " feed waits before it is asked again");
      outcome_.failures.push_back(mine_.schedule.failure);
      return;
    }
    trace(std::string("worker: fetching ") + feed_.name + " feed");
    Fetched fetched = fetch(link);
    if (fetched.kind == Fetched::Kind::failed) {
      trace(std::string("worker: ") + feed_.name + " feed fetch/import failed");
      fail(fetched.failure, fetched.server_wait);
      return;
    }
    if (fetched.kind == Fetched::Kind::imported) {
      trace(std::string("worker: ") + feed_.name + " feed returned " + std::to_string(fetched.events.size()) +
            " events");
    }
    merge(link, fetched);
  }

 private:
  Fetched fetch(const std::string& link) {
    Fetched out;
    Result<feed::HttpsEndpoint> endpoint = feed::parse_feed_url(link);
    if (!endpoint) {
      out.failure = short_reason(endpoint.error().text);
      return out;
    }
    // Read before the request, so the import age counts from when the download began.
    const std::uint64_t now = services_.now_ms();
    // The clock comparison must precede the subtraction, which is unsigned and would wrap if the
    // import time lay ahead of now. With the limit at 21,600,000 ms, an answer imported 5 h 59 min
    // ago is still asked for conditionally, and one 6 h old is not.
    const std::optional<feed::KeptFeed>& kept = mine_.kept;
    // Past kReimportAfter (or with a clock set back) the request is unconditional and the body
    // imported even when it is the same.
    const bool reimport = !kept || kept->imported_at_ms > now ||
                          now - kept->imported_at_ms >= static_cast<std::uint64_t>(kReimportAfter.count());
    const feed::FeedValidators sent = reimport ? feed::FeedValidators{} : kept->validators;
    FeedDownload download = services_.download(*endpoint, sent);
    switch (download.kind) {
      case FeedDownload::Kind::failed:
        // A wait of zero is treated like none, so the ordinary backoff applies.
        if (download.retry_after && download.retry_after->count() > 0) {
          out.server_wait = download.retry_after;
          // The text needs a wall time, so the wait is added to `now`; the schedule later adds the
          // same wait to the monotonic clock.
          out.failure =
              server_wait_reason(os::add_saturating(now, static_cast<std::uint64_t>(out.server_wait->count())));
        } else {
          out.failure = short_reason(download.message);
        }
        return out;
      case FeedDownload::Kind::not_modified:
        if (sent.empty()) {  // nothing to be unchanged from: as wrong an answer as any
          out.failure = short_reason("Calendar feed server returned HTTP 304.");
          return out;
        }
        trace(std::string("worker: ") + feed_.name + " feed not modified");
        out.kind = Fetched::Kind::unchanged;
        // Validators are sent only when `reimport` is false, which requires a kept answer, so the
        // dereference holds here.
        out.answer = *kept;
        return out;
      case FeedDownload::Kind::body: break;
    }
    out.answer = {std::move(download.validators), os::sha256_hex(download.body), now};
    // Catches a server that sends the whole body again although nothing changed. Testing
    // `reimport` first also guarantees that `kept` has a value.
    if (!reimport && out.answer.body_sha256 == kept->body_sha256) {
      trace(std::string("worker: ") + feed_.name + " feed unchanged; not imported again");
      out.kind = Fetched::Kind::unchanged;
      // Keeps the time of the real import while taking the new validators. With the current time
      // instead, a feed that never changes would push its six-hourly import ahead forever.
      out.answer.imported_at_ms = kept->imported_at_ms;
      return out;
    }
    Result<std::vector<storage::CalendarEvent>> events = services_.import(download.body, feed_.source);
    if (!events) {
      out.failure = short_reason(events.error().text);
      return out;
    }
    out.kind = Fetched::Kind::imported;
    out.events = std::move(events).value();
    return out;
  }

  void merge(const std::string& link, Fetched& fetched) {
    std::optional<std::string> failure;
    bool stale = false;
    std::size_t events = fetched.events.size();
    {
      // Held until the block ends, so the link check, the event write and the saving of the kept
      // values see no change of the shared state in between.
      auto shared = state_.lock();
      if (shared.poisoned()) {
        failure = "state unavailable";
      } else {
        // Read again under the lock: a save in the settings dialog meanwhile makes this result stale.
        const feed::LoadedCredentials current = services_.load_credentials();
        // take_link_changes stands first so that it runs whatever the other tests give. It may
        // also reset the other feed's memory, but only a change of this feed makes the result
        // stale. A link that is now absent, or credentials that no longer load, count as changed
        // too.
        stale = take_link_changes(*shared, memory_).count(feed_.source) != 0 ||
                current.state != CredentialsState::loaded || configured_link(current.credentials, feed_) != link;
        if (!stale && fetched.kind == Fetched::Kind::unchanged) {
          // Nothing was imported, so the stored events are counted to keep the status total
          // covering this feed.
          events = stored_events_of(shared->store.data, feed_.source);
        } else if (!stale) {
          if (Status applied = apply_feed_events(shared->store, feed_.source, fetched.events); !applied) {
            failure = applied.error().text;
          }
        }
        // Kept only once the events are applied. Otherwise the next conditional request could be
        // answered as unchanged for events that were never stored. The comparison spares a file
        // write when the answer is identical.
        if (!stale && !failure && mine_.kept != fetched.answer) {
          mine_.kept = fetched.answer;
          save_kept(feed::kept_feeds_path(shared->store.state_path), memory_);
        }
      }
    }
    // A stale result records neither success nor failure, so this branch leaves the schedule as it
    // is.
    if (stale) {
      trace(std::string("worker: discarded stale ") + feed_.name + " feed response");
      outcome_.stale = true;
    } else if (failure) {
      trace(std::string("worker: ") + feed_.name + " feed failed: " + *failure);
      fail(short_reason(*failure), std::nullopt);
    } else {
      record_success(mine_.schedule);
      ++outcome_.applied;
      outcome_.events += events;
    }
  }

  // The same entry goes to this pass's outcome and into the schedule, from which run repeats it
  // while the feed waits.
  void fail(const std::string& reason, std::optional<std::chrono::milliseconds> server_wait) {
    std::string entry = std::string(feed_.name) + ": " + reason;
    outcome_.failures.push_back(entry);
    record_failure(mine_.schedule, services_.monotonic_ms(), std::move(entry), server_wait);
  }

  shared_state::SharedStateLock& state_;
  const SyncServices& services_;
  SyncMemory& memory_;
  const Feed& feed_;
  SyncMemory::Feed& mine_;
  PassOutcome& outcome_;
};

// Before the links are read: what the dialog changed is dropped, and the first pass reads what
// the last run kept.
void begin_pass(shared_state::SharedStateLock& state, SyncMemory& memory) {
  auto shared = state.lock();
  if (shared.poisoned()) return;
  if (!memory.kept_read) {
    // Set before loading, so the file is read once per run whatever the load gives.
    memory.kept_read = true;
    const feed::KeptFeeds kept = feed::load_kept_feeds(feed::kept_feeds_path(shared->store.state_path));
    for (std::size_t i = 0; i < std::size(kFeeds); ++i) {
      if (const auto it = kept.find(kFeeds[i].source); it != kept.end()) memory.feeds[i].kept = it->second;
    }
  }
  // Must follow the load: values read from the file for a link that has since changed are dropped
  // here, not sent with the new link.
  take_link_changes(*shared, memory);
}

}  // namespace

void run_sync_pass(shared_state::SharedStateLock& state, const SyncServices& services, SyncMemory& memory, bool asked) {
  begin_pass(state, memory);
  std::string& last_warning = memory.last_warning;
  const feed::LoadedCredentials loaded = services.load_credentials();
  if (loaded.state == CredentialsState::not_configured) {
    set_status(state, kFeedsNotConnected);
    // Forgetting the warning lets the same failure be announced again once feeds are connected.
    last_warning.clear();
    return;
  }
  if (loaded.state == CredentialsState::unreadable) {
    trace("worker: DPAPI credential load failed: " + loaded.error);
    // Remembered only if shown, so a balloon that could not appear is tried again on the next
    // pass.
    if (last_warning != kCredentialsUnreadableBalloon && show_balloon(services, kCredentialsUnreadableBalloon)) {
      last_warning = kCredentialsUnreadableBalloon;
    }
    set_status(state, kSettingsUnreadable);
    return;
  }

  std::optional<std::string> links[std::size(kFeeds)];
  for (std::size_t i = 0; i < std::size(kFeeds); ++i) links[i] = configured_link(loaded.credentials, kFeeds[i]);
  trace(std::string("worker: credentials loaded; outlook configured=") + flag(links[0].has_value()) +
        ", google configured=" + flag(links[1].has_value()));

  PassOutcome outcome;
  for (std::size_t i = 0; i < std::size(kFeeds); ++i) {
    // A feed without a link is skipped entirely and does not count as attempted.
    if (links[i]) FeedSync(state, services, memory, i, outcome).run(*links[i], asked);
  }

  if (outcome.failures.empty()) {
    // A pass without failures ends the run of the same failure, so its return is announced anew.
    last_warning.clear();
  } else if (const std::string joined = join_failures(outcome.failures, "; "); joined != last_warning) {
    // If Outlook keeps failing with one entry, the joined text matches and stays quiet; when
    // Google fails as well, the text grows by "; Google: ..." and a new balloon is due.
    if (show_balloon(services, "Calendar sync problem: " + joined)) last_warning = joined;
  }
  set_status(state, status_text(outcome));
}

}  // namespace velmot::calendar
