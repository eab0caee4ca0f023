// Start-up and shutdown report to the process's standard error, one line each.
#pragma once

#include <string_view>

namespace velmot::shared_state {

// Writes `line` and a line feed at once (no buffering), even from a windowed program that was
// given a standard error handle.
void write_standard_error_line(std::string_view line);

}  // namespace velmot::shared_state
