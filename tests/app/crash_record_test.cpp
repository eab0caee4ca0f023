/*
 * Checks how a crash dump's name carries its time and how that time tells whether the program
 * crashed since its last clean end. The tests go from a single name, through a list of names, to a
 * crash folder on disk with a recorded clean end. Names alone decide, so the dump written here
 * holds only a few placeholder bytes.
 */
#include "app/crash_record.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "os/path.h"
#include "test_support/temp_dir.h"

namespace velmot::app {
namespace {

constexpr std::uint64_t kJan4 = 1'799'020'800'000;  // 2027-01-04 00:00:00 UTC

TEST(CrashDumpName, IsTheUtcTimeToTheMillisecondAndReadsBack) {
  // 18:26:40.007 as milliseconds into the day: 66,400 seconds make 66,400,000, plus 7.
  const std::uint64_t t = kJan4 + ((18 * 60 + 26) * 60 + 40) * 1000 + 7;
  EXPECT_STREQ(crash_dump_name(t).data(), "velmot-20270104-182640-007.dmp");
  EXPECT_EQ(crash_dump_time(crash_dump_name(t).data()), t);
  // Time 0 is a valid time and must stay distinct from "no time".
  EXPECT_EQ(crash_dump_time(crash_dump_name(0).data()), 0u);
  // Later crashes sort after earlier ones.
  EXPECT_LT(std::string(crash_dump_name(t).data()), std::string(crash_dump_name(t + 1).data()));
}

TEST(CrashDumpName, OtherNamesCarryNoTime) {
  // Among these are a digit moved from the date to the milliseconds with the length unchanged,
  // month 13, second 60, a letter among the digits and a suffix after ".dmp".
  for (const char* name : {"velmot-20270104-182640-007.txt", "velmot-2027010-182640-0070.dmp", "notes.dmp",
                           "velmot-20271304-182640-007.dmp", "velmot-20270104-182660-007.dmp",
                           "velmot-2027x104-182640-007.dmp", "velmot-20270104-182640-007.dmp.tmp", ""}) {
    EXPECT_EQ(crash_dump_time(name), std::nullopt) << name;
  }
}

TEST(HasDumpAfter, OnlyADumpNewerThanTheCleanEndCounts) {
  const std::string at_noon = crash_dump_name(kJan4 + 12 * 3'600'000).data();
  struct Case {
    std::vector<std::string> names;
    std::optional<std::uint64_t> clean_end;
    bool want;
  };
  // The comparison is strict: a clean end one millisecond before the dump reports it, one in the
  // same millisecond does not. Without a clean end, one dump is enough.
  const Case cases[] = {
      {{}, std::nullopt, false},
      {{"notes.txt"}, std::nullopt, false},
      {{at_noon}, std::nullopt, true},
      {{at_noon}, kJan4 + 12 * 3'600'000 - 1, true},
      {{at_noon}, kJan4 + 12 * 3'600'000, false},
      {{"notes.txt", at_noon}, kJan4, true},
  };
  for (const Case& c : cases) EXPECT_EQ(has_dump_after(c.names, c.clean_end), c.want);
}

TEST(CrashedSinceCleanEnd, ReadsTheCrashFolderAgainstTheRecordedCleanEnd) {
  test_support::TempDir dir;
  const std::string data = dir.path();
  EXPECT_FALSE(crashed_since_clean_end(data));  // no crash folder
  ASSERT_TRUE(os::create_directories(crash_folder(data)).ok());
  ASSERT_TRUE(os::write_file(os::path_join(crash_folder(data), crash_dump_name(kJan4).data()), "MDMP", false).ok());
  EXPECT_TRUE(crashed_since_clean_end(data));  // never ended cleanly
  // One millisecond after the dump, so the dump now counts as old although it is still in the
  // folder.
  ASSERT_TRUE(record_clean_end(data, kJan4 + 1).ok());
  EXPECT_FALSE(crashed_since_clean_end(data));
  ASSERT_TRUE(os::write_file(os::path_join(data, std::string(kCleanEndFileName)), "garbage", false).ok());
  EXPECT_TRUE(crashed_since_clean_end(data));  // an unreadable record counts as none
}

}  // namespace
}  // namespace velmot::app
