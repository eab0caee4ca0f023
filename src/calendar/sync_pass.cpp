/*
 * Performs one pass of the calendar worker: load the links, then fetch, import and store each
 * configured feed in turn, and report the result as a status text and, for new problems, a
 * balloon. A PassOutcome collects the counts and failures of the feeds, so a failing feed does not
 * stop the next one. The download runs without the lock on the shared state, which is taken just
 * to store events and set the status. The caller keeps `last_warning` between passes so that an
 * unchanged problem is not announced again.
 */
#include "calendar/sync_pass.h"

#include <optional>

#include "calendar/apply_feed_events.h"
#include "calendar/feed/fetch_trace.h"
#include "calendar/sync_texts.h"
#include "os/text.h"

namespace velmot::calendar {

namespace {

using feed::CalendarCredentials;
using feed::CredentialsState;
using feed::trace;

// The pointer to member selects this feed's link inside the credentials, so the same code serves
// both feeds.
struct Feed {
  storage::CalendarSource source;
  const char* name;
  std::optional<std::string> CalendarCredentials::*link;
};

// Always handled in this order.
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
    // The inner block releases the lock before the trace is written. With a poisoned state the
    // text is neither set nor traced.
    auto shared = state.lock();
    if (shared.poisoned()) return;
    shared->calendar_status = text;
  }
  trace("worker: status " + text);
}

// The result tells whether the balloon really appeared. Callers remember a warning only then, so
// one that could not be shown is tried again on the next pass.
bool show_balloon(const SyncServices& services, const std::string& text) {
  const bool shown = services.show_balloon(text);
  if (shown) trace("worker: balloon shown: " + text);
  return shown;
}

// Each step needs the result of the one before, and the first error is returned as it is. No lock
// is held here, so a slow download does not hold up the panel.
Result<std::vector<storage::CalendarEvent>> fetch_and_import(const std::string& link, const Feed& feed,
                                                             const SyncServices& services) {
  Result<feed::HttpsEndpoint> endpoint = feed::parse_feed_url(link);
  if (!endpoint) return endpoint.error();
  Result<std::string> body = services.download(*endpoint);
  if (!body) return body.error();
  return services.import(*body, feed.source);
}

void add_failure(PassOutcome& outcome, const Feed& feed, std::string_view message) {
  outcome.failures.push_back(std::string(feed.name) + ": " + short_reason(message));
}

void sync_feed(shared_state::SharedStateLock& state, const SyncServices& services, const Feed& feed,
               const std::string& link, PassOutcome& outcome) {
  // Counted before the fetch, so failed and stale feeds are among the attempted ones.
  ++outcome.attempted;
  trace(std::string("worker: fetching ") + feed.name + " feed");
  Result<std::vector<storage::CalendarEvent>> events = fetch_and_import(link, feed, services);
  if (!events) {
    trace(std::string("worker: ") + feed.name + " feed fetch/import failed");
    add_failure(outcome, feed, events.error().text);
    return;
  }
  trace(std::string("worker: ") + feed.name + " feed returned " + std::to_string(events->size()) + " events");

  // Both are set under the lock and acted on after it is released, which keeps tracing out of the
  // locked section.
  std::optional<std::string> failure;
  bool stale = false;
  {
    auto shared = state.lock();
    if (shared.poisoned()) {
      failure = "state unavailable";
    } else {
      // Read again under the lock: a save in the settings dialog meanwhile makes this result stale.
      const feed::LoadedCredentials current = services.load_credentials();
      // A removed link compares unequal to `link`, so it counts as stale just like a replaced one.
      // The lock makes this check reliable: save_settings stores the links first and then takes
      // the same lock to clear events. If the old link is still seen here, that clearing comes
      // after the events below are stored and removes them; if the new link is seen, the result is
      // dropped.
      stale = current.state != CredentialsState::loaded || configured_link(current.credentials, feed) != link;
      if (!stale) {
        if (Status applied = apply_feed_events(shared->store, feed.source, *events); !applied) {
          failure = applied.error().text;
        }
      }
    }
  }
  if (stale) {
    trace(std::string("worker: discarded stale ") + feed.name + " feed response");
    // A stale result is no failure: it adds nothing to the balloon text, and its events are not
    // counted.
    outcome.stale = true;
  } else if (failure) {
    trace(std::string("worker: ") + feed.name + " feed failed: " + *failure);
    add_failure(outcome, feed, *failure);
  } else {
    ++outcome.applied;
    outcome.events += events->size();
  }
}

}  // namespace

// `last_warning` holds the text of the last balloon shown and is both read and updated here. It is
// emptied when a pass has no failures or no feed is set up, so a problem that comes back later is
// announced again.
void run_sync_pass(shared_state::SharedStateLock& state, const SyncServices& services, std::string& last_warning) {
  const feed::LoadedCredentials loaded = services.load_credentials();
  if (loaded.state == CredentialsState::not_configured) {
    set_status(state, kFeedsNotConnected);
    last_warning.clear();
    return;
  }
  if (loaded.state == CredentialsState::unreadable) {
    trace("worker: DPAPI credential load failed: " + loaded.error);
    // The comparison comes first, so a balloon already shown for this state is not raised again on
    // each pass.
    if (last_warning != kCredentialsUnreadableBalloon && show_balloon(services, kCredentialsUnreadableBalloon)) {
      last_warning = kCredentialsUnreadableBalloon;
    }
    set_status(state, kSettingsUnreadable);
    return;
  }

  std::optional<std::string> links[std::size(kFeeds)];
  // The links are indexed like kFeeds, and the trace below relies on Outlook being 0 and Google 1.
  for (std::size_t i = 0; i < std::size(kFeeds); ++i) links[i] = configured_link(loaded.credentials, kFeeds[i]);
  trace(std::string("worker: credentials loaded; outlook configured=") + flag(links[0].has_value()) +
        ", google configured=" + flag(links[1].has_value()));

  PassOutcome outcome;
  for (std::size_t i = 0; i < std::size(kFeeds); ++i) {
    if (links[i]) sync_feed(state, services, kFeeds[i], *links[i], outcome);
  }

  if (outcome.failures.empty()) {
    last_warning.clear();
  } else if (const std::string joined = join_failures(outcome.failures, "; "); joined != last_warning) {
    if (show_balloon(services, "Calendar sync problem: " + joined)) last_warning = joined;
  }
  set_status(state, status_text(outcome));
}

}  // namespace velmot::calendar
