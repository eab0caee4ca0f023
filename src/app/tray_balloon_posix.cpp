#include "shared_state/tray_balloon.h"

namespace velmot::app {

// The Linux builds have no notification area: shared_state::tray_window is never set.
bool show_tray_balloon(std::string_view) { return false; }

}  // namespace velmot::app
