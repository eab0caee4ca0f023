/*
 * Checks the steps that lead from a player's window title and its handles to one media file.
 * Titles are reduced to a file name, and an extension check tells media names from others. The
 * handle lists are raw bytes built by handle_list in two layouts, so the parsers run without a
 * live process and can be given wrong counts and cut ends. PlayingFileMatch takes candidate paths
 * one at a time and has an answer only while they all name the same file.
 */
#include "media/playing_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmot::media {
namespace {

TEST(TitleFileName, LastComponentOfTheTitleWithoutTheMarker) {
  EXPECT_EQ(title_file_name("Movie.MKV - PotPlayer"), "Movie.MKV");
  EXPECT_EQ(title_file_name("C:\\Media\\Show\\a.mkv - Daum PotPlayer"), "a.mkv");
  // Outer spaces and a trailing separator go before the last component is taken.
  EXPECT_EQ(title_file_name("  \\\\server\\share\\Book\\01.mp3\\  "), "01.mp3");
  // Only a marker after " - " is removed; this title stays whole.
  EXPECT_EQ(title_file_name("a.mkv | PotPlayer"), "a.mkv | PotPlayer");
  // Nothing is left once the marker is gone, or what is left is a drive, a share or "..", none of
  // which names a file.
  for (const char* none : {"", " - PotPlayer", "C:\\", "\\\\server\\share\\", "C:\\Media\\.."}) {
    EXPECT_EQ(title_file_name(none), std::nullopt) << none;
  }
}

TEST(HasMediaExtension, KnowsVideoAndAudioExtensionsOnly) {
  for (const char* yes : {"a.ts", "a.mkv", "a.m2ts", "b.alac", "c.flac", "x.y.mp3", "d.webm"}) {
    EXPECT_TRUE(has_media_extension(yes)) << yes;
  }
  // The last extension decides, so "a.mkv.part" is out, and ".mkv" has no name before its dot.
  for (const char* no : {"playlist", ".mkv", "a.txt", "a.mkv.part", "a.", "a.mk"}) {
    EXPECT_FALSE(has_media_extension(no)) << no;
  }
}

TEST(NextHandleListSize, DoublesOrTakesTheNeedRoundedAndStopsPast8MiB) {
  EXPECT_EQ(next_handle_list_size(4096, 0), 8192u);
  // One doubling gives 8,192, too little for 20,000 bytes; 32,768 is the first doubled size that
  // holds them.
  EXPECT_EQ(next_handle_list_size(4096, 20'000), 32768u);
  // 4 MiB doubles to exactly 8 MiB, which is still allowed; the next step and a need one byte
  // larger are refused.
  EXPECT_EQ(next_handle_list_size(0x400000, 0), 0x800000u);
  EXPECT_EQ(next_handle_list_size(0x800000, 0), std::nullopt);
  EXPECT_EQ(next_handle_list_size(4096, 0x800001), std::nullopt);
}

// A handle list of `entries` entries, each (process id, handle value), with `count` in its header.
std::vector<std::uint8_t> handle_list(std::uint64_t count,
                                      const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries,
                                      bool snapshot) {
  std::vector<std::uint8_t> bytes(kHandleListHeaderBytes + entries.size() * kHandleEntryBytes, 0);
  // Writes eight bytes, lowest first.
  auto put = [&](std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, count);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = kHandleListHeaderBytes + i * kHandleEntryBytes;
    // A snapshot entry starts with the handle value and has no process id, so the first number of
    // each pair is ignored there.
    if (snapshot) {
      put(at, entries[i].second);
    } else {
      put(at, 0xFFFF'8000'0000'0000ull + i);  // the object's address
      put(at + 8, entries[i].first);
      put(at + 16, entries[i].second);
    }
  }
  return bytes;
}

TEST(SnapshotHandleValues, BoundedByTheHeaderAndTheReturnedLength) {
  const std::vector<std::uint8_t> list = handle_list(3, {{0, 0x4}, {0, 0x8}, {0, 0x1c}}, true);
  EXPECT_EQ(snapshot_handle_values(list), (std::vector<std::uint64_t>{0x4, 0x8, 0x1c}));
  EXPECT_EQ(snapshot_handle_values(handle_list(2, {{0, 0x4}, {0, 0x8}, {0, 0x1c}}, true)),
            (std::vector<std::uint64_t>{0x4, 0x8}));
  // A header that counts more than the list holds, and a list cut inside an entry.
  EXPECT_EQ(snapshot_handle_values(handle_list(1000, {{0, 0x4}}, true)), (std::vector<std::uint64_t>{0x4}));
  // One byte short: the third entry is incomplete and must be dropped, not read past the end.
  const std::span<const std::uint8_t> cut(list.data(), list.size() - 1);
  EXPECT_EQ(snapshot_handle_values(cut), (std::vector<std::uint64_t>{0x4, 0x8}));
  EXPECT_TRUE(snapshot_handle_values(std::span<const std::uint8_t>(list.data(), 15)).empty());
}

TEST(SnapshotHandleValues, ExaminesAtMost65536) {
  // 65,541 equal entries yield 65,536 values, so repeats are kept and the cap falls on the entries
  // examined.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entries(kMaxHandlesExamined + 5, {0, 0x4});
  EXPECT_EQ(snapshot_handle_values(handle_list(entries.size(), entries, true)).size(), kMaxHandlesExamined);
}

TEST(SystemListHandleValues, KeepsThePlayersOwnHandles) {
  // Process 99 holds a handle of the same value, 0x20: values repeat between processes, so the
  // process id must decide.
  const std::vector<std::uint8_t> list =
      handle_list(5, {{4, 0x10}, {1234, 0x20}, {99, 0x20}, {1234, 0x44}, {1234, 0x48}}, false);
  EXPECT_EQ(system_list_handle_values(list, 1234), (std::vector<std::uint64_t>{0x20, 0x44, 0x48}));
  EXPECT_TRUE(system_list_handle_values(list, 5).empty());
  // The header counts four entries, so the fifth, 0x48, is left out though it belongs to the
  // process.
  EXPECT_EQ(system_list_handle_values(handle_list(4, {{1234, 0x20}, {1, 1}, {1, 2}, {1234, 0x44}, {1234, 0x48}}, false),
                                      1234),
            (std::vector<std::uint64_t>{0x20, 0x44}));
}

TEST(PlayingFileMatch, SameFileTwiceIsOneAnswerTwoFilesAreAmbiguous) {
  PlayingFileMatch none;
  EXPECT_EQ(none.result(), std::nullopt);

  PlayingFileMatch twice;
  EXPECT_TRUE(twice.offer("C:\\Media\\Movie.mkv"));
  EXPECT_TRUE(twice.offer("c:\\media\\MOVIE.MKV"));
  // The spelling offered first is the one returned.
  EXPECT_EQ(twice.result(), "C:\\Media\\Movie.mkv");

  PlayingFileMatch two;
  EXPECT_TRUE(two.offer("C:\\A\\movie.mkv"));
  EXPECT_FALSE(two.offer("C:\\B\\movie.mkv"));
  // Ambiguity is final: offering the first file again does not bring the answer back.
  EXPECT_FALSE(two.offer("C:\\A\\movie.mkv"));
  EXPECT_EQ(two.result(), std::nullopt);
}

}  // namespace
}  // namespace velmot::media
