/*
 * Reads the state in two passes: a scan that checks the syntax and picks out the schema version,
 * then the full decode, which runs only when that version is not above the current one. A newer
 * document thus returns an error before anything is copied or decoded. A syntax or conversion
 * failure goes through the backup copy and comes back as a default AppData, so the caller sees
 * success.
 */
#include "storage/state_file.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "os/os.h"
#include "os/path.h"
#include "os/text.h"
#include "storage/app_data_json.h"
#include "storage/json_reader.h"

namespace velmot::storage {

namespace {

// Checks that the bytes are one JSON value and returns the top-level schema_version when it
// is a non-negative integer, as written; throws JsonReadError for a syntax error.
std::optional<std::string> scan_schema_version(std::string_view bytes) {
  JsonReader in(bytes);
  in.begin_document();
  std::optional<std::string> version;
  if (in.peek() == '{') {
    in.read_object([&](std::string key) {
      if (key == "schema_version") {
        const std::optional<std::string_view> digits = in.skip_value_keeping_unsigned_integer();
        // The text is kept rather than a number, so a version too large for an integer type still
        // compares. With a repeated key the last one counts, and a last value that is no such
        // integer clears the version.
        version = digits ? std::optional<std::string>(*digits) : std::nullopt;
      } else {
        in.skip_value();
      }
    });
  } else {
    in.skip_value();
  }
  in.end_document();
  return version;
}

// The digits carry no leading zeros, so a longer number is a larger one.
bool is_newer_than_current(std::string_view digits) {
  const std::string current = std::to_string(CURRENT_SCHEMA_VERSION);
  // Equal lengths compare digit by digit as text. If the current version were 9, "10" would be
  // newer by its length although it sorts before "9".
  return digits.size() != current.size() ? digits.size() > current.size() : digits > current;
}

}  // namespace

Result<AppData> preserve_invalid_state(const std::string& path, const Error& reading_error,
                                       const std::function<std::uint64_t()>& now_ms) {
  std::string stem(os::path_stem(path).value_or(""));
  if (stem.empty() || !os::is_valid_utf8(stem)) stem = "state";
  const std::string name = stem + ".corrupt-" + std::to_string(now_ms()) + ".json";
  const std::optional<std::string_view> folder = os::path_parent(path);
  const std::string backup = folder ? os::path_join(*folder, name) : name;
  // A failed copy must end in an error: a default state returned here would be saved over the only
  // copy of the data.
  if (Status copied = os::copy_file_over(path, backup); !copied) return copied.error();
  const std::string line =
      "Quorlin local state was invalid and has been preserved at " + backup + ": " + reading_error.text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return AppData{};
}

Result<AppData> load_state_file(const std::string& path, const std::function<std::uint64_t()>& now_ms) {
  Result<std::string> bytes = os::read_file(path);
  if (!bytes) {
    if (bytes.error().code == Errc::not_found) return AppData{};
    return bytes.error();
  }
  try {
    if (const std::optional<std::string> version = scan_schema_version(*bytes);
        version && is_newer_than_current(*version)) {
      return make_error("Quorlin data uses schema version " + *version + ", newer than this app supports (" +
                        std::to_string(CURRENT_SCHEMA_VERSION) + "). Update Quorlin before opening this data.");
    }
  } catch (const JsonReadError& e) {
    return preserve_invalid_state(path, make_error(e.text()), now_ms);
  }
  Result<AppData> data = decode_app_data(*bytes);
  if (!data) return preserve_invalid_state(path, data.error(), now_ms);
  return data;
}

}  // namespace velmot::storage
