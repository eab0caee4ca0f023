// The tray menu's "Start Velmot when I sign in": reads and writes the current user's Run value
// for the running velmot.exe (see sign_in_start.h for when it counts as on).
#pragma once

#include "os/result.h"

namespace velmot::app {

// Whether the item shows its check mark now.
bool sign_in_start_enabled();

// Turns the start at sign-in off when it is on for this copy; otherwise points the Run value at
// this copy and turns it on in Windows' Startup apps switch too, if that had turned it off.
Status toggle_sign_in_start();

}  // namespace velmot::app
