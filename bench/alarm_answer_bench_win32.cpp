// From the click on an alarm box's button to the answer in state.json, end to end under Wine:
// velmot.exe with a run of local reminders due one after another (and a cloud folder, as a user
// of two computers has), each box answered with a click on "Snooze 5 minutes"; the state file is
// watched every few milliseconds. Prints the median and the spread of the click-to-file times,
// and of the click-to-box-gone times beside them. Then the same for a minimal program's own
// message box (minimal_box_win32.exe, which writes a file once its box has returned), clicked
// the same way in the same run: what Wine itself holds shows there. The program times itself
// (no Google Benchmark here).
//
//   alarm_answer_bench_win32.exe [--alarms N]     (scripts/bench runs it under Wine)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/utf16_win32.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "test_support/temp_dir.h"

namespace velmot::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint64_t kMinute = 60'000;
constexpr wchar_t kBoxTitle[] = L"Quorlin Calendar Alarm";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

// The last write time of the state file, read without opening it: a reader holding the file
// open would make velmot.exe's replace of it wait and try again, and so slow down what is timed.
std::optional<std::uint64_t> write_time(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  return (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
}

bool answered(const std::string& state_path, const std::string& id) {
  Result<std::string> bytes = os::read_file(state_path);
  if (!bytes) return false;
  Result<storage::AppData> data = storage::decode_app_data(*bytes);
  if (!data) return false;
  const auto it = data->calendar_events.find(id);
  return it != data->calendar_events.end() && it->second.snooze_until_ms.has_value();
}

struct Timing {
  double to_file = 0;
  double to_gone = 0;
};

// Clicks `button` of `box` once it is in front and has drawn itself, then polls every 2 ms until
// `stored` holds and the box has gone, timing both from the click. A click that Wine lost (the box
// neither answered nor going after five seconds) is given again, and the time runs from then.
std::optional<Timing> click_and_time(HWND box, HWND button, const std::function<bool()>& stored) {
  e2e::wait_until([&] { return GetForegroundWindow() == box; });
  Sleep(300);  // the box has drawn itself and takes clicks
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto click = Clock::now();
    if (!e2e::click_like_a_user(button)) return std::nullopt;
    std::optional<double> to_file, to_gone;
    while (!to_file || !to_gone) {
      if (!to_gone && !IsWindow(box)) to_gone = ms_since(click);
      if (!to_file && stored()) to_file = ms_since(click);
      if (!to_file && !to_gone && ms_since(click) > 5'000) break;
      if (ms_since(click) > 30'000) return std::nullopt;
      Sleep(2);
    }
    if (to_file && to_gone) return Timing{*to_file, *to_gone};
    std::fprintf(stderr, "a click was lost; clicking again\n");
  }
  return std::nullopt;
}

void print(const char* what, const std::vector<Timing>& timings) {
  std::vector<double> to_file, to_gone;
  for (const Timing& t : timings) {
    to_file.push_back(t.to_file);
    to_gone.push_back(t.to_gone);
  }
  std::printf("%s, click to file: median %.0f ms (min %.0f, max %.0f) over %zu clicks\n", what,
              percentile(to_file, 0.5), percentile(to_file, 0), percentile(to_file, 1), timings.size());
  std::printf("%s, click to box gone: median %.0f ms (min %.0f, max %.0f)\n", what, percentile(to_gone, 0.5),
              percentile(to_gone, 0), percentile(to_gone, 1));
}

HWND find_button(HWND box, const wchar_t* text) {
  return FindWindowExW(box, nullptr, L"Button", text);
}

// velmot.exe's alarm boxes, each answered with its short snooze.
std::optional<std::vector<Timing>> time_velmot(int alarms) {
  test_support::TempDir dir;
  const std::string local_app_data = dir.file("LocalAppData");
  const std::string one_drive = dir.file("OneDrive");
  const std::string data_folder = os::path_join(local_app_data, "Quorlin");
  const std::string state_path = os::path_join(data_folder, "state.json");
  if (!os::create_directories(data_folder) || !os::create_directories(os::path_join(one_drive, "Quorlin"))) {
    return std::nullopt;
  }

  storage::AppData data;
  data.updated_at_ms = 1;
  const std::uint64_t now = os::now_ms();
  for (int i = 0; i < alarms; ++i) {
    storage::CalendarEvent e;
    e.id = "local-bench-" + std::to_string(100 + i);
    e.title = "Bench " + std::to_string(100 + i);
    e.start_ms = now + 5 * kMinute - 60'000 + static_cast<std::uint64_t>(i) * 100;  // due in this order
    e.end_ms = e.start_ms + 30 * kMinute;
    e.source = storage::CalendarSource::local;
    e.updated_at_ms = 1;
    data.calendar_events[e.id] = e;
  }
  if (!os::write_file(state_path, *storage::encode_app_data(data), false)) return std::nullopt;

  e2e::EnvChanges env = e2e::own_profile(local_app_data);
  env["OneDrive"] = one_drive;
  e2e::VelmotProcess velmot(dir.path(), env);
  const std::wstring state_file = os::widen(state_path);
  std::vector<Timing> timings;
  for (int i = 0; i < alarms; ++i) {
    const std::string id = "local-bench-" + std::to_string(100 + i);
    HWND box = nullptr;
    if (!e2e::wait_until([&] { return (box = FindWindowW(L"#32770", kBoxTitle)) != nullptr; })) {
      std::fprintf(stderr, "no alarm box for %s: %s\n", id.c_str(), velmot.error_output().c_str());
      return std::nullopt;
    }
    HWND snooze = nullptr;  // the box exists a moment before its buttons
    e2e::wait_until([&] { return (snooze = find_button(box, L"Snooze 5 minutes")) != nullptr; });
    std::optional<std::uint64_t> seen = write_time(state_file);
    const std::optional<Timing> t = click_and_time(box, snooze, [&] {
      const std::optional<std::uint64_t> now_seen = write_time(state_file);
      if (now_seen == seen) return false;
      seen = now_seen;
      return answered(state_path, id);
    });
    if (!t) {
      std::fprintf(stderr, "no answer stored for %s\n", id.c_str());
      return std::nullopt;
    }
    std::printf("%s: box gone after %.0f ms, answer stored after %.0f ms\n", id.c_str(), t->to_gone, t->to_file);
    timings.push_back(*t);
  }
  PostMessageW(velmot.find_window(L"QuorlinMessageWindow"), WM_COMMAND, 1004, 0);  // "Exit"
  velmot.wait_exit();
  std::fputs(velmot.error_output().c_str(), stdout);
  return timings;
}

// The minimal program's boxes, each answered with its OK.
std::optional<std::vector<Timing>> time_minimal_box(int clicks) {
  test_support::TempDir dir;
  const std::string answers = dir.file("answers.txt");
  e2e::VelmotProcess program(dir.path(), {{"MINIMAL_BOX_COUNT", std::to_string(clicks)}},
                             e2e::windows_path(MINIMAL_BOX_EXE));
  std::vector<Timing> timings;
  for (int i = 1; i <= clicks; ++i) {
    HWND box = nullptr;
    // The box of this round: the one before has gone.
    if (!e2e::wait_until([&] { return (box = FindWindowW(L"#32770", L"Minimal Box")) != nullptr; })) return std::nullopt;
    HWND ok = nullptr;
    e2e::wait_until([&] { return (ok = GetDlgItem(box, IDOK)) != nullptr; });
    const std::optional<Timing> t = click_and_time(box, ok, [&] {
      Result<std::string> text = os::read_file(answers);
      return text && *text == std::to_string(i);
    });
    if (!t) return std::nullopt;
    timings.push_back(*t);
  }
  program.wait_exit();
  return timings;
}

int run(int alarms) {
  const std::optional<std::vector<Timing>> velmot = time_velmot(alarms);
  if (!velmot) return 1;
  const std::optional<std::vector<Timing>> minimal = time_minimal_box(alarms);
  if (!minimal) {
    std::fprintf(stderr, "the minimal program's box was not answered\n");
    return 1;
  }
  print("alarm answer in velmot.exe (its file: state.json)", *velmot);
  print("minimal program's own MessageBox (its file: answers.txt)", *minimal);
  return 0;
}

}  // namespace
}  // namespace velmot::bench

int main(int argc, char** argv) {
  int alarms = 7;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--alarms") == 0) alarms = std::max(1, std::atoi(argv[i + 1]));
  }
  return velmot::bench::run(alarms);
}
