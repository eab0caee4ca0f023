// Stable identities of imported calendar occurrences.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/app_data.h"

namespace velmot::calendar::ical {

// "ical-" and the SHA-256 of the source's display name ("Outlook", "Google", "Local"), a zero
// byte, the UID, a zero byte and the instant as a big-endian signed 64-bit number, in lowercase
// hexadecimal. The same slot of a series keeps its id whatever else changes.
std::string event_id(storage::CalendarSource source, std::string_view uid, std::int64_t instant_ms);

}  // namespace velmot::calendar::ical
