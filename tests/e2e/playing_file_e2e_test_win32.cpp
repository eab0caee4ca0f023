// Finding the file the player has open from its handles, against fake-potplayer.exe. Under
// Wine, as on Windows 7, the process handle snapshot does not exist and the system-wide
// handle list serves.
#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <thread>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "media/playing_file.h"
#include "media/playing_file_win32.h"
#include "media/potplayer.h"
#include "os/os.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

// This process's own handles, counted in the system-wide list.
std::size_t own_handle_count() {
  // Starts at 1 MiB and doubles while the call asks for more room; the last doubling is from 32 to
  // 64 MiB, and a refusal at that size leaves the loop through the error return.
  std::vector<std::uint8_t> list(1 << 20);
  for (;;) {
    ULONG returned = 0;
    const NTSTATUS status = NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(64), list.data(),
                                                     static_cast<ULONG>(list.size()), &returned);
    if (status == static_cast<NTSTATUS>(0xC0000004) && list.size() < (64u << 20)) {
      list.resize(list.size() * 2);
      continue;
    }
    // Zero stands for a failed query, so a caller has to rule it out before comparing two counts.
    if (!NT_SUCCESS(status)) return 0;
    // Cut to the bytes the call filled in, so that the unused tail of the buffer is not parsed as
    // entries.
    list.resize(returned);
    return media::system_list_handle_values(list, GetCurrentProcessId()).size();
  }
}

class PlayingFileE2E : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(player_window_exists()) << "a player window from elsewhere is open"; }

  // The folder is a parameter so that one test can hold two files of the same name under different
  // paths.
  std::string media_file(const std::string& folder, const std::string& name) {
    const std::string dir = dir_.file(folder);
    EXPECT_TRUE(os::create_directories(dir).ok());
    const std::string path = dir + "\\" + name;
    EXPECT_TRUE(os::write_file(path, "frames", false).ok());
    return path;
  }

  // A member of the fixture, so it outlives the players, which are locals of the test bodies.
  test_support::TempDir dir_;
};

TEST_F(PlayingFileE2E, FindsTheOpenFileInAnyLetterCaseWithoutTheVerbatimPrefix) {
  const std::string path = media_file("Show", "Movie.mkv");
  FakePlayer player(path, {"/handles=20"});
  ASSERT_TRUE(player.started());
  // Which list served: Wine 8, like Windows 7, has no process handle snapshot.
  std::vector<std::uint8_t> snapshot(4096);
  ULONG returned = 0;
  const NTSTATUS status = NtQueryInformationProcess(player.process(), static_cast<PROCESSINFOCLASS>(51),
                                                    snapshot.data(), static_cast<ULONG>(snapshot.size()), &returned);
  // Only recorded, never checked. The status for a short buffer counts as a snapshot too, since
  // 4096 bytes need not hold the whole list.
  RecordProperty("list", NT_SUCCESS(status) || status == static_cast<NTSTATUS>(0xC0000004) ? "process snapshot"
                                                                                           : "system-wide list");
  // The title differs from the name on disk in letter case, so an exact comparison would find
  // nothing.
  const std::optional<std::string> found = media::resolve_playing_file(player.window(), "MOVIE.MKV - PotPlayer");
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->starts_with("\\\\?\\")) << *found;
  EXPECT_TRUE(media::same_path_text(*found, path)) << *found << " for " << path;
  // No such folder is involved: of a path in the title only the file name takes part in the match,
  // and the answer is still the path behind the handle.
  EXPECT_EQ(media::resolve_playing_file(player.window(), "C:\\Elsewhere\\movie.mkv - Daum PotPlayer"), found);
}

TEST_F(PlayingFileE2E, NothingForTitlesWithoutAMediaNameOrWithoutAMatchingHandle) {
  const std::string path = media_file("Show", "Movie.mkv");
  FakePlayer player(path);
  ASSERT_TRUE(player.started());
  EXPECT_EQ(media::resolve_playing_file(player.window(), "Playlist"), std::nullopt);
  EXPECT_EQ(media::resolve_playing_file(player.window(), "Movie.txt - PotPlayer"), std::nullopt);
  // A proper media name this time, but no handle of the player leads to such a file.
  EXPECT_EQ(media::resolve_playing_file(player.window(), "Other.mkv - PotPlayer"), std::nullopt);
  EXPECT_EQ(media::resolve_playing_file(player.window(), ""), std::nullopt);
}

TEST_F(PlayingFileE2E, TwoFilesOfOneNameAreAmbiguousOneFileTwiceIsNot) {
  const std::string path = media_file("A", "part.mp3");
  // Opens the same path a second time, giving two matching handles but one distinct path.
  FakePlayer player(path, {"/hold=" + path});
  ASSERT_TRUE(player.started());
  const std::optional<std::string> twice = media::resolve_playing_file(player.window(), "part.mp3 - PotPlayer");
  ASSERT_TRUE(twice);
  EXPECT_TRUE(media::same_path_text(*twice, path)) << *twice;

  // From here A\part.mp3 and B\Part.MP3 both match the title, and no answer is given rather than a
  // guess between them.
  ASSERT_TRUE(player.hold(media_file("B", "Part.MP3")));
  EXPECT_EQ(media::resolve_playing_file(player.window(), "part.mp3 - PotPlayer"), std::nullopt);
}

TEST_F(PlayingFileE2E, APlayerThatExitsMidQueryLeavesNoHandleBehind) {
  const std::string path = media_file("Show", "Movie.mkv");
  const std::size_t before = own_handle_count();
  // Without this, two failed counts of 0 would pass as equal at the end.
  ASSERT_GT(before, 0u);
  // A search through 3000 handles takes most of a second under Wine: each delay ends the player
  // in the middle of the first search.
  for (int delay_ms : {20, 150, 400}) {
    FakePlayer player(path, {"/handles=3000"});
    ASSERT_TRUE(player.started());
    // The thread uses the player by reference, so it must be joined before the player goes out of
    // scope at the end of the round. What the interrupted search returns is left unchecked, as the
    // kill may come before or after a match.
    std::thread killer([&] {
      Sleep(static_cast<DWORD>(delay_ms));
      player.kill();
    });
    const HWND window = player.window();
    (void)media::resolve_playing_file(window, "Movie.mkv - PotPlayer");
    killer.join();
    // The player is gone by now, so the same window handle must lead to nothing.
    EXPECT_EQ(media::resolve_playing_file(window, "Movie.mkv - PotPlayer"), std::nullopt) << delay_ms;
  }
  // Compared after every round's player and thread are destroyed, so one handle left over from any
  // of the three searches shows up as a difference.
  EXPECT_EQ(own_handle_count(), before);
}

}  // namespace
}  // namespace velmot::e2e
