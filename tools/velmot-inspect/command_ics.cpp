/*
 * Turns a calendar feed into a JSON array of events, with the current time given as an argument
 * instead of read from a clock. The arguments are checked first, then the optional zone is
 * applied, and only then is the input mapped or read, imported and written out. Exit code 2 stands
 * for bad arguments or an unknown zone, 1 for a failure in reading, importing or writing.
 */
#include "command.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "calendar/ical/ical_import.h"
#include "calendar/zones/time_zone.h"
#include "os/os.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"

namespace {

using velmot::storage::CalendarSource;

bool parse_u64(const std::string& text, std::uint64_t& out) {
  // The largest 64-bit value has 20 digits, so longer text is refused, even when it is padded with
  // zeros.
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently: v * 10 + digit fits
    // exactly when v is at most (UINT64_MAX - digit) / 10.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}

constexpr const char* kUsage = "usage: velmot-inspect ics FILE --source outlook|google --now MS [--zone IANA]";

}  // namespace

VELMOT_INSPECT_COMMAND(ics, "ics FILE --source outlook|google --now MS [--zone IANA]",
                       "import a feed (- for standard input) and write its events as a JSON array") {
  std::optional<std::string> file;
  std::optional<CalendarSource> source;
  std::optional<std::uint64_t> now;
  std::optional<std::string> zone;
  bool valid = true;
  for (std::size_t i = 0; valid && i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that comes last without its value matches no branch below and ends up as invalid,
    // because a file name may not start with "--".
    const bool has_value = i + 1 < args.size();
    if (a == "--source" && has_value) {
      const std::string& v = args[++i];
      if (v == "outlook")
        source = CalendarSource::outlook;
      else if (v == "google")
        source = CalendarSource::google;
      else
        valid = false;
    } else if (a == "--now" && has_value) {
      std::uint64_t v = 0;
      valid = parse_u64(args[++i], v);
      // Set even when parsing failed; the valid flag then ends the loop and leads to the usage
      // message.
      now = v;
    } else if (a == "--zone" && has_value) {
      zone = args[++i];
    } else if (!file && (a == "-" || !a.starts_with("--"))) {
      file = a;
    } else {
      valid = false;
    }
  }
  // A bad value counts even after a good one for the same option.
  if (!valid || !file || !source || !now) {
    velmot::inspect::write_stderr_line(kUsage);
    return 2;
  }
  if (zone) {
    const velmot::calendar::zones::TimeZone* z = velmot::calendar::zones::find_zone(*zone);
    if (!z) {
      velmot::inspect::write_stderr_line("unknown time zone: " + *zone);
      return 2;
    }
    // The import takes no zone argument, so the override is put in place before it runs.
    velmot::calendar::zones::set_local_zone_override(z);
  }
  // A file is mapped copy-on-write, so the import reads it where the system caches it and copies
  // only the pages it changes; standard input, or a file that cannot be mapped, is read.
  std::optional<velmot::os::MappedFile> mapped;
  if (*file != "-") {
    // A failed mapping is no error yet: the read below tries the same name and reports its own
    // message.
    if (velmot::Result<velmot::os::MappedFile> m = velmot::os::MappedFile::open(*file)) mapped = std::move(*m);
  }
  std::string bytes;
  if (!mapped) {
    std::string error;
    if (!velmot::inspect::read_input(*file, bytes, error)) {
      velmot::inspect::write_stderr_line(error);
      return 1;
    }
  }
  // The mapping or the moved text is changed in place, so neither is used as input again
  // afterwards.
  const auto events = mapped ? velmot::calendar::ical::import_calendar_feed_in_place(mapped->bytes(), *source, *now)
                             : velmot::calendar::ical::import_calendar_feed_in_place(std::move(bytes), *source, *now);
  if (!events) {
    velmot::inspect::write_stderr_line(events.error().text);
    return 1;
  }
  const velmot::Status written = velmot::storage::write_calendar_events(
      *events, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  if (!written) {
    velmot::inspect::write_stderr_line(written.error().text);
    return 1;
  }
  std::fflush(stdout);
  return 0;
}
