// Feeds just under the cap made of one small thing repeated import with their right result:
// what the import keeps of RDATE and EXDATE lines, long lists, parameters and components it
// reads on demand or passes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/ical/ical_import.h"
#include "calendar/zones/time_zone.h"
#include "test_support/large_feeds.h"

namespace velmot::calendar::ical {
namespace {

TEST(LargeImport, EveryFeedGetsItsResult) {
  zones::set_local_zone_override(zones::find_zone("Europe/Berlin"));
  // A megabyte of each is enough to show the results (and quick in the sanitizer build); the
  // benchmark takes them at the cap.
  constexpr std::size_t kBytes = 1 << 20;
  for (const test_support::LargeFeed& feed : test_support::large_feeds(kBytes)) {
    SCOPED_TRACE(feed.name);
    EXPECT_LE(feed.text.size(), kBytes);
    EXPECT_GT(feed.text.size(), kBytes - 4096);
    const Result<std::vector<storage::CalendarEvent>> events =
        import_calendar_feed(feed.text, storage::CalendarSource::outlook, test_support::kLargeFeedNowMs);
    if (feed.error) {
      ASSERT_FALSE(events.ok());
      EXPECT_EQ(events.error().text, feed.error);
    } else {
      ASSERT_TRUE(events.ok()) << events.error().text;
      EXPECT_EQ(events->size(), feed.events);
    }
  }
  zones::set_local_zone_override(nullptr);
}

}  // namespace
}  // namespace velmot::calendar::ical
