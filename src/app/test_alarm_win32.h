// The tray's "Test alarm sound".
#pragma once

namespace velmot::app {

// Plays the alarm tone for five seconds on its own thread.
void play_test_alarm();

}  // namespace velmot::app
