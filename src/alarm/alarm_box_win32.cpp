#include "alarm/alarm_box.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>

#include "alarm/alarm_message.h"
#include "alarm/tone_player.h"
#include "os/utf16_win32.h"
#include "shared_state/signals.h"
#include "shared_state/watch_thread.h"

namespace velmot::alarm {

namespace {

constexpr UINT kBoxFlags = MB_YESNOCANCEL | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST;  // 0x00050033

BoxResult result_of(int box_result) {
  switch (box_result) {
    case IDYES: return BoxResult::yes;
    case IDNO: return BoxResult::no;
    case IDCANCEL: return BoxResult::cancel;
    default: return BoxResult::none;  // 0: the box could not be shown
  }
}

}  // namespace

AlarmAnswer ring_alarm(const AlarmRing& ring) {
  // Everything that can throw comes before the closer starts or runs while it owns its join.
  const std::wstring title = os::widen(kAlarmBoxTitle);
  const std::wstring message = os::widen(ring.message);
  // A modal box blocks its thread, so another one closes it by its title once the program stops.
  std::optional<shared_state::WatchThread> closer;
  try {
    closer.emplace(
        [&title] {
          if (!shared_state::stop_requested.load(std::memory_order_acquire)) return false;
          const HWND box = FindWindowW(nullptr, title.c_str());
          return box && PostMessageW(box, WM_CLOSE, 0, 0);
        },
        std::chrono::milliseconds(100));
  } catch (const std::system_error&) {
    std::abort();  // without its closer an open box would keep shutdown waiting forever
  }
  const SoundTicket tone = play_looping_tone(ring.wav, ToneStart::replace);
  const int result = MessageBoxW(nullptr, message.c_str(), title.c_str(), kBoxFlags);
  stop_tone(tone);
  closer->finish();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return answer_of_box(result_of(result), closer->acted());
}

}  // namespace velmot::alarm
