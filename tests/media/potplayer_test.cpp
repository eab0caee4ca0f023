/*
 * Checks the text and number conversions around the player, and the poll that asks a player window
 * for its state. ScriptedPlayer stands in for the window: it supplies the calls that poll_player
 * makes, logs the questions in order and can leave one unanswered. That shows both the order of
 * the questions and where a poll stops. The other tests compare fixed inputs with exact results,
 * mostly at the edges of their ranges.
 */
#include "media/potplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace velmot::media {
namespace {

TEST(SeekArgument, PadsEveryFieldAndWidensTheHours) {
  // 3,723,004 ms is 1 h (3,600,000), 2 min (120,000), 3 s (3,000) and 4 ms.
  EXPECT_EQ(seek_argument(3'723'004), "/seek=01:02:03.004");
  EXPECT_EQ(seek_argument(0), "/seek=00:00:00.000");
  // Two digits are a minimum for the hours: from 100 on the field grows instead of wrapping.
  EXPECT_EQ(seek_argument(100ull * 3'600'000 + 59'999), "/seek=100:00:59.999");
  EXPECT_EQ(seek_argument(std::numeric_limits<std::uint64_t>::max()), "/seek=5124095576030:25:51.615");
}

TEST(PositionValue, LimitsToTheLargestSignedValue) {
  EXPECT_EQ(position_value(90'000), 90'000);
  // The unsigned maximum would turn into -1 in a plain conversion; it is capped instead.
  EXPECT_EQ(position_value(std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::int64_t>::max());
}

TEST(StripVerbatimPrefix, RemovesOnlyALeadingPrefix) {
  EXPECT_EQ(strip_verbatim_prefix("\\\\?\\C:\\Media\\a.mkv"), "C:\\Media\\a.mkv");
  // A share in verbatim form gets its two leading backslashes back, as "UNC\" stands in their
  // place.
  EXPECT_EQ(strip_verbatim_prefix("\\\\?\\UNC\\server\\share\\a.mkv"), "\\\\server\\share\\a.mkv");
  EXPECT_EQ(strip_verbatim_prefix("C:\\x\\\\?\\y"), "C:\\x\\\\?\\y");
  EXPECT_EQ(strip_verbatim_prefix("\\\\server\\share"), "\\\\server\\share");
  EXPECT_EQ(strip_verbatim_prefix(""), "");
}

TEST(PlayState, DecodesTheLowWordAsSignedCode) {
  // Only the low 32 bits count, read as signed: FFFFFFFF is -1, and in the next line the set bit
  // 32 is dropped, which leaves 2.
  EXPECT_EQ(play_state_code(0xFFFFFFFFull), -1);
  EXPECT_EQ(play_state_code(0x1'0000'0002ull), 2);
  struct Case {
    std::int32_t code;
    PlayState state;
    const char* text;
  };
  // Both -1 and 0 mean stopped; codes outside -1 to 2 become Unknown rather than an error.
  for (const Case& c : {Case{-1, PlayState::Stopped, "Stopped"}, Case{0, PlayState::Stopped, "Stopped"},
                        Case{1, PlayState::Paused, "Paused"}, Case{2, PlayState::Playing, "Playing"},
                        Case{3, PlayState::Unknown, "Unknown"}, Case{-2, PlayState::Unknown, "Unknown"}}) {
    EXPECT_EQ(decode_play_state(c.code), c.state) << c.code;
    EXPECT_EQ(play_state_text(decode_play_state(c.code)), c.text) << c.code;
  }
}

// A scripted player window: each question is logged; `fails` names the one that goes unanswered.
struct ScriptedPlayer {
  // The answer to the first title question, then the answer to any later one.
  std::vector<std::string> titles = {"a.mkv - PotPlayer", "a.mkv - PotPlayer"};
  std::uint64_t duration = 60'000;
  std::string fails;
  std::vector<std::string> asked;

  // The callbacks hold a pointer to this object, so it must stay alive and in place while they are
  // used.
  PlayerCalls calls() {
    PlayerCalls c;
    c.find_window = [this]() -> std::optional<PlayerWindow> {
      // Finding the window is not logged, so `asked` starts with the title.
      if (fails == "window") return std::nullopt;
      return PlayerWindow{7};
    };
    c.read_title = [this](PlayerWindow) -> std::optional<std::string> {
      asked.push_back("title");
      if (fails == "title") return std::nullopt;
      // The question is logged before this line, so a size of 1 means the first read. This holds
      // only while the title is the first thing asked.
      return titles[asked.size() == 1 ? 0 : 1];
    };
    c.ask = [this](PlayerWindow, PlayerCommand command) -> std::optional<std::uint64_t> {
      const std::string name = command == PlayerCommand::GetDuration   ? "duration"
                               : command == PlayerCommand::GetPosition ? "position"
                                                                       : "state";
      asked.push_back(name);
      if (fails == name) return std::nullopt;
      // State code 1 is what the poll must report as Paused.
      return command == PlayerCommand::GetDuration ? duration : command == PlayerCommand::GetPosition ? 5000 : 1;
    };
    c.process_id = [](PlayerWindow) { return 42u; };
    return c;
  }
};

TEST(PollPlayer, AsksInOrderStopsAtTheFirstFailureAndReadsTheTitleAgain) {
  ScriptedPlayer steady;
  const PlayerPoll poll = poll_player(steady.calls());
  // The title is read again last, so that a file change during the questions shows up.
  EXPECT_EQ(steady.asked, (std::vector<std::string>{"title", "duration", "position", "state", "title"}));
  ASSERT_EQ(poll.outcome, PollOutcome::detected);
  EXPECT_EQ(poll.sample.title, "a.mkv - PotPlayer");
  EXPECT_EQ(poll.sample.position_ms, 5000u);
  EXPECT_EQ(poll.sample.state, PlayState::Paused);
  EXPECT_EQ(poll.sample.process_id, 42u);
  EXPECT_EQ(poll.sample.window, PlayerWindow{7});

  for (const char* fails : {"window", "title", "duration", "position", "state"}) {
    ScriptedPlayer player;
    player.fails = fails;
    EXPECT_EQ(poll_player(player.calls()).outcome, PollOutcome::not_detected) << fails;
    // The count is 0 when no window is found and 1 for the other failures.
    EXPECT_LE(std::count(player.asked.begin(), player.asked.end(), "title"), 1) << fails << ": no second read";
  }
  // An answered duration of zero counts as no media, just like an unanswered one.
  ScriptedPlayer empty;
  empty.duration = 0;
  EXPECT_EQ(poll_player(empty.calls()).outcome, PollOutcome::not_detected);

  // Duration and position may belong to different files once the title changes midway, so the poll
  // has an outcome of its own for this.
  ScriptedPlayer switched;
  switched.titles[1] = "b.mkv - PotPlayer";
  EXPECT_EQ(poll_player(switched.calls()).outcome, PollOutcome::title_changed);
}

TEST(TitleWithoutPlayerSuffix, DropsOneFinalMarker) {
  EXPECT_EQ(title_without_player_suffix("C:\\a.mkv - PotPlayer"), "C:\\a.mkv");
  EXPECT_EQ(title_without_player_suffix(" C:\\a.mkv - Daum PotPlayer"), "C:\\a.mkv");
  EXPECT_EQ(title_without_player_suffix("C:\\a.mkv | PotPlayer"), "C:\\a.mkv | PotPlayer");
  // One marker goes and the other stays, as it may be part of the name.
  EXPECT_EQ(title_without_player_suffix("a - PotPlayer - PotPlayer"), "a - PotPlayer");
  EXPECT_EQ(title_without_player_suffix("a - PotPlayer x"), "a - PotPlayer x");
}

TEST(SamePathText, FoldsOnlyAsciiLettersAndNeedsEqualLength) {
  EXPECT_TRUE(same_path_text("C:\\Media\\A.MKV", "c:\\media\\a.mkv"));
  // The two letters differ only in case, but are not ASCII, so their bytes must match exactly.
  EXPECT_FALSE(same_path_text("C:\\Media\\\xC3\x84.mkv", "C:\\Media\\\xC3\xA4.mkv"));  // Ä and ä
  EXPECT_FALSE(same_path_text("C:\\a.mkv", "C:\\a.mkv "));
}

TEST(ResumeMessages, AreTheFixedTexts) {
  EXPECT_EQ(missing_media_message("C:\\gone.mkv"), "Media file no longer exists: C:\\gone.mkv");
  EXPECT_EQ(player_start_failure_message("Access is denied."), "Could not start PotPlayer: Access is denied.");
  // ShellExecute reports failure with a value of 32 or less; the text carries that number as it
  // is.
  EXPECT_EQ(shell_open_failure_message(31), "Windows could not open the media file (ShellExecute 31)");
}

}  // namespace
}  // namespace velmot::media
