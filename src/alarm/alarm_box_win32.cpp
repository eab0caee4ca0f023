#include "alarm/alarm_box.h"

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>

#include "alarm/tone_player.h"
#include "os/utf16_win32.h"
#include "shared_state/signals.h"
#include "shared_state/watch_thread.h"

namespace velmot::alarm {

namespace {

constexpr UINT kPlainBoxFlags = MB_YESNOCANCEL | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST;  // 0x00050033

// The task dialog's own button ids, one per answer.
constexpr int kSnoozeShortId = 101;
constexpr int kSnoozeLongId = 102;
constexpr int kAcknowledgeId = 103;

bool stopping() { return shared_state::stop_requested.load(std::memory_order_acquire); }

BoxResult plain_box_result(int box_result) {
  switch (box_result) {
    case IDYES: return BoxResult::snooze_short;
    case IDNO: return BoxResult::snooze_long;
    case IDCANCEL: return BoxResult::cancel;
    default: return BoxResult::none;  // 0: the box could not be shown
  }
}

BoxResult task_dialog_result(int button) {
  switch (button) {
    case kSnoozeShortId: return BoxResult::snooze_short;
    case kSnoozeLongId: return BoxResult::snooze_long;
    case kAcknowledgeId: return BoxResult::acknowledge;
    case IDCANCEL: return BoxResult::dismissed;  // X, Escape, Alt+F4, or the closer's WM_CLOSE
    default: return BoxResult::none;
  }
}

using TaskDialogIndirectCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Only Common Controls 6, which the manifest asks for, has the task dialog; looked up at run time
// so that a program that got the older library still rings, with the plain box.
TaskDialogIndirectCall find_task_dialog() {
  // Kept loaded for the life of the process, as the alarm may ring at any time.
  const HMODULE controls = LoadLibraryW(L"comctl32.dll");
  return controls ? reinterpret_cast<TaskDialogIndirectCall>(
                        reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")))
                  : nullptr;
}

// Loaded while the program starts, before any thread runs: a first load of the library on the
// alarm thread while the main thread creates its first windows (whose classes the same library
// registers) could leave both waiting for each other.
const TaskDialogIndirectCall task_dialog_call = find_task_dialog();

struct DialogContext {
  const AnswerNow& answered;
  SoundTicket tone;
  std::optional<AlarmAnswer> answer;  // given by a button, passed on at once
};

// On top of every other topmost window, a full-screen player's included, and with the keyboard
// where Windows lets a program in the background take it (otherwise it flashes the taskbar button).
void bring_to_front(HWND box) {
  SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(box);
}

HRESULT CALLBACK on_notification(HWND box, UINT notification, WPARAM wparam, LPARAM, LONG_PTR data) {
  DialogContext& context = *reinterpret_cast<DialogContext*>(data);
  if (notification == TDN_CREATED) bring_to_front(box);
  if (notification == TDN_BUTTON_CLICKED && !context.answer) {
    // The closer acts only once the program stops; its WM_CLOSE arrives here as IDCANCEL.
    const AlarmAnswer answer = answer_of_box(task_dialog_result(static_cast<int>(wparam)), stopping());
    if (answer != AlarmAnswer::interrupted) {
      context.answer = answer;
      stop_tone(context.tone);
      context.answered(answer);
    }
  }
  return S_OK;  // the dialog closes on every button
}

// The task dialog's result, or nothing when it could not be shown.
std::optional<AlarmAnswer> show_task_dialog(const AlarmBoxText& text, const std::wstring& title, SoundTicket tone,
                                            const AnswerNow& answered, const shared_state::WatchThread& closer) {
  if (!task_dialog_call) return std::nullopt;
  const std::wstring main_line = os::widen(text.main_line);
  const std::wstring details = os::widen(text.details);
  const std::wstring snooze_short = os::widen(text.snooze_short);
  const std::wstring snooze_long = os::widen(text.snooze_long);
  const std::wstring acknowledge = os::widen(kAcknowledgeButton);
  const TASKDIALOG_BUTTON buttons[] = {
      {kSnoozeShortId, snooze_short.c_str()}, {kSnoozeLongId, snooze_long.c_str()}, {kAcknowledgeId, acknowledge.c_str()}};
  DialogContext context{answered, tone, std::nullopt};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = main_line.c_str();
  config.pszContent = details.c_str();
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = kSnoozeShortId;
  config.pfCallback = on_notification;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&context);
  int button = 0;
  if (FAILED(task_dialog_call(&config, &button, nullptr, nullptr))) return std::nullopt;
  if (context.answer) return context.answer;
  return answer_of_box(task_dialog_result(button), closer.acted());
}

}  // namespace

AlarmAnswer ring_alarm(const AlarmRing& ring, const AnswerNow& answered) {
  // Everything that can throw comes before the closer starts or runs while it owns its join.
  const std::wstring title = os::widen(kAlarmBoxTitle);
  const std::wstring fallback_message = os::widen(ring.text.fallback_message);
  // A modal box blocks its thread, so another one closes it by its title once the program stops.
  std::optional<shared_state::WatchThread> closer;
  try {
    closer.emplace(
        [&title] {
          if (!stopping()) return false;
          const HWND box = FindWindowW(nullptr, title.c_str());
          return box && PostMessageW(box, WM_CLOSE, 0, 0);
        },
        std::chrono::milliseconds(100));
  } catch (const std::system_error&) {
    std::abort();  // without its closer an open box would keep shutdown waiting forever
  }
  const SoundTicket tone = play_looping_tone(ring.wav, ToneStart::replace);
  std::optional<AlarmAnswer> answer = show_task_dialog(ring.text, title, tone, answered, *closer);
  if (!answer) {
    const int result = MessageBoxW(nullptr, fallback_message.c_str(), title.c_str(), kPlainBoxFlags);
    answer = answer_of_box(plain_box_result(result), closer->acted());
  }
  stop_tone(tone);
  closer->finish();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return *answer;
}

}  // namespace velmot::alarm
