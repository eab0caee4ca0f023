// How often the stored state is written when nothing changes, and how large it grows.
//
// The live soak (the default) runs the real velmot.exe under Wine with two subscribed feeds of
// about 450 events, served over HTTPS on port 443 of localhost by calendar_feed_server.py, and a
// OneDrive folder that holds another computer's device file. It counts the replacements of
// state.json and of velmot.exe's own device file: in the minute after the first sync, then with
// nothing changing, then with the stand-in player playing an episode, and prints them per hour.
// Writes are counted from the folders' change notifications.
//
// --year runs no velmot.exe: two computers simulated with the program's own functions over one
// cloud folder live a year, a day a step, with a feed edited every day (titles changed, events
// cancelled and added), ended events forgotten and alarms answered, and it prints the size of
// the first computer's state.json and device file as the days pass.
//
//   python3 tests/e2e/calendar_feed_server.py --wine-exec scripts/wine-exec state_soak_bench_win32.exe
//       [--settle-seconds N] [--idle-seconds N] [--play-seconds N]
//   (VELMOT_SOAK_EXE, a Windows path, names another velmot.exe to soak)
//   state_soak_bench_win32.exe --year
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarm/alarm_answer.h"
#include "alarm/alarm_schedule.h"
#include "calendar/apply_feed_events.h"
#include "calendar/feed/credential_vault.h"
#include "calendar/feed/feed_server/trusted_authority_win32.h"
#include "calendar/ical/event_id.h"
#include "calendar/zones/civil_time.h"
#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/utf16_win32.h"
#include "storage/alarm_settings.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "storage/cloud_state.h"
#include "storage/state_store.h"
#include "test_support/temp_dir.h"

namespace velmot::bench {
namespace {

using storage::CalendarEvent;
using storage::CalendarSource;
namespace zones = calendar::zones;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr WPARAM kExitCommand = 1004;

// ---- the live soak ----

std::string ics_time(std::int64_t ms) {
  const zones::CivilDate d = zones::civil_from_days(ms / kDayMs);
  const std::int64_t s = (ms % kDayMs) / 1000;
  char text[24];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", d.year, d.month, d.day, static_cast<int>(s / 3600),
                static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return text;
}

std::string vevent(const std::string& uid, std::int64_t start, std::int64_t length, const std::string& title,
                   const char* rule) {
  std::string e = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nLAST-MODIFIED:20260101T000000Z\r\n";
  e += "DTSTART:" + ics_time(start) + "\r\nDTEND:" + ics_time(start + length) + "\r\n";
  if (rule) e += std::string("RRULE:") + rule + "\r\n";
  e += "SUMMARY:" + title + "\r\nEND:VEVENT\r\n";
  return e;
}

// `series` daily series and `singles` single events over the coming 60 days, from tomorrow on.
std::string soak_feed(const std::string& name, int series, int singles, std::int64_t tomorrow) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmot soak//EN\r\n";
  for (int s = 0; s < series; ++s) {
    text += vevent(name + "-daily-" + std::to_string(s), tomorrow * kDayMs + (7 + 2 * s) * kHourMs, kHourMs / 2,
                   name + " daily " + std::to_string(s), "FREQ=DAILY;COUNT=59");
  }
  for (int i = 0; i < singles; ++i) {
    const std::int64_t start = (tomorrow + i % 58) * kDayMs + (12 + i / 58) * kHourMs;
    text +=
        vevent(name + "-single-" + std::to_string(i), start, kHourMs, name + " meeting " + std::to_string(i), nullptr);
  }
  return text + "END:VCALENDAR\r\n";
}

// Another computer's shared copy: an episode in progress and an event of its own.
std::string other_computer_document(std::uint64_t now) {
  storage::AppData doc;
  doc.updated_at_ms = now;
  storage::MediaProgress episode;
  episode.key = "show:the office:s02e05";
  episode.title = "The Office";
  episode.episode = storage::EpisodeInfoSerde{"The Office", 2, 5};
  episode.position_ms = 600'000;
  episode.duration_ms = 1'300'000;
  episode.updated_at_ms = now;
  doc.media[episode.key] = episode;
  CalendarEvent reminder;
  reminder.id = "local-other-computer";
  reminder.title = "Call the plumber";
  reminder.start_ms = now + 3 * kDayMs;
  reminder.end_ms = reminder.start_ms + 15 * 60'000;
  reminder.alarm_at_ms = reminder.start_ms;
  reminder.updated_at_ms = now;
  doc.calendar_events[reminder.id] = reminder;
  return *storage::encode_app_data(doc);
}

// Counts the replacements of files in one folder as Windows reports them. Every write of the
// program goes to a temporary file that is then moved over the target, so each write is one
// rename to the target's name (or, for a target that did not exist, one added file).
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder)
      : folder_(os::own_file_handle(CreateFileW(
            os::widen(folder).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr))),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    ok_ = folder_ && event_ && arm();
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() {
    if (ok_) {
      CancelIoEx(folder_.get(), &overlapped_);
      DWORD ignored = 0;
      GetOverlappedResult(folder_.get(), &overlapped_, &ignored, TRUE);
    }
  }

  bool ok() const { return ok_; }
  // True when the system's queue overflowed at some point, so the counts are lower bounds.
  bool lost() const { return lost_; }
  int writes(const std::string& name) const {
    const auto it = writes_.find(os::widen(name));
    return it == writes_.end() ? 0 : it->second;
  }

  // Takes what arrived within `wait_ms`.
  void poll(DWORD wait_ms) {
    if (!ok_ || WaitForSingleObject(event_.get(), wait_ms) != WAIT_OBJECT_0) return;
    DWORD bytes = 0;
    if (!GetOverlappedResult(folder_.get(), &overlapped_, &bytes, FALSE)) {
      ok_ = false;
      return;
    }
    if (bytes == 0) lost_ = true;
    for (DWORD at = 0; bytes != 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
      if (info->Action == FILE_ACTION_RENAMED_NEW_NAME || info->Action == FILE_ACTION_ADDED) {
        ++writes_[std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t))];
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    ok_ = arm();
  }

 private:
  bool arm() {
    ResetEvent(event_.get());
    overlapped_ = {};
    overlapped_.hEvent = event_.get();
    return ReadDirectoryChangesW(folder_.get(), buffer_, sizeof buffer_, FALSE,
                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE, nullptr, &overlapped_,
                                 nullptr) != FALSE;
  }

  os::UniqueHandle folder_;
  os::UniqueHandle event_;
  OVERLAPPED overlapped_{};
  alignas(DWORD) BYTE buffer_[64 * 1024];
  bool ok_ = false;
  bool lost_ = false;
  std::map<std::wstring, int> writes_;
};

