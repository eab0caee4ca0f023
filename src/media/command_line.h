// Windows command lines: each argument quoted so that the receiving program's standard
// parser (CommandLineToArgvW, the C runtime) gives back exactly that argument.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmot::media {

// An argument without blanks, tabs or quotes stays as it is; otherwise it is enclosed in
// quotes, with each quote and the backslashes before a quote (or before the closing one) doubled.
std::string quote_command_line_argument(std::string_view argument);
// The arguments quoted and joined with single blanks.
std::string command_line(const std::vector<std::string>& arguments);

}  // namespace velmot::media
