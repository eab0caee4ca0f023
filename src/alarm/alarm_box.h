// The alarm box on the screen: the looping tone and the modal box, with the closer that takes the
// box away when the program stops. Declared without Windows types so that the portable worker
// can name it; defined in alarm_box_win32.cpp.
#pragma once

#include <functional>
#include <string>

#include "alarm/alarm_answer.h"
#include "alarm/alarm_message.h"

namespace velmot::alarm {

struct AlarmRing {
  AlarmBoxText text;  // alarm_box_text
  std::string wav;    // alarm_tone_wav of the stored tone level
};

// Called with the user's answer the moment it is given, while the box is still on its way out.
using AnswerNow = std::function<void(AlarmAnswer)>;

// Plays the tone in a loop and shows the task dialog "Quorlin Calendar Alarm" (the plain message
// box of the same title where the task dialog cannot be shown) until it is answered. While it is
// open a closer thread watches stop_requested and then closes the box, which counts as
// interrupted, as does a box that could not be shown. The task dialog hands a button's answer to
// `answered` before it goes: a window takes its time to go (under Wine without a window manager
// two seconds), and an answer kept until then could be lost with the lid closed.
AlarmAnswer ring_alarm(const AlarmRing& ring, const AnswerNow& answered);

}  // namespace velmot::alarm
