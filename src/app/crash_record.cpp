/*
 * Turns a crash time into a dump's file name and back, and decides from those names whether the
 * program ended unexpectedly since its last clean end. The evidence lies on disk: the dump names
 * in the crashes folder and a decimal number of milliseconds in a text file beside that folder.
 * crashed_since_clean_end gathers both and leaves the comparison to has_dump_after, so it has to
 * run before record_clean_end moves the number forward. Writing and parsing a name rely on the
 * same fixed offsets, so a change to one needs the matching change in the other.
 */
#include "app/crash_record.h"

#include <algorithm>
#include <charconv>

#include "calendar/zones/civil_time.h"
#include "os/os.h"
#include "os/path.h"
#include "storage/atomic_file.h"

namespace velmot::app {

namespace {

constexpr std::string_view kPrefix = "velmot-";
constexpr std::string_view kSuffix = ".dmp";
// "yyyymmdd-hhmmss-mmm"
constexpr std::size_t kTimeLength = 19;

// Fills exactly `digits` places from the right, so 7 in two places gives "07" and higher digits
// that do not fit are dropped. Returns the position after them, which lets the calls chain.
char* put_digits(char* out, std::uint64_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

// The caller must already know that `text` reaches at + count; nothing is checked here.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

CrashDumpName crash_dump_name(std::uint64_t unix_ms) {
  const std::int64_t seconds = static_cast<std::int64_t>(unix_ms / 1000);
  const calendar::zones::CivilDateTime t = calendar::zones::civil_from_seconds(seconds);
  // The 7 characters of the prefix, 19 of the time and 4 of the suffix, plus the NUL, fill the 31
  // exactly.
  CrashDumpName name{};
  char* out = std::copy(kPrefix.begin(), kPrefix.end(), name.data());
  out = put_digits(out, static_cast<std::uint64_t>(t.date.year), 4);
  out = put_digits(out, static_cast<std::uint64_t>(t.date.month), 2);
  out = put_digits(out, static_cast<std::uint64_t>(t.date.day), 2);
  *out++ = '-';
  out = put_digits(out, static_cast<std::uint64_t>(t.hour), 2);
  out = put_digits(out, static_cast<std::uint64_t>(t.minute), 2);
  out = put_digits(out, static_cast<std::uint64_t>(t.second), 2);
  *out++ = '-';
  out = put_digits(out, unix_ms % 1000, 3);
  out = std::copy(kSuffix.begin(), kSuffix.end(), out);
  *out = '\0';
  return name;
}

std::optional<std::uint64_t> crash_dump_time(std::string_view name) {
  // The exact length is tested first because the fixed indexes below depend on it.
  if (name.size() != kPrefix.size() + kTimeLength + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view time = name.substr(kPrefix.size(), kTimeLength);
  if (time[8] != '-' || time[15] != '-') return std::nullopt;
  const auto year = digits_at(time, 0, 4), month = digits_at(time, 4, 2), day = digits_at(time, 6, 2);
  const auto hour = digits_at(time, 9, 2), minute = digits_at(time, 11, 2), second = digits_at(time, 13, 2);
  const auto ms = digits_at(time, 16, 3);
  if (!year || !month || !day || !hour || !minute || !second || !ms) return std::nullopt;
  const calendar::zones::CivilDateTime t{{*year, *month, *day}, *hour, *minute, *second};
  // A year before 1970 gives negative seconds, which the unsigned cast would wrap into a huge
  // time, later than any real clean end.
  if (!calendar::zones::is_valid(t) || t.second == 60 || *year < 1970) return std::nullopt;
  return static_cast<std::uint64_t>(calendar::zones::seconds_from_civil(t)) * 1000 + static_cast<std::uint64_t>(*ms);
}

bool has_dump_after(const std::vector<std::string>& names, std::optional<std::uint64_t> clean_end_ms) {
  for (const std::string& name : names) {
    const std::optional<std::uint64_t> time = crash_dump_time(name);
    if (time && (!clean_end_ms || *time > *clean_end_ms)) return true;
  }
  return false;
}

std::string crash_folder(const std::string& data_folder) {
  return os::path_join(data_folder, std::string(kCrashFolderName));
}

bool crashed_since_clean_end(const std::string& data_folder) {
  const Result<std::vector<os::DirEntry>> entries = os::list_directory(crash_folder(data_folder));
  if (!entries) return false;  // no crash folder: no crash
  std::vector<std::string> names;
  for (const os::DirEntry& entry : *entries) {
    // A folder that happens to bear a dump's name does not count as a crash.
    if (entry.is_regular) names.push_back(entry.name);
  }
  std::optional<std::uint64_t> clean_end;
  if (const Result<std::string> text = os::read_file(os::path_join(data_folder, std::string(kCleanEndFileName)))) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be one number. An empty, overflowing or partly numeric file leaves
    // clean_end unset, and then any dump counts as new.
    if (error == std::errc() && end == text->data() + text->size()) clean_end = value;
  }
  return has_dump_after(names, clean_end);
}

Status record_clean_end(const std::string& data_folder, std::uint64_t now_ms) {
  return storage::write_file_atomically(os::path_join(data_folder, std::string(kCleanEndFileName)),
                                        std::to_string(now_ms));
}

}  // namespace velmot::app
