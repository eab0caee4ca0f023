// The two calendar feed links as kept in the protected credential file, their JSON plaintext and
// the file's place. The protection itself is Windows code (credential_vault.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/result.h"

namespace velmot::calendar::feed {

// Absent links mean "not connected".
struct CalendarCredentials {
  std::optional<std::string> outlook_ics_url;
  std::optional<std::string> google_ics_url;
  std::uint64_t saved_at_ms = 0;  // informational
  bool operator==(const CalendarCredentials&) const = default;
};

inline constexpr const char* kCredentialsFileName = "calendar-credentials.dpapi";
inline constexpr const char* kNoLocalAppData = "No local app-data directory";

// Compact JSON with the members in their fixed order, absent links as null.
std::string encode_credentials_json(const CalendarCredentials& credentials);
// Surrounding JSON white space is allowed; trailing text, a member given twice, wrong types and
// anything but an object are errors. Unknown members are ignored, a missing or null link is
// absent, a missing "saved_at_ms" is 0. Error texts are fixed and never quote the input.
Result<CalendarCredentials> decode_credentials_json(std::string_view plaintext);

// The folder that holds the credential file: LOCALAPPDATA (os::local_app_data) joined with
// "Quorlin", or without it the current directory joined with "Quorlin"; neither gives
// kNoLocalAppData.
Result<std::string> credentials_folder(const std::optional<std::string>& local_app_data,
                                       const Result<std::string>& current_dir);
// The credential file's path; creates its folder and any missing parents.
Result<std::string> credentials_path();

}  // namespace velmot::calendar::feed
