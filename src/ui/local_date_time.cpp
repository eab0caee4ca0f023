/*
 * Joins the computer's zone conversion to the panel's date text.
 */
#include "ui/local_date_time.h"

#include "os/local_time.h"
#include "ui/panel_text.h"

namespace velmot::ui {

std::string format_local_date_time(std::uint64_t ms) { return format_date_time(os::local_date_time(ms)); }

}  // namespace velmot::ui
