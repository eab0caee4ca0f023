// velmot-VERSION-setup.exe as a user and a script run it, in a Wine session of this program's own
// (a copy of the build's session prefix, made for it and removed after it): a silent install,
// Velmot running at its end, a newer setup over the running copy, the silent uninstall with and
// without the user's data, and the pages of the setup and the uninstaller.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/text.h"
#include "os/utf16_win32.h"
#include "storage/app_data.h"
#include "storage/app_data_json.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmot";
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string known_folder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = os::narrow(path);
  CoTaskMemFree(path);
  return out;
}

std::optional<std::string> registry_text(const wchar_t* key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  return os::narrow(std::wstring_view(text.c_str()));
}

std::optional<DWORD> registry_number(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

bool key_exists(const wchar_t* key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

bool exists(const std::string& path) { return os::file_info(path)->exists; }

struct Shortcut {
  std::string target;
  std::string icon;
  int icon_index = -1;
};

std::optional<Shortcut> read_shortcut(const std::string& lnk) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  std::optional<Shortcut> out;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t target[MAX_PATH]{};
    wchar_t icon[MAX_PATH]{};
    int index = -1;
    if (SUCCEEDED(file->Load(os::widen(lnk).c_str(), STGM_READ)) &&
        SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) &&
        SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &index))) {
      out = Shortcut{os::narrow(target), os::narrow(icon), index};
    }
    file->Release();
  }
  link->Release();
  return out;
}

// The running Velmot of the session: its message window and a handle to wait for its end.
struct RunningVelmot {
  HWND window = nullptr;
  DWORD id = 0;
  os::UniqueHandle process;
  std::string image;
};

std::optional<RunningVelmot> running_velmot() {
  RunningVelmot v;
  if (!wait_until([&] { return (v.window = FindWindowW(L"QuorlinMessageWindow", nullptr)) != nullptr; }))
    return std::nullopt;
  GetWindowThreadProcessId(v.window, &v.id);
  v.process.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, v.id));
  if (!v.process) return std::nullopt;
  wchar_t image[MAX_PATH]{};
  DWORD size = MAX_PATH;
  if (QueryFullProcessImageNameW(v.process.get(), 0, image, &size)) v.image = os::narrow(image);
  return v;
}

