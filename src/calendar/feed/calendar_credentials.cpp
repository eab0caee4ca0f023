/*
 * Converts the calendar links and their saving time to and from JSON text, and works out where
 * their file belongs. Both directions use the same member names. Decoding is all or nothing:
 * malformed text, a repeated member or a wrong type yields an error instead of partly filled
 * credentials. No file is read or written here, though credentials_path creates the folder.
 */
#include "calendar/feed/calendar_credentials.h"

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

#include "os/local_app_data.h"
#include "os/path.h"

namespace velmot::calendar::feed {

namespace {

using nlohmann::json;

constexpr const char* kOutlookKey = "outlook_ics_url";
constexpr const char* kGoogleKey = "google_ics_url";
constexpr const char* kSavedAtKey = "saved_at_ms";

// A missing link is written as null, which read_link takes the same way as an absent member. An
// empty string is still a link and comes back as one.
json link_value(const std::optional<std::string>& link) { return link ? json(*link) : json(nullptr); }

Result<std::optional<std::string>> read_link(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string())
    return make_error(std::string("calendar credentials: \"") + key + "\" must be a string or null");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

std::string encode_credentials_json(const CalendarCredentials& credentials) {
  nlohmann::ordered_json out;
  out[kOutlookKey] = link_value(credentials.outlook_ics_url);
  out[kGoogleKey] = link_value(credentials.google_ics_url);
  out[kSavedAtKey] = credentials.saved_at_ms;
  // The indent of -1 keeps the text on one line. Invalid UTF-8 is replaced, where the library's
  // default handler would throw.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<CalendarCredentials> decode_credentials_json(std::string_view plaintext) {
  // The reader itself keeps the last member of a repeated name, so repeats are caught here.
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  // Each open object has its own set of names, so {"a":{"a":1}} passes this check while
  // {"a":1,"a":2} sets the flag. Returning true keeps the parsed values; the flag is judged after
  // the parse.
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      open_objects.pop_back();
    } else if (event == json::parse_event_t::key && !open_objects.empty()) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated = true;
    }
    return true;
  };
  json value;
  try {
    value = json::parse(plaintext, watch);
  } catch (const json::parse_error& e) {
    // The reader's own message quotes the text it read, which may be a link: keep only the place.
    return make_error("calendar credentials: invalid JSON at byte " + std::to_string(e.byte));
  } catch (const json::exception&) {
    return make_error("calendar credentials: invalid JSON");  // a number beyond every width, for one
  }
  if (repeated) return make_error("calendar credentials: a member is given twice");
  if (!value.is_object()) return make_error("calendar credentials: expected a JSON object");

  CalendarCredentials out;
  Result<std::optional<std::string>> outlook = read_link(value, kOutlookKey);
  if (!outlook) return outlook.error();
  Result<std::optional<std::string>> google = read_link(value, kGoogleKey);
  if (!google) return google.error();
  out.outlook_ics_url = std::move(outlook).value();
  out.google_ics_url = std::move(google).value();
  if (const auto it = value.find(kSavedAtKey); it != value.end()) {
    // The parser marks only non-negative whole numbers as unsigned, so -1 and 1.0 are refused, and
    // so is null, unlike for the links. A missing member leaves the field at its initial value.
    if (!it->is_number_unsigned())
      return make_error("calendar credentials: \"saved_at_ms\" must be an unsigned integer");
    out.saved_at_ms = it->get<std::uint64_t>();
  }
  return out;
}

// Both places come in as arguments, so the choice itself asks the system nothing. The current
// directory counts only when there is no local_app_data, and its own error gives way to
// kNoLocalAppData.
Result<std::string> credentials_folder(const std::optional<std::string>& local_app_data,
                                       const Result<std::string>& current_dir) {
  if (local_app_data) return os::path_join(*local_app_data, "Quorlin");
  if (!current_dir) return make_error(kNoLocalAppData);
  return os::path_join(*current_dir, "Quorlin");
}

Result<std::string> credentials_path() {
  Result<std::string> folder = credentials_folder(os::local_app_data(), os::current_directory());
  if (!folder) return folder.error();
  // The folder is made before the path is handed out; if that fails, the caller gets the error and
  // no path.
  if (Status made = os::create_directories(*folder); !made) return made.error();
  return os::path_join(*folder, kCredentialsFileName);
}

}  // namespace velmot::calendar::feed
