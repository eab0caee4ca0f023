/*
 * Starts a program with a controlled environment block, drives its windows with posted or
 * simulated input, and reads the outcome from its stored state, its output file and the screen.
 * Stored state, window lookup and screen settling are re-evaluated by one polling loop until they
 * hold or time runs out, while process exit is awaited on the process handle. Window lookup and
 * window counting share an EnumWindows callback that carries query and result in one struct.
 * Screen reading begins with a GDI bitmap copy, which becomes either a PNG file or a pixel array
 * that the menu functions scan for dark pixels.
 */
#include "e2e/e2e_support_win32.h"

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "os/os.h"
#include "os/path.h"
#include "os/text.h"
#include "os/utf16_win32.h"
#include "storage/app_data_json.h"

namespace velmot::e2e {

namespace {

std::wstring lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(towlower(c));
  return out;
}

// The test's own environment with `changes` applied, as a block for CreateProcessW.
std::wstring environment_block(const EnvChanges& changes) {
  // Windows treats variable names as case-insensitive, so a change to LOCALAPPDATA must replace an
  // inherited "LocalAppData" instead of adding a second entry. The map also yields the entries
  // sorted by name, as CreateProcessW expects.
  std::map<std::wstring, std::wstring> vars;  // lower-case name -> "Name=value"
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a run of null-terminated strings closed by an empty one, so each step skips a
    // string and its terminator.
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
      const std::wstring entry(p);
      // For "=C:=C:\dir" the search from index 1 finds the '=' at index 3, giving the name "=C:".
      const std::size_t eq = entry.find(L'=', 1);  // names like "=C:" begin with '='
      if (eq != std::wstring::npos) vars[lower(entry.substr(0, eq))] = entry;
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) {
    const std::wstring wide = os::widen(name);
    if (value) {
      vars[lower(wide)] = wide + L"=" + os::widen(*value);
    } else {
      vars.erase(lower(wide));
    }
  }
  std::wstring out;
  for (const auto& [key, entry] : vars) out += entry + L'\0';
  out += L'\0';
  return out;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout. A
// wait can outlast `timeout` by one sleep plus the time the condition itself takes.
bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Query and result of one enumeration, passed through the LPARAM. It can live on the caller's
// stack because EnumWindows returns only after its last callback.
struct WindowSearch {
  DWORD pid;
  std::wstring class_name;
  HWND found = nullptr;
  int count = 0;
};

BOOL CALLBACK visit_window(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->pid) return TRUE;
  // Counted before the class is compared, so `count` covers the process's windows of every class.
  // The first match is kept, and TRUE is returned even then so that the count is complete.
  ++search->count;
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  if (!search->found && search->class_name == name) search->found = window;
  return TRUE;
}

}  // namespace