std::optional<DWORD> exit_code_after_end(const os::UniqueHandle& process) {
  if (WaitForSingleObject(process.get(), kDeadlineMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

bool same_path(const std::string& a, const std::string& b) { return os::ascii_lower(a) == os::ascii_lower(b); }

class SetupE2E : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_FALSE(key_exists(kUninstallKey)) << "the session's prefix must start without Velmot";
    ASSERT_FALSE(exists(program_folder_));
    ASSERT_TRUE(os::create_directories(os::path_join(one_drive_, "Quorlin")).ok());
  }
  void TearDown() override { CoUninitialize(); }

  // Runs a setup or uninstaller with `arguments` and waits for its exit code. The OneDrive
  // folder of the test reaches the Velmot that the setup starts.
  std::optional<DWORD> run(const std::string& executable, const std::string& arguments) {
    const std::string folder = dir_.file("run-" + std::to_string(++runs_));
    EXPECT_TRUE(os::create_directories(folder).ok());
    VelmotProcess process(folder, environment(), executable, arguments);
    EXPECT_TRUE(process.started()) << executable;
    return process.wait_exit();
  }

  EnvChanges environment() const {
    return {{"OneDrive", one_drive_}, {"OneDriveConsumer", std::nullopt}, {"OneDriveCommercial", std::nullopt}};
  }

  std::optional<storage::AppData> read_state() const {
    return VelmotProfile(local_app_data_).read_state();
  }

  // The cloud copy that Velmot writes when it exits: the one device file in the OneDrive folder.
  std::optional<storage::AppData> device_file() const {
    return read_device_file(os::path_join(one_drive_, "Quorlin\\devices"));
  }

  std::string installed_exe() const { return os::path_join(program_folder_, "velmot.exe"); }

  // What a silent install leaves, and the Velmot it started.
  RunningVelmot expect_installed(const char* version) {
    for (const char* name : {"velmot.exe", "velmot-inspect.exe", "README.txt", "uninstall.exe"}) {
      EXPECT_TRUE(exists(os::path_join(program_folder_, name))) << name;
    }
    EXPECT_EQ(os::file_info(installed_exe())->size, os::file_info(windows_path(VELMOT_EXE))->size);

    const std::optional<Shortcut> shortcut = read_shortcut(shortcut_);
    EXPECT_TRUE(shortcut);
    if (shortcut) {
      EXPECT_TRUE(same_path(shortcut->target, installed_exe())) << shortcut->target;
      EXPECT_TRUE(same_path(shortcut->icon, installed_exe())) << shortcut->icon;
      EXPECT_EQ(shortcut->icon_index, 0);
    }

    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayName"), "Velmot");
    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayVersion"), version);
    EXPECT_EQ(registry_text(kUninstallKey, L"Publisher"), "The Velmot project");
    EXPECT_TRUE(same_path(registry_text(kUninstallKey, L"DisplayIcon").value_or(""), installed_exe() + ",0"));
    EXPECT_TRUE(same_path(registry_text(kUninstallKey, L"UninstallString").value_or(""),
                          "\"" + os::path_join(program_folder_, "uninstall.exe") + "\""));
    EXPECT_EQ(registry_number(kUninstallKey, L"NoModify"), 1u);
    EXPECT_EQ(registry_number(kUninstallKey, L"NoRepair"), 1u);
    // In KiB, at least velmot.exe's own size.
    EXPECT_GE(registry_number(kUninstallKey, L"EstimatedSize").value_or(0), os::file_info(installed_exe())->size / 1024);
    EXPECT_TRUE(same_path(registry_text(kRunKey, L"Velmot").value_or(""), "\"" + installed_exe() + "\""));

    std::optional<RunningVelmot> velmot = running_velmot();
    EXPECT_TRUE(velmot) << "Velmot runs at the end of the setup";
    if (!velmot) return {};
    EXPECT_TRUE(same_path(velmot->image, installed_exe())) << velmot->image;
    EXPECT_TRUE(wait_until([&] { return tray_icon_present(velmot->window, 1); }));
    return std::move(*velmot);
  }

  // After an uninstall: only the data (and the OneDrive folder) remain.
  void expect_uninstalled() {
    EXPECT_TRUE(wait_until([&] { return !key_exists(kUninstallKey) && !exists(program_folder_); }));
    EXPECT_FALSE(exists(shortcut_));
    EXPECT_EQ(registry_text(kRunKey, L"Velmot"), std::nullopt);
    EXPECT_EQ(FindWindowW(L"QuorlinMessageWindow", nullptr), nullptr);
  }

  test_support::TempDir dir_;
  int runs_ = 0;
  const std::string one_drive_ = dir_.file("OneDrive");
  const std::string local_app_data_ = known_folder(FOLDERID_LocalAppData);
  const std::string program_folder_ = os::path_join(local_app_data_, "Programs\\Velmot");
  const std::string shortcut_ = os::path_join(known_folder(FOLDERID_Programs), "Velmot.lnk");
  const std::string setup_ = windows_path(VELMOT_SETUP);
  const std::string next_setup_ = windows_path(VELMOT_NEXT_SETUP);
};

TEST_F(SetupE2E, SilentInstallUpgradeOverTheRunningCopyAndUninstallKeepingTheData) {
  ASSERT_EQ(run(setup_, "/S"), std::optional<DWORD>(0));
  RunningVelmot first = expect_installed(VELMOT_VERSION);
  ASSERT_NE(first.window, nullptr);

  // A setting changed in the running copy, saved to state.json.
  PostMessageW(first.window, WM_COMMAND, 1016, 0);  // "Alarm lead time: 10 minutes"
  ASSERT_TRUE(wait_until([&] {
    const std::optional<storage::AppData> state = read_state();
    return state && state->alarm_lead_minutes == 10;
  }));

  // The newer setup asks it to exit through the tray menu's Exit (it ends with 0 and writes
  // its cloud copy, which holds the change), upgrades it and starts it again.
  ASSERT_EQ(run(next_setup_, "/S"), std::optional<DWORD>(0));
  EXPECT_EQ(exit_code_after_end(first.process), std::optional<DWORD>(0));
  const std::optional<storage::AppData> cloud = device_file();
  ASSERT_TRUE(cloud);
  EXPECT_EQ(cloud->alarm_lead_minutes, 10u);
  RunningVelmot second = expect_installed(VELMOT_NEXT_VERSION);
  ASSERT_NE(second.window, nullptr);
  EXPECT_NE(second.id, first.id);
  const std::optional<storage::AppData> kept = read_state();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->alarm_lead_minutes, 10u);

  // The silent uninstall ends the running copy the same way and keeps the data.
  ASSERT_EQ(run(os::path_join(program_folder_, "uninstall.exe"), "/S"), std::optional<DWORD>(0));
  EXPECT_EQ(exit_code_after_end(second.process), std::optional<DWORD>(0));
  expect_uninstalled();
  const std::optional<storage::AppData> left = read_state();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->alarm_lead_minutes, 10u);
  EXPECT_TRUE(device_file());
}

