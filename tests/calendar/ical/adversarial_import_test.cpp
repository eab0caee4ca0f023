// Feeds within the caps that are shaped to make the expansion walk far more than the window
// holds: each imports with its right result, and within a time limit that only a walk through
// their seconds or centuries breaks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "calendar/ical/ical_import.h"
#include "calendar/zones/time_zone.h"
#include "test_support/adversarial_feeds.h"

namespace velmot::calendar::ical {
namespace {

using storage::CalendarEvent;
using test_support::AdversarialFeed;

// Generous for the sanitizer build and Wine; a hang ends the program, since the import cannot
// be stopped from outside.
constexpr std::chrono::seconds kLimit{60};

Result<std::vector<CalendarEvent>> import_within_limit(const AdversarialFeed& feed) {
  std::packaged_task<Result<std::vector<CalendarEvent>>()> task([&feed] {
    return import_calendar_feed(feed.text, storage::CalendarSource::outlook, test_support::kAdversarialNowMs);
  });
  std::future<Result<std::vector<CalendarEvent>>> done = task.get_future();
  std::thread worker(std::move(task));
  if (done.wait_for(kLimit) != std::future_status::ready) {
    std::fprintf(stderr, "the import of %s took longer than %lld s\n", feed.name.c_str(),
                 static_cast<long long>(kLimit.count()));
    std::_Exit(1);
  }
  worker.join();
  return done.get();
}

struct Expected {
  const char* name;
  std::size_t events;  // when the import succeeds
  const char* error;   // when it fails
};

// Where no two years before the window hold the same, counting them one by one is more work
// than a series may take: each such series has its one occurrence, in 1625. The fifty daily
// series in a crowded zone of the feed's own have all their occurrences.
const Expected kExpected[] = {
    {"SecondsOnExcludedDays", 0, nullptr},
    {"SecondsEndingBeforeTheWindow", 0, nullptr},
    {"DailyCountedFrom1225", 0, nullptr},
    {"WeeklyCountedFrom1225", 0, nullptr},
    {"SecondsCountedFrom1625", 0, nullptr},
    {"YearlyWithEveryPartFrom1225", 0, nullptr},
    {"DayLongStepsCountedFrom1625", 0, nullptr},
    {"WeekNumbersCountedFrom1300", 0, nullptr},
    {"MonthlyCountedFrom1000", 5000, nullptr},
    {"OwnZonesBegunOverFourCenturies", 2500, nullptr},
    {"OwnZoneListingOnsetsInTheWindow", 2940, nullptr},
    {"OwnZoneListingOnsetsInManyObservances", 2940, nullptr},
    {"OwnZoneChangingEverySecond", 2940, nullptr},
    {"OwnZoneChangingEverySecondAtTheWindowStart", 2940, nullptr},
    {"OwnZoneChangingEveryDay", 2940, nullptr},
    {"OwnZoneChangingEveryDayInFortyWays", 2940, nullptr},
    {"LongSetPositionList", 5000, nullptr},
};

TEST(AdversarialImport, EveryFeedGetsItsResultInTime) {
  zones::set_local_zone_override(zones::find_zone("Europe/Berlin"));
  const std::vector<AdversarialFeed> feeds = test_support::adversarial_feeds();
  ASSERT_EQ(feeds.size(), std::size(kExpected));
  for (std::size_t i = 0; i < feeds.size(); ++i) {
    const Expected& want = kExpected[i];
    SCOPED_TRACE(want.name);
    ASSERT_EQ(feeds[i].name, want.name);
    EXPECT_LE(feeds[i].text.size(), kMaxFeedBytes);
    const auto started = std::chrono::steady_clock::now();
    const Result<std::vector<CalendarEvent>> events = import_within_limit(feeds[i]);
    std::printf("%s: %.2f s\n", want.name,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (want.error) {
      EXPECT_FALSE(events.ok());
      if (!events.ok()) {
        EXPECT_EQ(events.error().text, want.error);
      }
    } else {
      EXPECT_TRUE(events.ok()) << events.error().text;
      if (events.ok()) {
        EXPECT_EQ(events->size(), want.events);
      }
    }
  }
  zones::set_local_zone_override(nullptr);
}

}  // namespace
}  // namespace velmot::calendar::ical
