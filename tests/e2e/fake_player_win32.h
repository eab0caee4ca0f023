// Driving fake-potplayer.exe, the stand-in media player, from a Windows-side test.
//
//   FakePlayer player(dir.file("Show S01E02.mkv"), {"/seek=00:01:00.000"});  // opens it, playing
//   ASSERT_TRUE(player.started());            // its window exists and answers
//   player.set_state(1);                      // paused (-1/0 stopped, 2 playing, others unknown)
//   player.set_position(60'000);              // the position it reports, in ms
//   player.hang(3000);                        // stops answering any message for 3 s
//   player.hold(other_path);                  // keeps another file open as well
//   player.commands();                        // every command it received, one line each:
//       "GetDuration", "GetPosition", "GetPlayState", "SetPosition\t60000", "SetPlayState\t1",
//       "Open\t{arguments}" (tab-separated, for its own start and for each hand-over)
//
// The player records into a log file in a folder of its own, shows "{name} - PotPlayer" as
// its title, keeps the media file open while it plays it, and ends with the FakePlayer object.
// A second fake-potplayer.exe started with a path (as resume_in_potplayer starts the player's
// executable) hands its arguments to the running one, which logs an "Open" line and opens the file.
//
// Every player window is seen by every program of its Wine session: each test program that starts
// a player or velmot.exe runs in a session of its own (velmot_e2e_program in CMakeLists.txt).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/unique_win32.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {

// fake-potplayer.exe as a Windows path.
std::string fake_player_executable();

class FakePlayer {
 public:
  // Without a media path the player is idle ("PotPlayer", duration 0). The options are those of
  // fake-potplayer.exe: "/seek=HH:MM:SS.mmm", "/class=PotPlayer", "/duration=MS", "/state=CODE",
  // "/title=TEXT", "/hold=PATH", "/handles=N", "/show".
  explicit FakePlayer(const std::optional<std::string>& media_path, const std::vector<std::string>& options = {});
  FakePlayer(const FakePlayer&) = delete;
  FakePlayer& operator=(const FakePlayer&) = delete;
  ~FakePlayer();  // quits the player, or ends it when it does not answer

  bool started() const { return window_ != nullptr; }
  HWND window() const { return window_; }
  DWORD id() const { return id_; }
  HANDLE process() const { return process_.get(); }

  // Each waits until the player has taken the command.
  bool set_state(int code) { return control({"state", std::to_string(code)}); }
  bool set_position(std::uint64_t ms) { return control({"position", std::to_string(ms)}); }
  bool set_duration(std::uint64_t ms) { return control({"duration", std::to_string(ms)}); }
  bool set_title(const std::string& title) { return control({"title", title}); }
  bool open(const std::string& path) { return control({"open", path}); }
  bool hold(const std::string& path) { return control({"hold", path}); }
  bool hang(std::uint32_t ms) { return control({"hang", std::to_string(ms)}); }
  bool control(const std::vector<std::string>& words);
  // Ends the process at once, as a crash would.
  void kill();

  std::vector<std::string> commands() const;
  std::size_t count(const std::string& line) const;
  // Waits until the log holds `line` at least `times` times.
  bool wait_for(const std::string& line, std::size_t times = 1) const;

 private:
  test_support::TempDir dir_;
  std::string log_path_;
  os::UniqueHandle process_;
  DWORD id_ = 0;
  HWND window_ = nullptr;
};

// Whether any stand-in or real player window exists on the desktop.
bool player_window_exists();

}  // namespace velmot::e2e