TEST_F(SetupE2E, UninstallAskedToRemoveTheDataRemovesItAndLeavesTheOneDriveFolder) {
  ASSERT_EQ(run(setup_, "/S"), std::optional<DWORD>(0));
  RunningVelmot velmot = expect_installed(VELMOT_VERSION);
  ASSERT_NE(velmot.window, nullptr);
  const std::string data_folder = os::path_join(local_app_data_, "Quorlin");
  ASSERT_TRUE(wait_until([&] { return exists(os::path_join(data_folder, "state.json")); }));

  ASSERT_EQ(run(os::path_join(program_folder_, "uninstall.exe"), "/S /REMOVEDATA"), std::optional<DWORD>(0));
  EXPECT_EQ(exit_code_after_end(velmot.process), std::optional<DWORD>(0));
  expect_uninstalled();
  EXPECT_TRUE(wait_until([&] { return !exists(data_folder); }));
  EXPECT_TRUE(device_file()) << "the OneDrive folder is not touched";
}

// The one page of each, with its option as a user first sees it.
HWND page_of(const wchar_t* title) {
  HWND page = nullptr;
  wait_until([&] { return (page = FindWindowW(L"#32770", title)) && IsWindowVisible(page); });
  return page;
}

struct ControlSearch {
  std::string text;
  HWND found = nullptr;
};

BOOL CALLBACK visit_control(HWND control, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  wchar_t class_name[16]{};
  GetClassNameW(control, class_name, 16);
  if (std::wstring_view(class_name) == L"Button" && window_text(control) == search->text) search->found = control;
  return search->found == nullptr;
}

// The check box of `text` anywhere on the page (nsDialogs puts it two windows down).
HWND check_box(HWND page, const char* text) {
  ControlSearch search{text};
  wait_until([&] {
    EnumChildWindows(page, visit_control, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  return search.found;
}

void end_process_of(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  os::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
  if (!process) return;
  TerminateProcess(process.get(), 1);
  WaitForSingleObject(process.get(), kDeadlineMs);
}

TEST_F(SetupE2E, PagesOfferTheSignInStartCheckedAndTheDataRemovalUnchecked) {
  {
    const std::string folder = dir_.file("setup-page");
    ASSERT_TRUE(os::create_directories(folder).ok());
    VelmotProcess setup(folder, environment(), setup_);
    HWND page = page_of(L"Velmot Setup");
    ASSERT_NE(page, nullptr);
    HWND sign_in = check_box(page, "Start Velmot when I sign in");
    ASSERT_NE(sign_in, nullptr);
    EXPECT_EQ(SendMessageW(sign_in, BM_GETCHECK, 0, 0), BST_CHECKED);
    settled_capture(page);
    RECT area{};
    GetWindowRect(page, &area);
    EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\setup-options.png"));
  }  // ended without installing anything
  EXPECT_FALSE(key_exists(kUninstallKey));

  ASSERT_EQ(run(setup_, "/S"), std::optional<DWORD>(0));
  RunningVelmot velmot = expect_installed(VELMOT_VERSION);
  const std::string folder = dir_.file("uninstall-page");
  ASSERT_TRUE(os::create_directories(folder).ok());
  // The uninstaller starts a copy of itself from the temporary folder, which shows the page.
  VelmotProcess uninstall(folder, environment(), os::path_join(program_folder_, "uninstall.exe"));
  HWND page = page_of(L"Velmot Uninstall");
  ASSERT_NE(page, nullptr);
  HWND remove_data = check_box(page, "Also remove my Velmot data on this computer");
  ASSERT_NE(remove_data, nullptr);
  EXPECT_EQ(SendMessageW(remove_data, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  settled_capture(page);
  RECT area{};
  GetWindowRect(page, &area);
  EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\uninstall-options.png"));
  end_process_of(page);
  EXPECT_TRUE(key_exists(kUninstallKey));
  EXPECT_EQ(WaitForSingleObject(velmot.process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "nothing asked it to exit yet";

  ASSERT_EQ(run(os::path_join(program_folder_, "uninstall.exe"), "/S"), std::optional<DWORD>(0));
  expect_uninstalled();
}

}  // namespace
}  // namespace velmot::e2e
