// A minidump for every crash: an unhandled exception, std::terminate and a failed fatal check
// (abort) each write one into the crashes folder beside state.json, and the process then ends
// with a non-zero code through Windows' error reporting, which starts a program registered for
// restart again.
#pragma once

#include <string>

namespace velmot::app {

// From here on; `data_folder` is where state.json lives (its crashes folder is made when the
// first dump is written). Call once, early, on the main thread.
void install_crash_handler(const std::string& data_folder);

}  // namespace velmot::app
