// The alarm box on the screen: the looping tone and the modal message box, with the closer
// that takes the box away when the program stops. Declared without Windows types so that the
// portable worker can name it; defined in alarm_box_win32.cpp.
#pragma once

#include <string>

#include "alarm/alarm_answer.h"

namespace velmot::alarm {

struct AlarmRing {
  std::string message;  // alarm_message
  std::string wav;      // alarm_tone_wav of the stored tone level
};

// Plays the tone in a loop and shows the box "Quorlin Calendar Alarm" until it is answered.
// While it is open a closer thread watches stop_requested and then closes the box, which
// counts as interrupted, as does a box that could not be shown.
AlarmAnswer ring_alarm(const AlarmRing& ring);

}  // namespace velmot::alarm
