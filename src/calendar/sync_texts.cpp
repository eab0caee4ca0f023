/*
 * Shortens failure messages by their prefix and builds the panel's status line from the counts and
 * failure entries of a pass. No state is kept between calls: status_text gets its list of failures
 * from join_failures, while short_reason works on one message alone.
 */
#include "calendar/sync_texts.h"

namespace velmot::calendar {

namespace {

struct ReasonRule {
  std::string_view prefix;
  std::string_view reason;
};

// First match wins; the HTTP rule is handled before these.
constexpr ReasonRule kReasons[] = {
    {"Could not reach the calendar feed", "connection failed"},
    {"Could not parse calendar feed", "invalid calendar data"},
    {"Calendar feed URL", "invalid feed URL"},
    {"Calendar feed expands beyond", "too many recurring events"},
    {"Calendar feed exceeded", "feed exceeds 8 MB"},
};

constexpr std::string_view kHttpPrefix = "Calendar feed server returned HTTP ";

}  // namespace

std::string short_reason(std::string_view message) {
  if (message.starts_with(kHttpPrefix)) {
    // What follows the prefix is kept without its trailing full stops, so a message ending in
    // "404." gives "HTTP 404".
    std::string_view rest = message.substr(kHttpPrefix.size());
    while (rest.ends_with('.')) rest.remove_suffix(1);
    return "HTTP " + std::string(rest);
  }
  for (const ReasonRule& rule : kReasons) {
    if (message.starts_with(rule.prefix)) return std::string(rule.reason);
  }
  return "sync failed";
}

std::string join_failures(const std::vector<std::string>& failures, std::string_view separator) {
  std::string out;
  for (const std::string& entry : failures) {
    if (!out.empty()) out += separator;
    out += entry;
  }
  return out;
}

std::string status_text(const PassOutcome& outcome) {
  // The order of these checks matters: a stale result hides counts and failures, and the partial
  // line is reached only with at least one failure and a nonzero applied count.
  if (outcome.stale) return kSettingsChangedSyncing;
  if (outcome.attempted == 0) return kFeedsNotConnected;
  const std::string events = std::to_string(outcome.events);
  if (outcome.failures.empty()) return "Synced " + events + " upcoming events";
  const std::string failed = join_failures(outcome.failures, ", ");
  if (outcome.applied == 0) return "Calendar sync failed · " + failed;
  return "Partial sync · " + events + " events · failed: " + failed;
}

}  // namespace velmot::calendar
