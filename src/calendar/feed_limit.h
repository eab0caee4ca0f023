// The largest calendar feed the program takes: the download stops past it, and the import
// refuses a text beyond it.
#pragma once

#include <cstddef>

namespace velmot::calendar {

inline constexpr std::size_t kMaxFeedBytes = 8388608;  // 8 MiB

}  // namespace velmot::calendar