struct Watched {
  FolderWatch* folder;
  std::string name;
};

// Watches for `duration`; returns the writes of each file in that time.
std::vector<int> count_writes(const std::vector<FolderWatch*>& folders, const std::vector<Watched>& files,
                              std::chrono::seconds duration) {
  const auto counts = [&] {
    std::vector<int> out;
    for (const Watched& f : files) out.push_back(f.folder->writes(f.name));
    return out;
  };
  const std::vector<int> before = counts();
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    for (FolderWatch* folder : folders) folder->poll(20);
  }
  std::vector<int> out = counts();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] -= before[i];
  return out;
}

double per_hour(int writes, std::chrono::seconds over) { return writes * 3600.0 / static_cast<double>(over.count()); }

std::optional<std::string> env(const char* name) {
  const os::EnvValue value = os::get_env(name);
  if (value.kind != os::EnvKind::set) return std::nullopt;
  return value.value;
}

int live_soak(const std::string& velmot_exe, std::chrono::seconds settle, std::chrono::seconds idle,
              std::chrono::seconds play) {
  const std::optional<std::string> token = env("VELMOT_FEED_TOKEN");
  const std::optional<std::string> feed_folder = env("VELMOT_FEED_FOLDER");
  const std::optional<std::string> authority = env("VELMOT_FEED_TEST_AUTHORITY");
  if (!token || !feed_folder || !authority) {
    std::fputs("state_soak_bench: run this through calendar_feed_server.py, which serves the feeds\n", stderr);
    return 2;
  }
  const test_support::TrustedAuthority trusted(*authority);
  if (!trusted.ok()) {
    std::fputs("state_soak_bench: could not trust the test certificate authority\n", stderr);
    return 2;
  }
  if (e2e::player_window_exists()) {
    std::fputs("state_soak_bench: a player window from elsewhere is open\n", stderr);
    return 1;
  }

  test_support::TempDir dir;
  const std::string local_app_data = dir.file("LocalAppData");
  const std::string onedrive = dir.file("OneDrive");
  const std::string devices = os::path_join(os::path_join(onedrive, "Quorlin"), "devices");
  if (!os::create_directories(devices).ok()) return 1;
  const std::uint64_t now = os::now_ms();
  const std::string other_name = "device-" + std::string(64, 'a') + ".json";
  if (!os::write_file(os::path_join(devices, other_name), other_computer_document(now), false).ok()) return 1;

  const std::int64_t tomorrow = static_cast<std::int64_t>(now) / kDayMs + 1;
  const std::string prefix = "soak-" + std::to_string(GetCurrentProcessId()) + "-";
  const std::string outlook = soak_feed("outlook", 3, 90, tomorrow);
  const std::string google = soak_feed("google", 2, 57, tomorrow);
  for (const auto& [name, text] : {std::pair{"outlook.ics", &outlook}, std::pair{"google.ics", &google}}) {
    if (!os::write_file(os::path_join(*feed_folder, prefix + name), *text, false).ok()) return 1;
  }
  const auto link = [&](const char* name) { return "https://localhost/" + *token + "/" + prefix + name; };
  const std::optional<std::string> own_local = env("LOCALAPPDATA");
  if (!os::set_env("LOCALAPPDATA", local_app_data).ok()) return 1;
  const Status saved = calendar::feed::save_calendar_credentials(link("outlook.ics"), link("google.ics"), os::now_ms());
  (void)os::set_env("LOCALAPPDATA", own_local);
  if (!saved) {
    std::fprintf(stderr, "state_soak_bench: could not save the feed links: %s\n", saved.error().text.c_str());
    return 1;
  }

  e2e::EnvChanges environment = e2e::own_profile(local_app_data);
  environment["OneDrive"] = onedrive;
  const std::string trace = dir.file("trace.txt");  // shown when the first sync does not come
  environment["VELMOT_TRACE_FILE"] = trace;
  const e2e::VelmotProfile profile(local_app_data);
  e2e::VelmotProcess velmot(dir.path(), environment, velmot_exe);
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  if (!window) {
    std::fprintf(stderr, "state_soak_bench: velmot.exe did not start: %s\n", velmot.error_output().c_str());
    return 1;
  }
  std::size_t events = 0;
  // The first pass reads the protected links and downloads both feeds, which on a busy machine
  // under Wine can take longer than one deadline.
  bool synced = false;
  for (int attempt = 0; attempt < 3 && !synced; ++attempt) {
    synced = profile.state_becomes([&](const storage::AppData& data) {
      events = data.calendar_events.size();
      return events > 400;
    });
  }
  std::string own_file;
  e2e::wait_until([&] {
    Result<std::vector<os::DirEntry>> entries = os::list_directory(devices);
    if (!entries) return false;
    for (const os::DirEntry& e : *entries) {
      if (e.name != other_name && os::path_extension(e.name) == "json") own_file = os::path_join(devices, e.name);
    }
    return !own_file.empty();
  });
  if (!synced || own_file.empty()) {
    Result<std::string> lines = os::read_file(trace);
    std::fprintf(stderr, "state_soak_bench: no first sync in time (%zu events stored); trace:\n%s\n", events,
                 lines ? lines->c_str() : "");
    return 1;
  }

  FolderWatch data_folder(profile.data_folder());
  FolderWatch devices_folder(devices);
  if (!data_folder.ok() || !devices_folder.ok()) {
    std::fputs("state_soak_bench: the folders cannot be watched\n", stderr);
    return 1;
  }
  const std::vector<FolderWatch*> folders{&data_folder, &devices_folder};
  const std::vector<Watched> files{{&data_folder, "state.json"},
                                   {&devices_folder, std::string(*os::path_file_name(own_file))},
                                   {&devices_folder, other_name}};
  const std::vector<int> first = count_writes(folders, files, settle);
  const std::vector<int> quiet = count_writes(folders, files, idle);

  const std::string media = dir.file("Show S01E02.mkv");
  if (!os::write_file(media, "frames", false).ok()) return 1;
  std::vector<int> playing;
  {
    e2e::FakePlayer player(media, {"/duration=3600000"});
    if (!player.started()) {
      std::fputs("state_soak_bench: the stand-in player did not start\n", stderr);
      return 1;
    }
    playing = count_writes(folders, files, play);
  }
  PostMessageW(window, WM_COMMAND, kExitCommand, 0);
  velmot.wait_exit();

  Result<std::string> state_bytes = os::read_file(profile.state_path());
  std::printf("feeds: %zu events stored after the first sync\n", events);
  std::printf("first %llds after the first sync: state.json %d writes, own device file %d writes\n",
              static_cast<long long>(settle.count()), first[0], first[1]);
  std::printf("state_json_writes_per_hour_nothing_changing: %.0f (%d in %llds)\n", per_hour(quiet[0], idle), quiet[0],
              static_cast<long long>(idle.count()));
  std::printf("device_file_writes_per_hour_nothing_changing: %.0f (%d in %llds)\n", per_hour(quiet[1], idle), quiet[1],
              static_cast<long long>(idle.count()));
  std::printf("state_json_writes_per_hour_playing: %.0f (%d in %llds)\n", per_hour(playing[0], play), playing[0],
              static_cast<long long>(play.count()));
  std::printf("device_file_writes_per_hour_playing: %.0f (%d in %llds)\n", per_hour(playing[1], play), playing[1],
              static_cast<long long>(play.count()));
  std::printf("other_computer_file_writes: %d\n", first[2] + quiet[2] + playing[2]);
  std::printf("state_json_bytes: %zu\n", state_bytes ? state_bytes->size() : std::size_t{0});
  if (data_folder.lost() || devices_folder.lost()) std::puts("(changes were lost: the counts are lower bounds)");
  return 0;
}

