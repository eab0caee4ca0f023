// The player interface against fake-potplayer.exe: detection and the queries with their
// time-outs, pause (also from velmot.exe's tray command), and the three ways of resuming.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "media/player_control.h"
#include "media/potplayer.h"
#include "media/potplayer_win32.h"
#include "os/os.h"
#include "os/utf16_win32.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

using media::PlayState;

class PotPlayerE2E : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(player_window_exists()) << "a player window from elsewhere is open"; }

  // The content does not matter to these tests, only that the file exists under this name.
  std::string media_file(const std::string& name) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(os::write_file(path, "not really media", false).ok());
    return path;
  }

  test_support::TempDir dir_;
};

TEST_F(PotPlayerE2E, SampleReadsTitleLengthAdvancingPositionStateAndOwner) {
  FakePlayer player(media_file("Show S01E02.mkv"), {"/seek=00:01:00.000", "/duration=1800000"});
  ASSERT_TRUE(player.started());
  const std::optional<media::PlayerSample> first = media::sample_potplayer();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "Show S01E02.mkv - PotPlayer");
  EXPECT_EQ(first->duration_ms, 1'800'000u);
  // A lower bound, not an equality: the player starts at 60,000 ms and its position moves on while
  // it plays.
  EXPECT_GE(first->position_ms, 60'000u);
  EXPECT_EQ(first->state, PlayState::Playing);
  EXPECT_EQ(first->process_id, player.id());
  EXPECT_TRUE(wait_until([&] {
    const std::optional<media::PlayerSample> later = media::sample_potplayer();
    return later && later->position_ms > first->position_ms;
  }));

  // Copied once, so that the iterators below belong to one vector. Entry 0 is the player's own
  // start; entries 1 to 3 are the queries of the first sample, and those of the polling above come
  // after them.
  const std::vector<std::string> queries = player.commands();
  ASSERT_GE(queries.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(queries.begin() + 1, queries.begin() + 4),
            (std::vector<std::string>{"GetDuration", "GetPosition", "GetPlayState"}));

  // Both -1 and 0 read as stopped, and a code without a meaning, such as 7, gives Unknown instead
  // of failing the sample. The raw code is kept beside the state in each case.
  for (const auto& [code, state] : {std::pair{-1, PlayState::Stopped}, std::pair{0, PlayState::Stopped},
                                    std::pair{1, PlayState::Paused}, std::pair{7, PlayState::Unknown}}) {
    ASSERT_TRUE(player.set_state(code));
    const std::optional<media::PlayerSample> sample = media::sample_potplayer();
    ASSERT_TRUE(sample) << code;
    EXPECT_EQ(sample->state, state) << code;
    EXPECT_EQ(sample->state_code, code);
  }
}

TEST_F(PotPlayerE2E, NotDetectedWithoutMediaWithABlankTitleOrWhenHung) {
  FakePlayer idle(std::nullopt);
  ASSERT_TRUE(idle.started());
  // The window alone is found; it is the missing duration that keeps it from giving a sample.
  EXPECT_NE(media::find_potplayer_window(), nullptr);
  EXPECT_FALSE(media::sample_potplayer()) << "duration 0";

  ASSERT_TRUE(idle.open(media_file("a.mkv")));
  // Shows that detection works with a file open, so the blank title is the one cause of the
  // failure that follows.
  ASSERT_TRUE(media::sample_potplayer());
  ASSERT_TRUE(idle.set_title("   "));
  EXPECT_EQ(media::read_window_title(idle.window()), std::nullopt);
  EXPECT_FALSE(media::sample_potplayer());

  // A valid title again, leaving the silence as the only reason for the next sample to fail.
  ASSERT_TRUE(idle.set_title("a.mkv - PotPlayer"));
  // Silent for longer than the deadline: a query that waited for the player would pass it.
  ASSERT_TRUE(idle.hang(static_cast<std::uint32_t>(2 * kDeadline.count())));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(media::sample_potplayer());
  EXPECT_FALSE(media::send_player_command(idle.window(), media::PlayerCommand::GetPosition, 0));
  // Both calls together must return within one deadline while the player stays silent for two, so
  // each has to give up by its own time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kDeadline);
  // Ended by force, as it may still be silent for a good part of the two deadlines.
  idle.kill();
}

