// What one sync pass tells the user: the short reason for a feed's failure message and the
// status line of the panel. Feed links never reach these texts; the messages they shorten are
// fixed sentences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmot::calendar {

inline constexpr const char* kFeedsNotConnected = "Calendar feeds not connected";
inline constexpr const char* kSettingsUnreadable = "Calendar settings could not be read";
inline constexpr const char* kSettingsChangedSyncing = "Calendar settings changed · syncing";

// "HTTP 404", "connection failed", "invalid calendar data", "invalid feed URL", "too many
// recurring events", "feed exceeds 8 MB", or "sync failed" for anything else.
std::string short_reason(std::string_view message);

struct PassOutcome {
  std::size_t attempted = 0;
  std::size_t applied = 0;
  std::uint64_t events = 0;           // summed over the applied feeds
  std::vector<std::string> failures;  // "Outlook: connection failed"
  bool stale = false;                 // a result was dropped because its link changed meanwhile
};

std::string status_text(const PassOutcome& outcome);

// The failure entries joined with `separator`.
std::string join_failures(const std::vector<std::string>& failures, std::string_view separator);

}  // namespace velmot::calendar