// ---- the simulated year ----

// The feed as it stands on `day` (days since the epoch, the clock at 06:00 UTC): a daily standup,
// a weekly review, and five meetings a day, each announced 60 days ahead, its title changed 30
// days before it and one of the five cancelled 20 days before it. Only what the import keeps (the
// window from a day back to 60 days ahead) is listed, with the times the import would give.
std::vector<CalendarEvent> feed_on(std::int64_t day) {
  std::vector<CalendarEvent> out;
  const std::int64_t now = day * kDayMs + 6 * kHourMs;
  const auto add = [&](const std::string& uid, std::int64_t start, std::int64_t length, std::string title,
                       std::int64_t modified) {
    if (start < now - kDayMs || start > now + 60 * kDayMs) return;
    CalendarEvent e;
    e.id = calendar::ical::event_id(CalendarSource::outlook, uid, start);
    e.title = std::move(title);
    e.start_ms = static_cast<std::uint64_t>(start);
    e.end_ms = static_cast<std::uint64_t>(start + length);
    e.alarm_at_ms = e.start_ms;
    e.source = CalendarSource::outlook;
    e.provider_event_id = uid + "|" + std::to_string(start);
    e.updated_at_ms = static_cast<std::uint64_t>(modified);
    out.push_back(std::move(e));
  };
  const std::int64_t first = day - 1;
  for (std::int64_t d = first; d <= day + 60; ++d) {
    add("standup", d * kDayMs + 9 * kHourMs, kHourMs / 4, "Standup", 0);
    if ((d + 4) % 7 == 0) add("review", d * kDayMs + 14 * kHourMs, kHourMs, "Weekly review", 0);
    for (int j = 0; j < 5; ++j) {
      if (j == 4 && day >= d - 20) continue;  // cancelled
      const bool edited = day >= d - 30;
      add("meeting-" + std::to_string(d) + "-" + std::to_string(j), d * kDayMs + (10 + j) * kHourMs, kHourMs / 2,
          edited ? "Meeting (room changed)" : "Meeting", ((edited ? d - 30 : d - 60) * kDayMs));
    }
  }
  return out;
}