TEST_F(PotPlayerE2E, The64BitWindowClassWins) {
  FakePlayer classic(media_file("classic.mkv"), {"/class=PotPlayer"});
  ASSERT_TRUE(classic.started());
  // Found while it is alone, so the later result shows a preference and not that the classic class
  // goes unrecognised.
  EXPECT_EQ(media::find_potplayer_window(), classic.window());
  FakePlayer modern(media_file("modern.mkv"));
  ASSERT_TRUE(modern.started());
  EXPECT_EQ(media::find_potplayer_window(), modern.window());
  // Sampling has to follow the same choice of window as the search.
  EXPECT_EQ(media::sample_potplayer()->title, "modern.mkv - PotPlayer");
}

TEST_F(PotPlayerE2E, TheStandInShowsTitleStateAndPosition) {
  FakePlayer player(media_file("Show S01E02.mkv"), {"/seek=00:01:00.000", "/state=1", "/show"});
  ASSERT_TRUE(player.started());
  // Its text, light on black, has come through to the screen.
  EXPECT_TRUE(wait_until([&] {
    const Pixels p = capture_screen(client_rect_on_screen(player.window()));
    // The width is tested first because an empty capture has no pixel at 0, 0. A black corner with
    // some pixel whose blue part is above 0x80 means that both background and text are drawn.
    return p.width > 0 && p.at(0, 0) == 0 && std::any_of(p.rgb.begin(), p.rgb.end(), [](std::uint32_t rgb) {
             return (rgb & 0xFF) > 0x80;
           });
  }));
  RECT area;
  ASSERT_TRUE(GetWindowRect(player.window(), &area));
  EXPECT_TRUE(save_screenshot(area, screenshot_folder() + "\\fake-potplayer.png"));
}

TEST_F(PotPlayerE2E, PauseSendsPauseAndIsQuietWithoutAPlayer) {
  media::pause_potplayer();  // no window: nothing happens
  FakePlayer player(media_file("a.mkv"));
  ASSERT_TRUE(player.started());
  media::pause_potplayer();
  // Counted at once, without waiting: the command must have reached the player by the time
  // pause_potplayer returns.
  EXPECT_EQ(player.count("SetPlayState\t1"), 1u);
  EXPECT_EQ(media::sample_potplayer()->state, PlayState::Paused);
}

TEST_F(PotPlayerE2E, TrayPauseCommandPausesThePlayer) {
  FakePlayer player(media_file("a.mkv"));
  ASSERT_TRUE(player.started());
  VelmotProcess velmot(dir_.path(), own_profile(dir_.file("LocalAppData")));
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  PostMessageW(window, WM_COMMAND, 1002, 0);
  // The posted message is handled later in another process, so the command has to be waited for
  // here.
  EXPECT_TRUE(player.wait_for("SetPlayState\t1"));
  // Asks velmot.exe to quit; the exit code 0 below shows that it ended in an orderly way after the
  // pause.
  PostMessageW(window, WM_COMMAND, 1004, 0);
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
}

