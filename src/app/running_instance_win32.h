// What a second start of velmot.exe does while another one runs in the session.
#pragma once

namespace velmot::app {

// Asks the running instance to show its panel, as a tray click does. Does nothing when its
// message window cannot be found (it is still starting, or it is going).
void show_running_instance_panel();

}  // namespace velmot::app