struct SimComputer {
  std::uint64_t wall = 0;
  storage::MonotonicMs mono = 0;
  storage::StateStore store;
};

int simulated_year() {
  test_support::TempDir dir;
  const std::string onedrive = dir.file("OneDrive");
  const std::string cloud = os::path_join(onedrive, "Quorlin");
  if (!os::create_directories(cloud).ok()) return 1;
  for (const char* name : {"OneDriveConsumer", "OneDriveCommercial"}) (void)os::set_env(name, std::nullopt);
  if (!os::set_env("OneDrive", onedrive).ok()) return 1;

  const std::int64_t first_day = 20'000;  // 2024-10-04
  std::vector<std::unique_ptr<SimComputer>> computers;
  for (const char* name : {"DESKTOP", "LAPTOP"}) {
    auto c = std::make_unique<SimComputer>();
    c->wall = static_cast<std::uint64_t>(first_day * kDayMs + 6 * kHourMs);
    (void)os::set_env("COMPUTERNAME", std::string(name));
    SimComputer* self = c.get();
    Result<storage::StateStore> store =
        storage::open_store_in(dir.file(name), {[self] { return self->wall; }, [self] { return self->mono; }});
    if (!store) {
      std::fprintf(stderr, "state_soak_bench: %s\n", store.error().text.c_str());
      return 1;
    }
    c->store = std::move(store).value();
    computers.push_back(std::move(c));
  }
  const std::string desktop_device =
      os::path_join(os::path_join(cloud, "devices"), computers[0]->store.device_id + ".json");

  const auto size_of = [](const std::string& path) {
    Result<std::string> bytes = os::read_file(path);
    return bytes ? bytes->size() : std::size_t{0};
  };
  std::printf(
      "simulated year, a feed edited daily on two computers (day: state.json bytes, device file bytes, "
      "events, tombstones)\n");
  const auto started = std::chrono::steady_clock::now();
  for (int day = 1; day <= 365; ++day) {
    const std::vector<CalendarEvent> feed = feed_on(first_day + day);
    for (std::size_t i = 0; i < computers.size(); ++i) {
      SimComputer& c = *computers[i];
      c.wall = static_cast<std::uint64_t>((first_day + day) * kDayMs + 6 * kHourMs) + i * 600'000;
      c.mono += kDayMs;
      if (Status applied = calendar::apply_feed_events(c.store, CalendarSource::outlook, feed); !applied) {
        std::fprintf(stderr, "state_soak_bench: %s\n", applied.error().text.c_str());
        return 1;
      }
      c.wall += 60'000;
      if (alarm::forget_ended_events(c.store.data, c.wall, c.wall)) (void)storage::save_state(c.store);
      // The laptop's user answers the day's standup.
      if (i == 1) {
        const std::int64_t standup = (first_day + day) * kDayMs + 9 * kHourMs;
        c.wall = static_cast<std::uint64_t>(standup - 5 * 60'000);
        if (alarm::apply_alarm_answer(c.store.data,
                                      calendar::ical::event_id(CalendarSource::outlook, "standup", standup),
                                      static_cast<std::uint64_t>(standup), alarm::AlarmAnswer::acknowledge,
                                      storage::effective_snooze_pair(c.store.data), c.wall)) {
          (void)storage::save_state(c.store);
        }
      }
      c.mono += storage::kCloudIntervalMs;
      (void)storage::cloud_tick(c.store);
    }
    if (day == 1 || day == 30 || day == 60 || day == 90 || day == 180 || day == 270 || day == 365) {
      const storage::AppData& data = computers[0]->store.data;
      std::printf("day %3d: %zu, %zu, %zu, %zu\n", day, size_of(computers[0]->store.state_path),
                  size_of(desktop_device), data.calendar_events.size(), data.calendar_event_tombstones.size());
    }
  }
  std::printf("simulated_year_seconds: %.1f\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return 0;
}

}  // namespace
}  // namespace velmot::bench

int wmain(int argc, wchar_t** argv) {
  std::chrono::seconds settle{60}, idle{180}, play{120};
  bool year = false;
  // Another build of velmot.exe (a Windows path), to compare versions.
  std::string velmot_exe = velmot::e2e::velmot_executable();
  if (const std::optional<std::string> other = velmot::bench::env("VELMOT_SOAK_EXE")) velmot_exe = *other;
  for (int i = 1; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--year") year = true;
    if (i + 1 < argc) {
      if (option == L"--settle-seconds") settle = std::chrono::seconds(std::max(1, _wtoi(argv[i + 1])));
      if (option == L"--idle-seconds") idle = std::chrono::seconds(std::max(1, _wtoi(argv[i + 1])));
      if (option == L"--play-seconds") play = std::chrono::seconds(std::max(1, _wtoi(argv[i + 1])));
    }
  }
  return year ? velmot::bench::simulated_year() : velmot::bench::live_soak(velmot_exe, settle, idle, play);
}
