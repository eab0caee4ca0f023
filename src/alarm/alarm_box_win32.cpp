#include "alarm/alarm_box.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "alarm/alarm_message.h"
#include "alarm/tone_player.h"
#include "os/utf16_win32.h"
#include "shared_state/signals.h"

namespace velmot::alarm {

namespace {

constexpr UINT kBoxFlags = MB_YESNOCANCEL | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST;  // 0x00050033

// Shared between the box's thread and its closer.
struct CloserFlags {
  std::atomic<bool> done{false};    // the box has returned
  std::atomic<bool> closed{false};  // the closer took it away
};

// A modal box blocks its thread, so another one watches for the stop and closes it by its title.
void close_when_stopping(const std::wstring& title, CloserFlags& flags) {
  while (!flags.done.load(std::memory_order_acquire)) {
    if (shared_state::stop_requested.load(std::memory_order_acquire)) {
      const HWND box = FindWindowW(nullptr, title.c_str());
      if (box && PostMessageW(box, WM_CLOSE, 0, 0)) {
        flags.closed.store(true, std::memory_order_release);
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

AlarmAnswer answer_of(int box_result) {
  switch (box_result) {
    case IDYES: return AlarmAnswer::snooze_short;
    case IDNO: return AlarmAnswer::snooze_long;
    case IDCANCEL: return AlarmAnswer::acknowledge;
    default: return AlarmAnswer::interrupted;  // 0: the box could not be shown
  }
}

}  // namespace

AlarmAnswer ring_alarm(const AlarmRing& ring) {
  const std::wstring title = os::widen(kAlarmBoxTitle);
  CloserFlags flags;
  std::thread closer;
  try {
    closer = std::thread(close_when_stopping, std::cref(title), std::ref(flags));
  } catch (const std::system_error&) {
    std::abort();  // without its closer an open box would keep shutdown waiting forever
  }
  const SoundTicket tone = play_looping_tone(ring.wav, ToneStart::replace);
  const int result = MessageBoxW(nullptr, os::widen(ring.message).c_str(), title.c_str(), kBoxFlags);
  stop_tone(tone);
  flags.done.store(true, std::memory_order_release);
  closer.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // WM_CLOSE makes the box answer Cancel, which here is no acknowledgement.
  if (flags.closed.load(std::memory_order_acquire)) return AlarmAnswer::interrupted;
  return answer_of(result);
}

}  // namespace velmot::alarm
