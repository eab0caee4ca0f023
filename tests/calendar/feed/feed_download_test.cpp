/*
 * Checks how download_result turns a fetch outcome into the feed text or a message for the user,
 * and which outcomes leave a trace line.
 */
#include "calendar/feed/feed_fetch.h"

#include <gtest/gtest.h>

#include "test_support/trace_capture.h"

namespace velmot::calendar::feed {
namespace {

struct StatusCase {
  std::uint32_t status;
  bool accepted;
};

// Both edges of the accepted range are covered: 199 and 300 are refused, 200 and 299 accepted.
const StatusCase kStatusCases[] = {{100, false}, {199, false}, {200, true},  {204, true},  {299, true},
                                   {300, false}, {304, false}, {401, false}, {404, false}, {500, false}};

class DownloadStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(DownloadStatus, OnlyTwoHundredsHandOnTheBody) {
  const StatusCase& c = GetParam();
  test_support::TraceCapture trace;
  // The body is the same for each status, so the status alone decides whether it is handed on.
  Result<std::string> got = download_result(FeedResponse{c.status, "BEGIN:VCALENDAR"});
  if (c.accepted) {
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(*got, "BEGIN:VCALENDAR");
  } else {
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text, "Calendar feed server returned HTTP " + std::to_string(c.status) + ".");
  }
  // A refused status is reported to the caller only; it adds no trace line.
  EXPECT_TRUE(trace.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Calendar, DownloadStatus, testing::ValuesIn(kStatusCases),
                         [](const testing::TestParamInfo<StatusCase>& i) { return std::to_string(i.param.status); });

TEST(Download, AFailedFetchIsAConnectionMessageAndItsDetailGoesOnlyToTheTrace) {
  test_support::TraceCapture trace;
  Result<std::string> got = download_result(make_error("WinHttpSendRequest: timed out (os error 12002)"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, "Could not reach the calendar feed. Check the connection and feed link.");
  // Comparing the whole list also proves that the failure is traced exactly once.
  EXPECT_EQ(trace.lines(),
            std::vector<std::string>{"fetch: WinHTTP request failed: WinHttpSendRequest: timed out (os error 12002)"});
}

}  // namespace
}  // namespace velmot::calendar::feed
