// fake-potplayer.exe: a stand-in for the PotPlayer media player, for tests and demonstrations.
// It speaks the player's window protocol (tests/e2e/fake_player_win32.h says how a test
// drives it). Command line:
//
//   fake-potplayer.exe [PATH] [/seek=HH:MM:SS.mmm] [options]
//     /class=NAME      window class, "PotPlayer64" (default) or "PotPlayer"
//     /log=FILE        append every command received to FILE, one line each
//     /duration=MS     length of the media (default 25 minutes once a file is open)
//     /state=CODE      play state code after start (default 2, playing)
//     /title=TEXT      window title instead of "{name} - PotPlayer"
//     /hold=PATH       keep another file open as well (may be repeated)
//     /handles=N       keep N more handles of its own executable open
//     /show            show the window (it stays hidden otherwise)
//     /new             start a player of its own even when one runs already
//
// Started with a PATH while a stand-in player runs (and without /new), it hands the path and
// its other arguments to that player, which opens the file there, and exits, as the real
// player does in its default single-window mode.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player_model.h"
#include "fake_player_control.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"

namespace velmot::fake_player {
namespace {

constexpr UINT_PTR kRepaintTimer = 1;

struct Options {
  std::wstring window_class = L"PotPlayer64";
  std::wstring log_path;
  std::optional<std::string> path;
  std::uint64_t seek_ms = 0;
  std::optional<std::uint64_t> duration_ms;
  std::int32_t state = 2;
  std::optional<std::string> title;
  std::vector<std::string> holds;
  int extra_handles = 0;
  bool show = false;
  bool separate = false;
  std::vector<std::string> arguments;  // everything after the program name, as given
};

Options parse_options(int argc, wchar_t** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = os::narrow(argv[i]);
    o.arguments.push_back(arg);
    std::string v;
    auto has = [&](std::string_view option) {
      if (!arg.starts_with(option)) return false;
      v = arg.substr(option.size());
      return true;
    };
    if (has("/class=")) {
      o.window_class = os::widen(v);
    } else if (has("/log=")) {
      o.log_path = os::widen(v);
    } else if (has("/duration=")) {
      o.duration_ms = std::stoull(v);
    } else if (has("/state=")) {
      o.state = std::stoi(v);
    } else if (has("/title=")) {
      o.title = v;
    } else if (has("/hold=")) {
      o.holds.push_back(v);
    } else if (has("/handles=")) {
      o.extra_handles = std::stoi(v);
    } else if (arg == "/show") {
      o.show = true;
    } else if (arg == "/new") {
      o.separate = true;
    } else if (std::optional<std::uint64_t> seek = parse_seek(arg)) {
      o.seek_ms = *seek;
    } else {
      o.path = arg;
    }
  }
  return o;
}

std::uint64_t now_ms() { return GetTickCount64(); }

class FakePlayer {
 public:
  explicit FakePlayer(Options options) : options_(std::move(options)) {
    if (!options_.log_path.empty()) {
      log_ = os::own_file_handle(CreateFileW(options_.log_path.c_str(), FILE_APPEND_DATA,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (options_.duration_ms) model_.set_duration(*options_.duration_ms);
    if (options_.path) open(*options_.path, options_.seek_ms, options_.arguments);
    model_.set_state(options_.state, now_ms());
    if (options_.title) model_.set_title(*options_.title);
    for (const std::string& hold : options_.holds) held_.push_back(open_file(hold));
    if (options_.extra_handles > 0) {
      wchar_t self[MAX_PATH];
      const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
      const std::string self_path = os::narrow(std::wstring_view(self, length));
      for (int i = 0; i < options_.extra_handles; ++i) held_.push_back(open_file(self_path));
    }
  }

  const Options& options() const { return options_; }
  void set_window(HWND window) {
    window_ = window;
    update_title();
  }

  LRESULT on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_USER: {
        const PlayerModel::Reply reply =
            model_.command(static_cast<std::uint32_t>(wparam), static_cast<std::int64_t>(lparam), now_ms());
        record(reply.log_line);
        InvalidateRect(window, nullptr, TRUE);
        return static_cast<LRESULT>(reply.result);
      }
      case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (data->dwData != kControlMessageTag) return FALSE;
        control(split_control(std::string_view(static_cast<const char*>(data->lpData), data->cbData)));
        return TRUE;
      }
      case WM_TIMER: InvalidateRect(window, nullptr, TRUE); return 0;
      case WM_PAINT: paint(window); return 0;
      case WM_DESTROY: PostQuitMessage(0); return 0;
      default: return DefWindowProcW(window, message, wparam, lparam);
    }
  }