// "/tmp/a" becomes "Z:\tmp\a".
std::string windows_path(const std::string& unix_path) {
  std::string out = "Z:" + unix_path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string VelmotProfile::data_folder() const { return os::path_join(local_app_data_, "Quorlin"); }
std::string VelmotProfile::state_path() const { return os::path_join(data_folder(), "state.json"); }
std::string VelmotProfile::covers_folder() const { return os::path_join(data_folder(), "covers"); }

EnvChanges VelmotProfile::environment() const { return own_profile(local_app_data_); }

std::optional<storage::AppData> read_device_file(const std::string& devices) {
  Result<std::vector<os::DirEntry>> entries = os::list_directory(devices);
  // Every entry the listing returns counts, whatever its name. The size check also makes `front()`
  // valid below.
  if (!entries || entries->size() != 1) return std::nullopt;
  Result<std::string> bytes = os::read_file(os::path_join(devices, entries->front().name));
  if (!bytes) return std::nullopt;
  Result<storage::AppData> data = storage::decode_app_data(*bytes);
  return data ? std::optional<storage::AppData>(*data) : std::nullopt;
}

std::optional<storage::AppData> VelmotProfile::read_state() const {
  Result<std::string> bytes = os::read_file(state_path());
  if (!bytes) return std::nullopt;
  Result<storage::AppData> data = storage::decode_app_data(*bytes);
  if (!data) return std::nullopt;
  return *data;
}

bool VelmotProfile::state_becomes(const std::function<bool(const storage::AppData&)>& condition) const {
  // The file is read afresh on each poll. A missing or undecodable state just means "not yet", so
  // `condition` only ever sees decoded data.
  return wait_until([&] {
    std::optional<storage::AppData> data = read_state();
    return data && condition(*data);
  });
}

std::string velmot_executable() { return windows_path(VELMOT_EXE); }

// The nullopt entries are needed because environment_block starts from the test's own variables: a
// name left out here would be inherited.
EnvChanges own_profile(const std::string& local_app_data) {
  return {{"LOCALAPPDATA", local_app_data},
          {"OneDrive", std::nullopt},
          {"OneDriveConsumer", std::nullopt},
          {"OneDriveCommercial", std::nullopt}};
}

// A failed start does not throw: `process_` stays empty and `id_` stays 0, which callers detect
// with started().
VelmotProcess::VelmotProcess(const std::string& directory, const EnvChanges& env, const std::string& executable,
                             const std::string& arguments) {
  output_path_ = directory + "\\velmot-output.txt";
  // TRUE makes the file handle inheritable. Together with the inherit argument of CreateProcessW
  // it lets the child write through it; this process's own copy closes when the constructor ends.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The sharing flags let error_output() read the file while the child still has it open, and
  // CREATE_ALWAYS empties what an earlier start in the same directory left.
  os::UniqueHandle output = os::own_file_handle(CreateFileW(os::widen(output_path_).c_str(), GENERIC_WRITE,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  // No application name is passed below, so Windows takes the program from the command line, and
  // the quotes keep a path with spaces whole. `arguments` is appended as it is, so any quoting
  // inside it is up to the caller.
  std::wstring command = L"\"" + os::widen(executable) + L"\"";
  if (!arguments.empty()) command += L" " + os::widen(arguments);
  std::wstring block = environment_block(env);
  const std::wstring cwd = os::widen(directory);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the mutable buffer. The Unicode flag is
  // required because the block holds wide characters.
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                     cwd.c_str(), &startup, &info)) {
    process_.reset(info.hProcess);
    CloseHandle(info.hThread);
    id_ = info.dwProcessId;
  }
}

VelmotProcess::~VelmotProcess() { terminate(); }

void VelmotProcess::terminate() {
  // A wait of zero only asks whether the process still runs. One that has already exited keeps its
  // own exit code, and calling this again does nothing.
  if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 99);
    // TerminateProcess only starts the ending, so the wait is what ensures the process has gone.
    WaitForSingleObject(process_.get(), kDeadlineMs);
  }
}

