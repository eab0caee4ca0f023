// The user-interface run of the main thread: window classes, the "TaskbarCreated" number, the
// hidden message window with its tray icon and retry timer, and the message loop.
#pragma once

#include "os/result.h"

namespace velmot::app {

// Returns when WM_QUIT arrives; fails with the first step that could not be done.
Status run_user_interface();

}  // namespace velmot::app