TEST_F(PotPlayerE2E, ResumingTheOpenFileOnlySeeksAndPlays) {
  const std::string path = media_file("Episode.mkv");
  // Starts paused, so the Playing state at the end can only come from resuming.
  FakePlayer player(path, {"/state=1"});
  ASSERT_TRUE(player.started());
  std::string other_case = path;
  // The cast to unsigned char matters for paths with non-ASCII bytes, as toupper is undefined for
  // negative values other than EOF.
  for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Two spellings of the path already open, one in capitals and one with the verbatim prefix; both
  // must be recognised as the same file.
  for (const std::string& written : {other_case, "\\\\?\\" + path}) {
    const Status resumed = media::resume_in_potplayer(written, 90'000);
    ASSERT_TRUE(resumed.ok()) << resumed.error().text;
  }
  // One seek and one play command for each of the two spellings.
  EXPECT_EQ(player.count("SetPosition\t90000"), 2u);
  EXPECT_EQ(player.count("SetPlayState\t2"), 2u);
  std::size_t opens = 0;
  // Each comparison adds 0 or 1. A second Open line would mean that a spelling was taken for
  // another file and opened anew.
  for (const std::string& line : player.commands()) opens += line.starts_with("Open\t");
  EXPECT_EQ(opens, 1u) << "only the player's own start";
  EXPECT_EQ(media::sample_potplayer()->state, PlayState::Playing);
}

TEST_F(PotPlayerE2E, ResumingAnotherFileStartsThePlayersExecutableWithPathAndSeek) {
  FakePlayer player(media_file("first.mkv"));
  ASSERT_TRUE(player.started());
  const std::string next = media_file("second file.mkv");
  const Status resumed = media::resume_in_potplayer(next, 723'004);
  ASSERT_TRUE(resumed.ok()) << resumed.error().text;
  // 723,004 ms is 12 minutes (720,000), 3 seconds (3,000) and 4 ms, hence 00:12:03.004. The space
  // in the name also checks that the path arrives as one argument.
  ASSERT_TRUE(player.wait_for("Open\t" + next + "\t/seek=00:12:03.004"));
  // The file is opened by way of a newly started process, so the title changes some time after the
  // call has returned.
  EXPECT_TRUE(wait_until([] {
    const std::optional<media::PlayerSample> sample = media::sample_potplayer();
    return sample && sample->title == "second file.mkv - PotPlayer";
  }));
  EXPECT_GE(media::sample_potplayer()->position_ms, 723'004u);
}

TEST_F(PotPlayerE2E, ResumingADeletedFileSaysSoBeforeLookingForThePlayer) {
  FakePlayer player(media_file("a.mkv"));
  ASSERT_TRUE(player.started());
  const std::size_t before = player.commands().size();
  const std::string gone = dir_.file("gone.mkv");
  const Status resumed = media::resume_in_potplayer(gone, 1000);
  ASSERT_FALSE(resumed.ok());
  EXPECT_EQ(resumed.error().text, "Media file no longer exists: " + gone);
  // An unchanged count means that not even a query was sent: the missing file is reported before
  // the player is approached.
  EXPECT_EQ(player.commands().size(), before);
}

// A file type of this test's own, opened by the stand-in player through the shell. Wine's
// shell reads associations from the machine's classes only, so they are written there.
class ShellAssociation {
 public:
  // The extension's key names the class, and the class holds the command, so the shell needs both
  // entries to open a file.
  ShellAssociation(const std::wstring& extension, const std::wstring& command) : extension_(extension) {
    set(extension, L"VelmotTest.Clip");
    set(L"VelmotTest.Clip\\shell\\open\\command", command);
  }
  // Removes both trees from the machine's classes, so the object must live until the last opening
  // that relies on them.
  ~ShellAssociation() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, extension_.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VelmotTest.Clip");
  }

 private:
  // Missing keys along the path are created as well, which the nested command key needs.
  static void set(const std::wstring& key, const std::wstring& value) {
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) ==
        ERROR_SUCCESS) {
      // A null name sets the key's default value. The size is in bytes and includes the
      // terminator: the 11 characters of .velmotclip give 12 * 2 = 24.
      RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(opened);
    }
  }
  std::wstring extension_;
};

TEST_F(PotPlayerE2E, WithoutAPlayerTheShellOpensTheFileWithTheSeekArgument) {
  // "%1" becomes the file and %* the remaining arguments, which is how the seek position gets to
  // the player; without %* it would start at the beginning.
  const ShellAssociation association(L".velmotclip", L"\"" + os::widen(fake_player_executable()) + L"\" \"%1\" %*");
  const std::string clip = media_file("clip.velmotclip");
  const Status opened = media::resume_in_potplayer(clip, 125'000);
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  ASSERT_TRUE(wait_until([] { return media::sample_potplayer().has_value(); }));
  const media::PlayerSample sample = *media::sample_potplayer();
  EXPECT_EQ(sample.title, "clip.velmotclip - PotPlayer");
  EXPECT_GE(sample.position_ms, 125'000u);
  // The started player ends with this test.
  const os::UniqueHandle started(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, sample.process_id));
  ASSERT_TRUE(started);
  TerminateProcess(started.get(), 0);
  // Termination only begins with the call above. The next resume must find no player, or it would
  // not go through the shell, and SetUp of a later test demands the same.
  WaitForSingleObject(started.get(), kDeadlineMs);

  // The file exists but its type has no association, so the refusal comes from the shell and not
  // from the check for a missing file.
  const std::string unknown = media_file("clip.velmotunknown");
  const Status refused = media::resume_in_potplayer(unknown, 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().text.starts_with("Windows could not open the media file (ShellExecute "))
      << refused.error().text;
}

}  // namespace
}  // namespace velmot::e2e
