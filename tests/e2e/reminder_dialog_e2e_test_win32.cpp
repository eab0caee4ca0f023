// The reminder dialog of the real velmot.exe, opened from the tray menu's command and filled
// in as a user types: its validation with the message box, what it stores, and Cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/utf16_win32.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

// This id is posted to the message window, while the two below go to the dialog itself as control
// ids.
constexpr WPARAM kOpenReminderDialog = 1008;
constexpr WORD kAddReminder = 2101;
constexpr WORD kCancel = 2102;

// Collects the child windows in the order EnumChildWindows reports them. open() and the
// six-control test rely on that order. The callback must be a plain function pointer, so the
// lambda captures nothing and receives the vector's address through the LPARAM.
std::vector<HWND> children_of(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        // TRUE keeps the enumeration going; FALSE would end it after the first child.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string class_of(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return os::narrow(name);
}

// GetWindowTextW cannot read a control that belongs to another process, whereas a sent WM_GETTEXT
// has its buffer carried across by the system. The time limit keeps a hung dialog from blocking
// the test; the zeroed buffer then gives an empty text.
std::string text_of(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kDeadlineMs, &ignored);
  return os::narrow(text);
}

// Replaces the whole text at once. WM_SETTEXT does not pass through the ES_NUMBER filter, which
// acts on typed characters only. The call is synchronous, so `wide` lives long enough.
void set_text(HWND window, const std::string& text) {
  const std::wstring wide = os::widen(text);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, kDeadlineMs,
                      &ignored);
}

class ReminderDialogE2E : public testing::Test {
 protected:
  void SetUp() override {
    velmot_ = std::make_unique<VelmotProcess>(dir_.path(), own_profile(local_app_data_));
    window_ = velmot_->find_window(L"QuorlinMessageWindow");
    ASSERT_NE(window_, nullptr) << velmot_->error_output();
  }
  void TearDown() override {
    // 1004 is the "Exit" command. Waiting here means the process has been asked to end, and its
    // exit code checked, before the members, dir_ among them, are destroyed.
    PostMessageW(window_, WM_COMMAND, 1004, 0);
    EXPECT_EQ(velmot_->wait_exit(), std::optional<DWORD>(0));
    EXPECT_EQ(velmot_->error_output(), "");
  }

  // Opens the dialog and finds its two edit fields.
  void open() {
    // Posting returns at once, before the dialog exists, so the handle is polled for. A failed
    // ASSERT below leaves only open(), not the calling test, which is why the tests check dialog_
    // again afterwards.
    PostMessageW(window_, WM_COMMAND, kOpenReminderDialog, 0);
    ASSERT_TRUE(wait_until([&] {
      dialog_ = FindWindowW(L"QuorlinReminderDialog", nullptr);
      return dialog_ && IsWindowVisible(dialog_);
    }));
    std::vector<HWND> edits;
    for (HWND child : children_of(dialog_)) {
      if (class_of(child) == "Edit") edits.push_back(child);
    }
    ASSERT_EQ(edits.size(), 2u);
    // Relies on child order: the title field comes before the minutes field, as the control list
    // in the first test confirms.
    title_ = edits[0];
    minutes_ = edits[1];
  }

  // A zero high word in the WPARAM is BN_CLICKED, so this looks like a button click. It must be
  // posted: the add command can open a modal message box, and a sent message would not return
  // until that box was closed.
  void press(WORD id) const { PostMessageW(dialog_, WM_COMMAND, id, 0); }

  // Counts the calendar events of any source in the state file. A missing or undecodable file also
  // counts as 0, so only a nonzero result proves that the file was read.
  std::size_t stored_local_events() const {
    Result<std::string> bytes = os::read_file(os::path_join(local_app_data_, "Quorlin\\state.json"));
    if (!bytes) return 0;
    Result<storage::AppData> data = storage::decode_app_data(*bytes);
    return data ? data->calendar_events.size() : 0;
  }

  test_support::TempDir dir_;
  std::string local_app_data_ = dir_.file("LocalAppData");
  std::unique_ptr<VelmotProcess> velmot_;
  HWND window_ = nullptr;
  HWND dialog_ = nullptr;
  HWND title_ = nullptr;
  HWND minutes_ = nullptr;
};

