/*
 * Pins down how the validators, SHA-256 and import time of each calendar source are kept as JSON
 * between fetches. The first tests encode and decode in memory; the last takes the same sample
 * entries through a file in a temporary directory. Damage costs at most the entry it is in, and an
 * absent file reads as nothing kept.
 */
#include "calendar/feed/kept_feeds.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "test_support/temp_dir.h"

namespace velmot::calendar::feed {
namespace {

using storage::CalendarSource;

// 64 characters, the length of a SHA-256 in hex; the three-character hash below is refused.
const std::string kSha(64, 'a');

KeptFeeds both() {
  return {{CalendarSource::outlook, {{"\"abc\"", "Sun, 06 Nov 1994 08:49:37 GMT"}, kSha, 1'700'000'000'000}},
          {CalendarSource::google, {{"", ""}, std::string(64, 'b'), 5}}};
}

TEST(KeptFeeds, FileHoldsTheFeedsNamesAndValuesOnly) {
  EXPECT_EQ(encode_kept_feeds(both()),
            R"({"outlook":{"etag":"\"abc\"","last_modified":"Sun, 06 Nov 1994 08:49:37 GMT","sha256":")" + kSha +
                R"(","imported_at_ms":1700000000000},"google":{"etag":"","last_modified":"","sha256":")" +
                std::string(64, 'b') + R"(","imported_at_ms":5}})");
  EXPECT_EQ(decode_kept_feeds(encode_kept_feeds(both())), both());
}

// The Google entry has no validators and is still kept, so only the hash and time are required.
// The escaped line break becomes a real one once the JSON is decoded, and validators are sent back
// as request headers, where it would begin another header line.
TEST(KeptFeeds, DamagedEntriesAreLeftOutAndTheOthersKept) {
  const std::string google = R"("google":{"sha256":")" + std::string(64, 'b') + R"(","imported_at_ms":5})";
  const std::pair<const char*, std::string> damaged[] = {
      {"no hash", R"({"outlook":{"etag":"x","imported_at_ms":1},)" + google + "}"},
      {"short hash", R"({"outlook":{"sha256":"abc","imported_at_ms":1},)" + google + "}"},
      {"negative time", R"({"outlook":{"sha256":")" + kSha + R"(","imported_at_ms":-1},)" + google + "}"},
      {"line break in a validator",
       R"({"outlook":{"etag":"a\r\nX: 1","sha256":")" + kSha + R"(","imported_at_ms":1},)" + google + "}"},
      {"not an object", R"({"outlook":[],)" + google + "}"},
  };
  for (const auto& [name, text] : damaged) {
    const KeptFeeds got = decode_kept_feeds(text);
    EXPECT_EQ(got.count(CalendarSource::outlook), 0u) << name;
    EXPECT_EQ(got.count(CalendarSource::google), 1u) << name;
  }
  EXPECT_TRUE(decode_kept_feeds("not json").empty());
  EXPECT_TRUE(decode_kept_feeds("[1]").empty());
}

TEST(KeptFeeds, ForgettingOneFeedKeepsTheOther) {
  test_support::TempDir dir;
  // The file lies beside the state file, whose own name plays no part in the result.
  const std::string path = kept_feeds_path(dir.file("state.json"));
  EXPECT_EQ(path, dir.file("calendar-feed-validators.json"));
  EXPECT_TRUE(load_kept_feeds(path).empty());
  ASSERT_TRUE(forget_kept_feed(path, CalendarSource::outlook).ok());  // nothing kept yet
  ASSERT_TRUE(save_kept_feeds(path, both()).ok());
  EXPECT_EQ(load_kept_feeds(path), both());
  ASSERT_TRUE(forget_kept_feed(path, CalendarSource::outlook).ok());
  KeptFeeds left = both();
  left.erase(CalendarSource::outlook);
  EXPECT_EQ(load_kept_feeds(path), left);
}

}  // namespace
}  // namespace velmot::calendar::feed
