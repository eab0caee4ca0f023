// The credential file: the feed links encrypted for the current Windows user with the Windows
// data-protection service. The file is exactly the protected blob, nothing before or after it.
// Windows build only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calendar/feed/calendar_credentials.h"
#include "os/file_replace.h"
#include "os/result.h"

namespace velmot::calendar::feed {

enum class CredentialsState { not_configured, loaded, unreadable };

struct LoadedCredentials {
  CredentialsState state = CredentialsState::not_configured;
  CalendarCredentials credentials;  // when loaded
  std::string error;                // when unreadable: a system or reader text, never a link
};

// Not configured when the file's metadata cannot be read. Creates the folder.
LoadedCredentials load_calendar_credentials();
// A link that is empty after trimming is stored as none. The old file stays intact until the
// final rename succeeds; a failed rename leaves the temporary file for the next save to overwrite.
// The temporary file is flushed to the disk before the rename (os::replace_file).
Status save_calendar_credentials(const std::optional<std::string>& outlook_ics_url,
                                 const std::optional<std::string>& google_ics_url, std::uint64_t now_ms,
                                 const os::ReplaceSteps& steps = os::system_replace_steps());

}  // namespace velmot::calendar::feed
