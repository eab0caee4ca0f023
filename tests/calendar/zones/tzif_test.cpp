/*
 * Parses zone files taken from the embedded database, whole and then with single bytes changed or
 * the end cut off. Whole files must give the right offsets, and damaged ones must be refused, not
 * read in part.
 */
#include "calendar/zones/tzif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "calendar/zones/tzdb_data.h"

namespace velmot::calendar::zones {
namespace {

// Returns a copy, so that a test can damage its bytes; an unknown name gives an empty one, which
// the callers check for.
std::vector<unsigned char> embedded_file(std::string_view name) {
  for (const EmbeddedZone& z : embedded_zones()) {
    if (z.name == name) {
      const auto bytes = embedded_zone_bytes().subspan(z.offset, z.size);
      return {bytes.begin(), bytes.end()};
    }
  }
  return {};
}

TEST(Tzif, VersionOneDataAgreesWithTheSixtyFourBitData) {
  std::vector<unsigned char> file = embedded_file("Europe/Berlin");
  ASSERT_GT(file.size(), 44u);
  ASSERT_NE(file[4], 0);
  const Result<TzifRules> full = parse_tzif(file);
  file[4] = 0;  // the same file read as version 1: its first, 32-bit block only
  const Result<TzifRules> v1 = parse_tzif(file);
  ASSERT_TRUE(full.ok());
  ASSERT_TRUE(v1.ok());
  EXPECT_FALSE(v1->footer);
  EXPECT_TRUE(full->footer);
  // Stops below 2^31, the end of 32-bit times, as version 1 has no footer to carry on from there.
  for (std::int64_t t = 0; t < 2'000'000'000; t += 86400 * 3 + 3607) {
    ASSERT_EQ(v1->offset_at(t), full->offset_at(t)) << t;
  }
}

TEST(Tzif, TimesBeforeTheFirstTransitionUseTheFirstType) {
  const Result<TzifRules> rules = parse_tzif(embedded_file("America/New_York"));
  ASSERT_TRUE(rules.ok());
  // Local mean time of New York, 4:56:02 behind Greenwich, until 1883.
  EXPECT_EQ(rules->offset_at(-5'000'000'000), -17762);
}

TEST(Tzif, RejectsDamagedFiles) {
  const std::vector<unsigned char> good = embedded_file("Europe/Paris");
  ASSERT_FALSE(good.empty());
  std::vector<unsigned char> bad_magic = good;
  bad_magic[0] = 'X';
  EXPECT_FALSE(parse_tzif(bad_magic).ok());
  // Nothing at all, part of the header, the 44-byte header alone, half the file, and all but the
  // last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{44}, good.size() / 2, good.size() - 1}) {
    EXPECT_FALSE(parse_tzif(std::span(good).first(cut)).ok()) << cut;
  }
  std::vector<unsigned char> bad_footer = good;
  // The search runs backwards and skips the closing newline, so it stops at the one that opens the
  // footer. Stepping a reverse iterator back moves forward in the file, onto the footer's first
  // character.
  const auto newline = std::find(bad_footer.rbegin() + 1, bad_footer.rend(), '\n');
  *(newline - 1) = '!';  // the footer's first character
  EXPECT_FALSE(parse_tzif(bad_footer).ok());
}

}  // namespace
}  // namespace velmot::calendar::zones
