/*
 * Checks how the outcome of a calendar fetch becomes a download result: a body to read, a notice
 * that nothing changed, or a failure with a message for the user. No network is used; the tests
 * build the response or the error themselves and pass it in with the validators that were sent and
 * the current time. What was sent decides how a 304 is read, and the time is needed to turn a
 * Retry-After date into a wait.
 */
#include "calendar/feed/feed_fetch.h"

#include <gtest/gtest.h>

#include "test_support/trace_capture.h"

namespace velmot::calendar::feed {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kNow = 784'111'777'000;  // Sun, 06 Nov 1994 08:49:37 GMT
// Stands for what an earlier download left behind. Passing it marks the request as conditional,
// which makes a 304 a valid answer.
const FeedValidators kSent{"\"v1\"", "Sat, 05 Nov 1994 08:00:00 GMT"};

// The validators differ from those in kSent, so a result that carries them must have taken them
// from the response.
FeedResponse answer(std::uint32_t status, std::string retry_after = "") {
  return {status, "BEGIN:VCALENDAR", {"\"v2\"", "Sun, 06 Nov 1994 08:00:00 GMT"}, std::move(retry_after)};
}

struct StatusCase {
  std::uint32_t status;
  bool accepted;
};

// 199, 200, 299 and 300 pin down both ends of the accepted range.
const StatusCase kStatusCases[] = {{100, false}, {199, false}, {200, true},  {204, true},  {299, true},
                                   {300, false}, {304, false}, {401, false}, {404, false}, {500, false}};

class DownloadStatus : public testing::TestWithParam<StatusCase> {};

// Without validators sent, a 304 is as wrong an answer as any other outside 200..299.
TEST_P(DownloadStatus, OnlyTwoHundredsHandOnTheBody) {
  const StatusCase& c = GetParam();
  test_support::TraceCapture trace;
  FeedDownload got = download_result(answer(c.status), {}, kNow);
  if (c.accepted) {
    ASSERT_EQ(got.kind, FeedDownload::Kind::body) << got.message;
    EXPECT_EQ(got.body, "BEGIN:VCALENDAR");
    EXPECT_EQ(got.validators, (FeedValidators{"\"v2\"", "Sun, 06 Nov 1994 08:00:00 GMT"}));
  } else {
    ASSERT_EQ(got.kind, FeedDownload::Kind::failed);
    EXPECT_EQ(got.message, "Calendar feed server returned HTTP " + std::to_string(c.status) + ".");
    EXPECT_FALSE(got.retry_after);
  }
  EXPECT_TRUE(trace.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Calendar, DownloadStatus, testing::ValuesIn(kStatusCases),
                         [](const testing::TestParamInfo<StatusCase>& i) { return std::to_string(i.param.status); });

TEST(Download, AFailedFetchIsAConnectionMessageAndItsDetailGoesOnlyToTheTrace) {
  test_support::TraceCapture trace;
  FeedDownload got = download_result(make_error("WinHttpSendRequest: timed out (os error 12002)"), kSent, kNow);
  ASSERT_EQ(got.kind, FeedDownload::Kind::failed);
  EXPECT_EQ(got.message, "Could not reach the calendar feed. Check the connection and feed link.");
  EXPECT_EQ(trace.lines(),
            std::vector<std::string>{"fetch: WinHTTP request failed: WinHttpSendRequest: timed out (os error 12002)"});
}

TEST(Download, NotModifiedAnswersAConditionalRequest) {
  EXPECT_EQ(download_result(answer(304), kSent, kNow).kind, FeedDownload::Kind::not_modified);
  // A date without a tag is enough to make the request conditional.
  EXPECT_EQ(download_result(answer(304), {"", "Sat, 05 Nov 1994 08:00:00 GMT"}, kNow).kind,
            FeedDownload::Kind::not_modified);
}

TEST(Download, ValidatorsThatCouldBreakTheHeaderAreNotKept) {
  FeedResponse response = answer(200);
  // One value contains a line break, which would start a new header line when sent back; the other
  // is one character over the limit of 1024. Both are dropped, but the body is still handed on.
  response.validators = {"\"a\"\r\nX-Injected: 1", std::string(1025, 'a')};
  const FeedDownload got = download_result(response, {}, kNow);
  ASSERT_EQ(got.kind, FeedDownload::Kind::body);
  EXPECT_TRUE(got.validators.empty());
  response.validators = {"W/\"weak\"", std::string(1024, 'a')};
  EXPECT_EQ(download_result(response, {}, kNow).validators, response.validators);
}

struct WaitCase {
  std::uint32_t status;
  const char* retry_after;
  std::optional<std::chrono::milliseconds> wait;
};

// Only 429 and 503 ask to wait; a date counts from now; nothing waits longer than an hour.
const WaitCase kWaitCases[] = {
    {429, "120", 120s},
    {503, "Sun, 06 Nov 1994 09:04:37 GMT", 15min},
    {429, "Sun, 06 Nov 1994 08:40:00 GMT", 0s},
    {503, "86400", 1h},
    {429, "soon", std::nullopt},
    {429, "", std::nullopt},
    {500, "120", std::nullopt},
};

// The date 09:04:37 is 15 minutes after kNow at 08:49:37, while 08:40:00 has already passed and
// gives a wait of zero, not a negative one. 86400 seconds is cut to an hour. Text that is neither
// a number nor a date gives no wait at all.
TEST(Download, TooManyRequestsAndUnavailableCarryTheWaitAsked) {
  for (const WaitCase& c : kWaitCases) {
    SCOPED_TRACE(std::to_string(c.status) + " Retry-After: " + c.retry_after);
    const FeedDownload got = download_result(answer(c.status, c.retry_after), kSent, kNow);
    ASSERT_EQ(got.kind, FeedDownload::Kind::failed);
    EXPECT_EQ(got.message, "Calendar feed server returned HTTP " + std::to_string(c.status) + ".");
    EXPECT_EQ(got.retry_after, c.wait);
  }
}

}  // namespace
}  // namespace velmot::calendar::feed
