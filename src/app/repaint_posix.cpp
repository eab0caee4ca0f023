#include "app/signals.h"

namespace velmot::app {

// The Linux builds create no windows, so panel_window stays null and there is nothing to repaint.
void request_repaint() {}

}  // namespace velmot::app