TEST_F(ReminderDialogE2E, ShowsItsSixControlsAndRefusesMinutesOutsideOneWeek) {
  open();
  ASSERT_NE(dialog_, nullptr);
  std::vector<std::string> controls;
  for (HWND child : children_of(dialog_)) controls.push_back(class_of(child) + ":" + text_of(child));
  EXPECT_EQ(controls, (std::vector<std::string>{"Static:Reminder title", "Edit:Reminder", "Static:Minutes from now",
                                                "Edit:30", "Button:Add reminder", "Button:Cancel"}));
  EXPECT_TRUE(GetWindowLongPtrW(minutes_, GWL_STYLE) & ES_NUMBER);
  // Called for its waiting, not its pixels: the dialog should have finished painting before the
  // screenshot and the colour check.
  settled_capture(dialog_);
  RECT area{};
  GetWindowRect(dialog_, &area);
  EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\reminder-dialog.png"));
  // The labels stand on the dialog's own colour: the corner of the first one, left of its text.
  RECT label{};
  GetWindowRect(children_of(dialog_).front(), &label);
  const COLORREF window_color = GetSysColor(COLOR_WINDOW);
  // COLORREF keeps red in the lowest byte, while the captured pixel is compared as 0xRRGGBB, so
  // the channels are swapped. For example, 0x0080FF becomes 0xFF8000.
  const std::uint32_t window_rgb =
      GetRValue(window_color) << 16 | GetGValue(window_color) << 8 | GetBValue(window_color);
  EXPECT_EQ(capture_screen(label).at(0, 0), window_rgb);

  bool box_saved = false;
  // 0 and 10081 lie just outside the accepted range, whose upper end is 7 * 24 * 60 = 10080
  // minutes.
  for (const char* minutes : {"0", "10081", ""}) {
    SCOPED_TRACE(minutes);
    set_text(minutes_, minutes);
    press(kAddReminder);
    HWND box = nullptr;
    // "#32770" is the window class of every system dialog box, so the title is needed to pick out
    // this one.
    ASSERT_TRUE(wait_until([&] { return (box = FindWindowW(L"#32770", L"Reminder details needed")) != nullptr; }));
    std::vector<std::string> texts;
    for (HWND child : children_of(box)) texts.push_back(text_of(child));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Enter a reminder title and a time from 1 to 10080 minutes."),
              texts.end());
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog_);
    // Stays false if saving fails, so the next round tries the picture again.
    if (!box_saved) {
      settled_capture(box);
      GetWindowRect(box, &area);
      box_saved = save_screenshot(area, screenshot_folder() + "\\reminder-message-box.png");
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The old box must be gone before the next round, or FindWindowW could find it again and take
    // it for the new one.
    ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
    EXPECT_TRUE(IsWindowVisible(dialog_));
  }
  EXPECT_TRUE(box_saved);
  EXPECT_EQ(stored_local_events(), 0u);
}

TEST_F(ReminderDialogE2E, ATrimmedTitleIsStoredFifteenMinutesAheadAndTheDialogCloses) {
  open();
  ASSERT_NE(dialog_, nullptr);
  set_text(title_, "   Stretch   ");
  set_text(minutes_, "15");
  // The start time is computed somewhere between `before` and `after`, so it must lie between the
  // two readings, each plus 15 * 60000 = 900000 ms.
  const std::uint64_t before = os::now_ms();
  press(kAddReminder);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog_); }));
  const std::uint64_t after = os::now_ms();
  // The closed dialog alone does not show that the file has been written, so the file is polled
  // separately.
  ASSERT_TRUE(wait_until([&] { return stored_local_events() == 1; }));
  const storage::AppData data =
      *storage::decode_app_data(*os::read_file(os::path_join(local_app_data_, "Quorlin\\state.json")));
  const storage::CalendarEvent& e = data.calendar_events.begin()->second;
  EXPECT_EQ(e.title, "Stretch");
  EXPECT_EQ(e.source, storage::CalendarSource::local);
  EXPECT_GE(e.start_ms, before + 15 * 60000);
  EXPECT_LE(e.start_ms, after + 15 * 60000);
}

TEST_F(ReminderDialogE2E, CancelThenReopenShowsTheInitialTexts) {
  open();
  ASSERT_NE(dialog_, nullptr);
  set_text(title_, "Something else");
  set_text(minutes_, "5");
  press(kCancel);
  // Without this wait, open() could find the dialog that is still closing and keep handles that
  // are about to die.
  ASSERT_TRUE(wait_until([&] { return !IsWindow(dialog_); }));
  open();
  ASSERT_NE(dialog_, nullptr);
  EXPECT_EQ(text_of(title_), "Reminder");
  EXPECT_EQ(text_of(minutes_), "30");
  EXPECT_EQ(stored_local_events(), 0u);
}

}  // namespace
}  // namespace velmot::e2e
