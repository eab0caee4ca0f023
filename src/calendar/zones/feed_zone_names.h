// Feeds from Windows name their zones with Windows names ("W. Europe Standard Time"); the import
// rewrites them to IANA names before parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmot::calendar::zones {

// Replaces, for every Windows name W of the zone table, the forms "TZID:" W CR, "TZID:" W LF,
// "X-WR-TIMEZONE:" W CR, "X-WR-TIMEZONE:" W LF, "TZID=" '"' W '"', "TZID=" W ":" and
// "TZID=" W ";" by the same forms with the IANA name. Exact and case-sensitive; the delimiters
// keep a shorter name from matching inside a longer one.
std::string rewrite_windows_zone_names(std::string_view text);
// The same, or nothing when no name needs replacing.
std::optional<std::string> rewritten_windows_zone_names(std::string_view text);

}  // namespace velmot::calendar::zones
