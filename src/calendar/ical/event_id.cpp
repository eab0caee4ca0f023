/*
 * Builds the id of an occurrence by hashing its source name, UID and instant, each in a fixed
 * place.
 */
#include "calendar/ical/event_id.h"

#include "os/os.h"

namespace velmot::calendar::ical {
namespace {

// These words are part of the hashed bytes: changing one changes the ids of that source.
std::string_view display_name(storage::CalendarSource source) {
  switch (source) {
    case storage::CalendarSource::outlook: return "Outlook";
    case storage::CalendarSource::google: return "Google";
    case storage::CalendarSource::local: return "Local";
  }
  return "Local";
}

}  // namespace

std::string event_id(storage::CalendarSource source, std::string_view uid, std::int64_t instant_ms) {
  const std::string_view name = display_name(source);
  // Kept for the thread's next id: an import makes thousands of them.
  thread_local std::string bytes;
  bytes.clear();
  bytes += name;
  bytes += '\0';
  bytes += uid;
  bytes += '\0';
  const auto bits = static_cast<std::uint64_t>(instant_ms);
  // Highest byte first: 258 gives six zero bytes, then 1 and 2.
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
  std::string id;
  // Five characters of prefix and 64 hexadecimal digits.
  id.reserve(69);
  id = "ical-";
  os::append_sha256_hex(id, bytes);
  return id;
}

}  // namespace velmot::calendar::ical