// Also nullopt when the process never started.
std::optional<DWORD> VelmotProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (!process_ || WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

// An unreadable file gives the same empty string as a process that wrote nothing.
std::string VelmotProcess::error_output() const {
  Result<std::string> text = os::read_file(output_path_);
  return text ? *text : std::string();
}

HWND VelmotProcess::find_window(const wchar_t* class_name, std::chrono::milliseconds timeout) const {
  WindowSearch search{id_, class_name};
  poll_until(
      [&] {
        // visit_window adds to the count, so each polling pass must start from zero.
        search.count = 0;
        EnumWindows(visit_window, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout);
  return search.found;
}

std::string window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One extra unit holds the terminator. The resize then trims to the number of units actually
  // copied, which can be less than the length announced.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return os::narrow(text);
}

bool click_like_a_user(HWND control) {
  const HWND window = GetAncestor(control, GA_ROOT);
  SetForegroundWindow(window);
  // Only the waiting matters here; the capture is dropped, and the click goes ahead even if the
  // window never settled. The rectangle is read afterwards, so it is the settled position.
  settled_capture(window);
  RECT r{};
  if (!GetWindowRect(control, &r)) return false;
  return click_at(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// True means both events entered the input queue, not that a window has handled them. Sending them
// in one call keeps other input from coming between press and release.
bool click_at(POINT point) {
  if (!SetCursorPos(point.x, point.y)) return false;
  INPUT clicks[2]{};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(2, clicks, sizeof(INPUT)) == 2;
}

void type_text(HWND edit, std::string_view text) {
  // A character outside the basic plane goes out as two messages, one per surrogate. The last
  // argument is a repeat count of one.
  for (const wchar_t unit : os::widen(text)) SendMessageW(edit, WM_CHAR, unit, 1);
}

bool wait_until(const std::function<bool()>& condition) { return poll_until(condition, kDeadline); }

int count_windows_of(DWORD pid) {
  WindowSearch search{pid, L""};
  EnumWindows(visit_window, reinterpret_cast<LPARAM>(&search));
  return search.count;
}

namespace {
// The icon is identified by window and id alone. `uFlags` stays zero, so a modify leaves its
// image, tip and callback unchanged.
bool notify_icon(DWORD operation, HWND window, UINT id) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = id;
  return Shell_NotifyIconW(operation, &data) != FALSE;
}
}  // namespace

bool tray_icon_present(HWND window, UINT id) { return notify_icon(NIM_MODIFY, window, id); }

bool remove_tray_icon(HWND window, UINT id) { return notify_icon(NIM_DELETE, window, id); }

namespace {

struct Capture {
  os::UniqueGdiObject bitmap;
  int width = 0;
  int height = 0;
};

Capture capture_bitmap(const RECT& area) {
  Capture c;
  c.width = area.right - area.left;
  c.height = area.bottom - area.top;
  // An empty or inverted area returns without a bitmap, although width and height are set, so
  // callers test `bitmap`.
  if (c.width <= 0 || c.height <= 0) return c;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made compatible with the screen, because a fresh memory DC is monochrome and would give a
  // black-and-white bitmap.
  c.bitmap.reset(CreateCompatibleBitmap(screen, c.width, c.height));
  HGDIOBJ previous = SelectObject(memory, c.bitmap.get());
  BitBlt(memory, 0, 0, c.width, c.height, screen, area.left, area.top, SRCCOPY);
  // The bitmap must be deselected before the DC is deleted and before GetDIBits reads it.
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return c;
}

// The PNG encoder of GDI+.
const CLSID kPngEncoder{0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// All three channels must be below 80: 0x4F4F4F is dark, while 0x505050 and pure blue 0x0000FF are
// not.
bool is_dark(std::uint32_t rgb) { return (rgb & 0xFF) < 80 && ((rgb >> 8) & 0xFF) < 80 && ((rgb >> 16) & 0xFF) < 80; }

}  // namespace

Pixels capture_screen(const RECT& area) {
  Capture c = capture_bitmap(area);
  Pixels p;
  if (!c.bitmap) return p;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = c.width;
  info.bmiHeader.biHeight = -c.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // At 32 bits per pixel rows need no padding, so one element per pixel is exactly the buffer
  // GetDIBits fills.
  p.rgb.resize(static_cast<std::size_t>(c.width) * c.height);
  HDC screen = GetDC(nullptr);
  const int rows =
      GetDIBits(screen, static_cast<HBITMAP>(c.bitmap.get()), 0, c.height, p.rgb.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // A partial copy counts as failure, reported as an empty Pixels with zero size.
  if (rows != c.height) return Pixels{};
  p.width = c.width;
  p.height = c.height;
  // The top byte of a BI_RGB pixel carries no colour, so it is cleared to let captures be compared
  // by value.
  for (std::uint32_t& v : p.rgb) v &= 0xFFFFFF;
  return p;
}

// After a timeout this returns the latest capture even if it never settled, or an empty one if
// painting was still pending at the last check.
Pixels settled_capture(HWND window) {
  const auto paint_pending = [](HWND w) {
    if (GetUpdateRect(w, nullptr, FALSE)) return true;
    bool pending = false;
    EnumChildWindows(
        w,
        [](HWND child, LPARAM found) {
          // Hidden children are passed over so that they cannot hold up the wait. One visible
          // child with a pending update is enough to stop the enumeration.
          if (!IsWindowVisible(child) || !GetUpdateRect(child, nullptr, FALSE)) return TRUE;
          *reinterpret_cast<bool*>(found) = true;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&pending));
    return pending;
  };
  Pixels last;
  wait_until([&] {
    if (paint_pending(window)) {
      // Forgetting the earlier capture means both matching captures must come after the last
      // pending paint seen.
      last = Pixels{};
      return false;
    }
    RECT area{};
    GetWindowRect(window, &area);
    Pixels now = capture_screen(area);
    // The width test keeps two failed, empty captures from counting as a match; it also makes
    // `last.rgb[0]` valid below.
    const bool same = now.width > 0 && now.width == last.width && now.height == last.height && now.rgb == last.rgb;
    last = std::move(now);
    return same && std::any_of(last.rgb.begin(), last.rgb.end(), [&](std::uint32_t v) { return v != last.rgb[0]; });
  });
  return last;
}

std::string screenshot_folder() {
  const std::string folder = windows_path(VELMOT_SCREENSHOTS);
  (void)os::create_directories(folder);
  return folder;
}

RECT client_rect_on_screen(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  // A client rectangle starts at (0, 0), so only its position is missing: 300 x 200 with its
  // origin at (50, 80) becomes (50, 80, 350, 280).
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&r, origin.x, origin.y);
  return r;
}

bool write_png(const std::string& path, int width, int height, std::uint32_t rgb) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat24bppRGB, nullptr, &bitmap) ==
      Gdiplus::Ok) {
    Gdiplus::GpGraphics* graphics = nullptr;
    if (Gdiplus::DllExports::GdipGetImageGraphicsContext(bitmap, &graphics) == Gdiplus::Ok) {
      // Clear takes ARGB, so full opacity is added: 0x336699 becomes 0xFF336699.
      Gdiplus::DllExports::GdipGraphicsClear(graphics, 0xFF000000u | rgb);
      Gdiplus::DllExports::GdipDeleteGraphics(graphics);
      saved = Gdiplus::DllExports::GdipSaveImageToFile(bitmap, os::widen(path).c_str(), &kPngEncoder, nullptr) ==
              Gdiplus::Ok;
    }
    // GDI+ objects must be released before GdiplusShutdown.
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

bool save_screenshot(const RECT& area, const std::string& png_path) {
  Capture c = capture_bitmap(area);
  if (!c.bitmap) return false;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  bool saved = false;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(static_cast<HBITMAP>(c.bitmap.get()), nullptr, &image) ==
        Gdiplus::Ok) {
      saved = Gdiplus::DllExports::GdipSaveImageToFile(image, os::widen(png_path).c_str(), &kPngEncoder, nullptr) ==
              Gdiplus::Ok;
      // The image goes before the shutdown, and `c` keeps the source bitmap alive until after
      // both.
      Gdiplus::DllExports::GdipDisposeImage(image);
    }
    Gdiplus::GdiplusShutdown(token);
  }
  return saved;
}

namespace {
// Text begins right of the check-mark gutter; separators are grey, not dark.
constexpr int kGutterEnd = 15;

// Tests columns `from` up to but not including `to`, clipped at the right edge. `y` is not checked
// and must be a row of the capture.
bool dark_in(const Pixels& menu, int y, int from, int to) {
  for (int x = from; x < to && x < menu.width; ++x) {
    if (is_dark(menu.at(x, y))) return true;
  }
  return false;
}
}  // namespace

std::vector<MenuRow> menu_item_rows(const Pixels& menu) {
  std::vector<MenuRow> items;
  for (int y = 0; y < menu.height; ++y) {
    // Leaves out the gutter and the last three columns, so a check mark alone never makes an item.
    if (!dark_in(menu, y, kGutterEnd + 1, menu.width - 3)) continue;
    // Adjacent dark rows join into one item, and a single blank row separates two: dark rows 10 to
    // 12 and 14 give {10, 12} and {14, 14}.
    if (!items.empty() && items.back().bottom >= y - 1) {
      items.back().bottom = y;
    } else {
      items.push_back({y, y});
    }
  }
  return items;
}

// The results are zero-based positions in the list from menu_item_rows.
std::vector<int> checked_menu_items(const Pixels& menu) {
  const std::vector<MenuRow> items = menu_item_rows(menu);
  std::vector<int> checked;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The mark may reach slightly above or below the text, so text rows 20 to 28 are searched from
    // 18 to 30, clamped to the capture.
    for (int y = std::max(0, items[i].top - 2); y <= std::min(menu.height - 1, items[i].bottom + 2); ++y) {
      if (dark_in(menu, y, 2, kGutterEnd)) {
        checked.push_back(static_cast<int>(i));
        // One dark row is enough; going on would list the item again.
        break;
      }
    }
  }
  return checked;
}

}  // namespace velmot::e2e
