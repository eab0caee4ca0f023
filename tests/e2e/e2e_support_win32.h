// Starting velmot.exe the way Windows would, each time with an environment block of the test's
// choosing (Wine sets LOCALAPPDATA itself, so the variable cannot simply be inherited), finding
// its windows, and capturing the screen.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os/unique_win32.h"
#include "storage/app_data.h"

namespace velmot::e2e {

// How long any awaited condition may take. Generous, because the test programs share the machine
// with builds and other test runs; a wait ends as soon as its condition holds, so a quiet machine
// is not slowed down.
inline constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(60);
// The same for the Windows calls that take milliseconds.
inline constexpr DWORD kDeadlineMs = static_cast<DWORD>(kDeadline.count());

// The message velmot.exe's tray icon sends its window.
inline constexpr UINT kTrayCallback = WM_APP + 1;

inline constexpr std::uint64_t kMinute = 60'000;  // milliseconds
inline constexpr std::uint64_t kHour = 60 * kMinute;

// Unix paths from the build become paths of Wine's Z: drive.
std::string windows_path(const std::string& unix_path);

// This build's velmot.exe as a Windows path.
std::string velmot_executable();

// Environment changes for a start: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;
// A profile of the test's own: `local_app_data` as LOCALAPPDATA and no OneDrive folder.
EnvChanges own_profile(const std::string& local_app_data);

// A profile of velmot.exe's own: LOCALAPPDATA in a test's folder and no cloud folder.
// The one device file in a cloud folder's `devices` folder, decoded; nothing while there is not
// exactly one that decodes.
std::optional<storage::AppData> read_device_file(const std::string& devices);

class VelmotProfile {
 public:
  explicit VelmotProfile(std::string local_app_data) : local_app_data_(std::move(local_app_data)) {}
  std::string data_folder() const;  // LOCALAPPDATA\Quorlin
  std::string state_path() const;
  std::string covers_folder() const;
  EnvChanges environment() const;
  // The stored state, or nothing while there is none that decodes.
  std::optional<storage::AppData> read_state() const;
  // Waits until the stored state satisfies `condition`.
  bool state_becomes(const std::function<bool(const storage::AppData&)>& condition) const;

 private:
  std::string local_app_data_;
};

class VelmotProcess {
 public:
  // Starts `executable` (a Windows path; this build's velmot.exe unless given) in `directory`
  // with standard output and error going to a file there, and `arguments` after its name.
  VelmotProcess(const std::string& directory, const EnvChanges& env,
                const std::string& executable = velmot_executable(), const std::string& arguments = {});
  VelmotProcess(const VelmotProcess&) = delete;
  VelmotProcess& operator=(const VelmotProcess&) = delete;
  ~VelmotProcess();  // ends the process if it still runs

  bool started() const { return static_cast<bool>(process_); }
  DWORD id() const { return id_; }
  // The exit code, or nullopt when the process is still running after `timeout`.
  std::optional<DWORD> wait_exit(std::chrono::milliseconds timeout = kDeadline);
  // Ends the process at once, as Windows does when a session ends, and waits until it has gone.
  void terminate();
  // Everything the process wrote to standard error (and output) so far.
  std::string error_output() const;
  // The process's top-level window of `class_name`, waiting up to `timeout` for it.
  HWND find_window(const wchar_t* class_name, std::chrono::milliseconds timeout = kDeadline) const;

 private:
  os::UniqueHandle process_;
  DWORD id_ = 0;
  std::string output_path_;
};

// Types `text` into the edit control `edit` as the keyboard would: one WM_CHAR per UTF-16 unit,
// each handled before the next is sent.
void type_text(HWND edit, std::string_view text);

// Polls `condition` every 50 ms until it holds or the deadline has passed.
bool wait_until(const std::function<bool()>& condition);

// The number of top-level windows of process `pid`.
int count_windows_of(DWORD pid);

// Whether the shell holds the notification icon (window, id): modifying it without any flag
// succeeds only for an icon that exists.
bool tray_icon_present(HWND window, UINT id);

// Makes the shell forget the icon, as a restarted shell would.
bool remove_tray_icon(HWND window, UINT id);

// The text of a window or control, as UTF-8.
std::string window_text(HWND window);

// Clicks the middle of `control` with the left mouse button as a user does: the cursor moves
// there and the button goes down and up through the system's input queue. The click waits until
// the window has painted and settled: under Wine a click on a window still being shown is lost.
bool click_like_a_user(HWND control);
// Moves the cursor to `point` on the screen and clicks the left button there.
bool click_at(POINT point);

// A screen rectangle as 0x00RRGGBB pixels, rows from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};
Pixels capture_screen(const RECT& area);
// Waits until `window` and its controls have painted all they were asked to (Wine paints a new
// dialog's controls one after another) and the screen shows it: two captures in a row agree and
// hold more than one colour. Returns the window as the screen shows it then.
Pixels settled_capture(HWND window);
// The build's screenshot folder as a Windows path, created when missing.
std::string screenshot_folder();
// The client area of `window` as it stands on the screen.
RECT client_rect_on_screen(HWND window);
// Writes a `width` x `height` PNG file of one colour (0x00RRGGBB).
bool write_png(const std::string& path, int width, int height, std::uint32_t rgb);
// Saves the screen rectangle `area` as a PNG file.
bool save_screenshot(const RECT& area, const std::string& png_path);

// The rows of the items of a captured popup menu (separators not counted), top to bottom: where
// their text is, in the capture's rows.
struct MenuRow {
  int top, bottom;
};
std::vector<MenuRow> menu_item_rows(const Pixels& menu);
// The items of a captured popup menu (separators not counted), top to bottom, that carry a
// check mark: dark pixels in the gutter left of the item's text.
std::vector<int> checked_menu_items(const Pixels& menu);

}  // namespace velmot::e2e
