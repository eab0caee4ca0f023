// The JSON form of AppData, shared by the local state file and every cloud file: compact, fields
// in a fixed order, absent optional values as null, unknown fields ignored when reading.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"
#include "storage/app_data.h"

namespace velmot::storage {

// The document bytes: one JSON object without any white space. Fails only for a record holding
// text that is not valid UTF-8, which no reader could take back.
Result<std::string> encode_app_data(const AppData& data);
// A JSON array holding each event in its document form, in the given order.
Result<std::string> encode_calendar_events(const std::vector<CalendarEvent>& events);
// The same bytes handed to `write` in pieces of some tens of kilobytes, so a list of thousands is
// never held whole; fails as encode_calendar_events does, before anything is handed on.
Status write_calendar_events(const std::vector<CalendarEvent>& events,
                             const std::function<void(std::string_view)>& write);

// Strict typed reading of one document; the first problem ends it, and the error text names the
// problem and its byte offset ("number too large at byte 57").
Result<AppData> decode_app_data(std::string_view bytes);

}  // namespace velmot::storage