 private:
  static os::UniqueHandle open_file(const std::string& path) {
    return os::own_file_handle(CreateFileW(os::widen(path).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  void open(const std::string& path, std::uint64_t position_ms, const std::vector<std::string>& arguments) {
    std::string line = "Open";
    for (const std::string& argument : arguments) line += "\t" + argument;
    record(line);
    media_ = open_file(path);
    model_.open(path, position_ms, now_ms());
    update_title();
  }

  void control(const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string& verb = words[0];
    const std::string argument = words.size() > 1 ? words[1] : std::string();
    if (verb == "state") {
      model_.set_state(std::stoi(argument), now_ms());
    } else if (verb == "position") {
      model_.set_position(std::stoull(argument), now_ms());
    } else if (verb == "duration") {
      model_.set_duration(std::stoull(argument));
    } else if (verb == "title") {
      model_.set_title(argument);
      update_title();
    } else if (verb == "open") {
      // The arguments of a second start: the path and perhaps a seek argument.
      std::vector<std::string> arguments(words.begin() + 1, words.end());
      std::optional<std::string> path;
      std::uint64_t seek = 0;
      for (const std::string& a : arguments) {
        if (std::optional<std::uint64_t> s = parse_seek(a)) {
          seek = *s;
        } else if (!a.starts_with("/")) {
          path = a;
        }
      }
      if (path) open(*path, seek, arguments);
    } else if (verb == "close") {
      media_.reset();
    } else if (verb == "hold") {
      held_.push_back(open_file(argument));
    } else if (verb == "release") {
      held_.clear();
    } else if (verb == "hang") {
      // Answers this message first, then stops answering anything for the time given.
      ReplyMessage(TRUE);
      Sleep(static_cast<DWORD>(std::stoul(argument)));
    } else if (verb == "quit") {
      DestroyWindow(window_);
    }
    if (window_) InvalidateRect(window_, nullptr, TRUE);
  }

  void record(const std::string& line) {
    if (!log_) return;
    const std::string bytes = line + "\n";
    DWORD written = 0;
    WriteFile(log_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  void update_title() {
    if (window_) SetWindowTextW(window_, os::widen(model_.title()).c_str());
  }

  void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT area;
    GetClientRect(window, &area);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(230, 230, 230));
    const std::wstring text = os::widen(status_text(model_, now_ms()));
    RECT inner{area.left + 16, area.top + 16, area.right - 16, area.bottom - 16};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_LEFT | DT_TOP | DT_WORDBREAK);
    EndPaint(window, &ps);
  }

  Options options_;
  PlayerModel model_;
  HWND window_ = nullptr;
  os::UniqueHandle log_;
  os::UniqueHandle media_;
  std::vector<os::UniqueHandle> held_;
};

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<FakePlayer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->on_message(window, message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

// Gives the arguments to a stand-in player that already runs; false when there is none.
bool hand_over(const Options& options) {
  HWND running = nullptr;
  for (const wchar_t* window_class : {L"PotPlayer64", L"PotPlayer"}) {
    if ((running = FindWindowW(window_class, nullptr))) break;
  }
  if (!running) return false;
  std::vector<std::string> words{"open"};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  const std::string text = join_control(words);
  COPYDATASTRUCT data{kControlMessageTag, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000,
                             &result) != 0;
}

}  // namespace
}  // namespace velmot::fake_player

int wmain(int argc, wchar_t** argv) {
  using namespace velmot::fake_player;
  Options options = parse_options(argc, argv);
  if (options.path && !options.separate && hand_over(options)) return 0;

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = options.window_class.c_str();
  if (!RegisterClassExW(&window_class)) return 1;

  auto player = std::make_unique<FakePlayer>(std::move(options));
  HWND window = CreateWindowExW(0, player->options().window_class.c_str(), L"PotPlayer", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 480, 200, nullptr, nullptr, instance, player.get());
  if (!window) return 1;
  player->set_window(window);
  SetTimer(window, kRepaintTimer, 1000, nullptr);
  if (player->options().show) ShowWindow(window, SW_SHOWNOACTIVATE);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
