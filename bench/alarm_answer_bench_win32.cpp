// From the click on an alarm box's button to the answer in state.json, end to end under Wine:
// velmot.exe with a run of local reminders due one after another (and a cloud folder, as a user
// of two computers has), each box answered with a click on "Yes"; the state file is watched
// every few milliseconds. Prints the median and the spread of the click-to-file times, and of
// the click-to-box-gone times beside them. The program times itself (no Google Benchmark here).
//
//   alarm_answer_bench_win32.exe [--alarms N]     (scripts/bench runs it under Wine)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

int run(int alarms) {
  test_support::TempDir dir;
  const std::string local_app_data = dir.file("LocalAppData");
  const std::string one_drive = dir.file("OneDrive");
  const std::string data_folder = os::path_join(local_app_data, "Quorlin");
  const std::string state_path = os::path_join(data_folder, "state.json");
  if (!os::create_directories(data_folder) || !os::create_directories(os::path_join(one_drive, "Quorlin"))) return 1;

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
  if (!os::write_file(state_path, *storage::encode_app_data(data), false)) return 1;

  e2e::EnvChanges env = e2e::own_profile(local_app_data);
  env["OneDrive"] = one_drive;
  e2e::VelmotProcess velmot(dir.path(), env);
  std::vector<double> to_file, to_gone;
  for (int i = 0; i < alarms; ++i) {
    const std::string id = "local-bench-" + std::to_string(100 + i);
    HWND box = nullptr;
    if (!e2e::wait_until([&] { return (box = FindWindowW(L"#32770", kBoxTitle)) != nullptr; })) {
      std::fprintf(stderr, "no alarm box for %s: %s\n", id.c_str(), velmot.error_output().c_str());
      return 1;
    }
    e2e::wait_until([&] { return GetForegroundWindow() == box; });
    Sleep(300);  // the box has drawn itself and takes clicks
    const std::wstring state_file = os::widen(state_path);
    std::optional<std::uint64_t> seen = write_time(state_file);
    const auto click = Clock::now();
    if (!e2e::click_like_a_user(GetDlgItem(box, IDYES))) return 1;
    std::optional<double> gone;
    for (;;) {
      if (!gone && !IsWindow(box)) gone = ms_since(click);
      if (const std::optional<std::uint64_t> now_seen = write_time(state_file); now_seen != seen) {
        seen = now_seen;
        if (answered(state_path, id)) break;
      }
      if (ms_since(click) > 30'000) {
        std::fprintf(stderr, "no answer stored for %s\n", id.c_str());
        return 1;
      }
      Sleep(2);
    }
    to_file.push_back(ms_since(click));
    if (!gone) gone = to_file.back();
    to_gone.push_back(*gone);
    std::printf("%s: box gone after %.0f ms, answer stored after %.0f ms\n", id.c_str(), *gone, to_file.back());
  }
  PostMessageW(velmot.find_window(L"QuorlinMessageWindow"), WM_COMMAND, 1004, 0);  // "Exit"
  velmot.wait_exit();
  std::printf("alarm answer, click to state.json: median %.0f ms (min %.0f, max %.0f) over %d alarms\n",
              percentile(to_file, 0.5), percentile(to_file, 0), percentile(to_file, 1), alarms);
  std::printf("alarm answer, click to box gone: median %.0f ms (min %.0f, max %.0f)\n", percentile(to_gone, 0.5),
              percentile(to_gone, 0), percentile(to_gone, 1));
  std::fputs(velmot.error_output().c_str(), stdout);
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
