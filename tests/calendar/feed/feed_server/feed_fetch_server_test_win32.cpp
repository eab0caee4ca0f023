// The HTTPS download against the loopback servers that feed_server.py starts; run only through it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "calendar/feed/feed_fetch.h"
#include "calendar/feed/feed_fetch_test_port.h"
#include "calendar/feed/feed_server/trusted_authority_win32.h"
#include "os/os.h"
#include "test_support/trace_capture.h"

namespace velmot::calendar::feed {
namespace {

using namespace std::chrono_literals;

// Stands for the private token of a real feed link: it must never reach a trace line.
constexpr const char* kSecret = "private-5b0c9e17d2a84f63";

struct Ports {
  std::uint16_t tls = 0;
  std::uint16_t untrusted = 0;
  std::uint16_t closed = 0;
};
Ports ports;

HttpsEndpoint feed(const std::string& host, const std::string& answer) {
  return {host, std::string("/calendars/") + kSecret + "/" + answer + "?key=" + kSecret};
}

bool wait_until(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(50);
  }
  return true;
}

Result<FeedResponse> fetch(const std::string& answer, std::uint16_t port = ports.tls) {
  return test_port::fetch_feed_on_port(feed("localhost", answer), port);
}

class FeedServer : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_FALSE(trace_.any_line_contains(kSecret)) << "a trace line holds the feed path";
    EXPECT_FALSE(trace_.any_line_contains("/calendars")) << "a trace line holds the feed path";
  }
  test_support::TraceCapture trace_;
};

struct StatusCase {
  std::uint32_t status;
  bool accepted;
};

class FeedServerStatus : public FeedServer, public testing::WithParamInterface<StatusCase> {};

TEST_P(FeedServerStatus, TwoHundredsAreAcceptedOthersNamed) {
  const StatusCase& c = GetParam();
  Result<FeedResponse> fetched = fetch("status-" + std::to_string(c.status));
  ASSERT_TRUE(fetched.ok()) << fetched.error().text;
  EXPECT_EQ(fetched->status_code, c.status);
  Result<std::string> body = download_result(std::move(fetched));
  if (c.accepted) {
    ASSERT_TRUE(body.ok()) << body.error().text;
    EXPECT_EQ(*body, "status");
  } else {
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().text, "Calendar feed server returned HTTP " + std::to_string(c.status) + ".");
  }
  EXPECT_EQ(trace_.lines(), std::vector<std::string>{"fetch: parsed HTTPS endpoint host=localhost"});
}

INSTANTIATE_TEST_SUITE_P(Calendar, FeedServerStatus,
                         testing::Values(StatusCase{200, true}, StatusCase{299, true}, StatusCase{304, false},
                                         StatusCase{401, false}, StatusCase{404, false}, StatusCase{500, false}),
                         [](const testing::TestParamInfo<StatusCase>& i) { return std::to_string(i.param.status); });

TEST_F(FeedServer, EmptyBodyIsHandedOnAsEmptyText) {
  Result<std::string> body = download_result(fetch("empty"));
  ASSERT_TRUE(body.ok()) << body.error().text;
  EXPECT_EQ(body->size(), 0u);
}

TEST_F(FeedServer, BodyOfExactlyTheCapIsAcceptedAndOneByteMoreRefused) {
  Result<FeedResponse> full = fetch("bytes-8388608");
  ASSERT_TRUE(full.ok()) << full.error().text;
  EXPECT_EQ(full->body.size(), 8388608u);
  EXPECT_EQ(full->body.find_first_not_of('a'), std::string::npos);

  Result<FeedResponse> over = fetch("bytes-8388609");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().text, "HTTP response exceeded 8 MB");
  Result<std::string> message = download_result(std::move(over));
  EXPECT_EQ(message.error().text, kCouldNotReachFeed);
}

TEST_F(FeedServer, InvalidUtf8IsReplaced) {
  Result<FeedResponse> fetched = fetch("invalid-utf8");
  ASSERT_TRUE(fetched.ok()) << fetched.error().text;
  EXPECT_EQ(fetched->body, "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(end");
}

// The plain server is never asked. Windows hands back the redirect response itself, whose status
// is then named to the user; Wine's WinHTTP ends the receive step with "redirect failed" (12156)
// instead, which reads as a connection failure. Either way the link is not followed.
TEST_F(FeedServer, RedirectToPlainHttpIsNotFollowed) {
  Result<FeedResponse> fetched = fetch("redirect-http");
  if (fetched.ok()) {
    EXPECT_EQ(fetched->status_code, 302u);
  } else {
    EXPECT_EQ(fetched.error().text.rfind("WinHttpReceiveResponse: ", 0), 0u) << fetched.error().text;
    EXPECT_NE(fetched.error().text.find("(os error 12156)"), std::string::npos) << fetched.error().text;
  }
  EXPECT_EQ(fetch("plain-followed-count")->body, "0");
}

TEST_F(FeedServer, RedirectToHttpsIsFollowed) {
  Result<FeedResponse> fetched = fetch("redirect-https");
  ASSERT_TRUE(fetched.ok()) << fetched.error().text;
  EXPECT_EQ(fetched->status_code, 200u);
  EXPECT_EQ(fetched->body, "followed");
}

TEST_F(FeedServer, ServerSeesTheUserAgentAndTheAcceptHeader) {
  Result<FeedResponse> fetched = fetch("headers");
  ASSERT_TRUE(fetched.ok()) << fetched.error().text;
  EXPECT_EQ(fetched->body, "user-agent=Quorlin/0.2\naccept=text/calendar, text/plain, */*");
}

TEST_F(FeedServer, CertificateOfAnUntrustedAuthorityIsRefused) {
  Result<FeedResponse> fetched = fetch("status-200", ports.untrusted);
  ASSERT_FALSE(fetched.ok()) << "status " << fetched->status_code;
  EXPECT_EQ(fetched.error().text.rfind("WinHttpSendRequest: ", 0), 0u) << fetched.error().text;
  // Windows names the refused certificate 12175; Wine's TLS layer answers 12157.
  const bool refused = fetched.error().text.find("(os error 12175)") != std::string::npos ||
                       fetched.error().text.find("(os error 12157)") != std::string::npos;
  EXPECT_TRUE(refused) << fetched.error().text;
}

TEST_F(FeedServer, ClosedPortCannotBeReached) {
  Result<std::string> body = download_result(fetch("status-200", ports.closed));
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().text, "Could not reach the calendar feed. Check the connection and feed link.");
  const std::vector<std::string> lines = trace_.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "fetch: parsed HTTPS endpoint host=localhost");
  EXPECT_EQ(lines[1].rfind("fetch: WinHTTP request failed: WinHttpSendRequest: ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" (os error "), std::string::npos) << lines[1];
}

// The product's own entry always asks port 443, where nothing trusted answers here.
TEST_F(FeedServer, DownloadFeedUsesPort443) {
  Result<std::string> body = download_feed(feed("localhost", "status-200"));
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().text, kCouldNotReachFeed);
}

TEST_F(FeedServer, AHostThatDoesNotResolveFailsAtTheSendStep) {
  Result<FeedResponse> fetched = test_port::fetch_feed_on_port(feed("velmot-no-such-host.invalid", "x"), ports.tls);
  ASSERT_FALSE(fetched.ok()) << "status " << fetched->status_code;
  EXPECT_EQ(fetched.error().text.rfind("WinHttpSendRequest: ", 0), 0u) << fetched.error().text;
  EXPECT_NE(fetched.error().text.find("(os error 12007)"), std::string::npos) << fetched.error().text;
}

// A fetch on a thread of its own, so that a test can wait for it with a deadline of its own. A
// fetch still running then is left behind (the server gives up after ten minutes).
std::future<Result<FeedResponse>> fetch_in_background(const std::string& answer, FetchLimits limits) {
  auto task = std::make_shared<std::packaged_task<Result<FeedResponse>()>>(
      [answer, limits] { return test_port::fetch_feed_on_port(feed("localhost", answer), ports.tls, limits); });
  std::future<Result<FeedResponse>> result = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  return result;
}

// Far longer than any deadline below needs, even on a busy machine.
constexpr auto kGenerous = 60s;

// A server that sends a byte a second never trips WinHTTP's time-outs, which count per step; the
// overall deadline (here 3 s instead of the product's two minutes) ends the download as timed out.
TEST_F(FeedServer, ADribblingServerIsCutOffAtTheDeadline) {
  static const std::atomic<bool> never{false};
  std::future<Result<FeedResponse>> fetched = fetch_in_background("dribble", {3s, &never});
  ASSERT_EQ(fetched.wait_for(kGenerous), std::future_status::ready) << "the download outlived its deadline";
  Result<FeedResponse> result = fetched.get();
  ASSERT_FALSE(result.ok()) << "status " << result->status_code;
  EXPECT_NE(result.error().text.find("(os error 12002)"), std::string::npos) << result.error().text;
  EXPECT_EQ(download_result(std::move(result)).error().text, kCouldNotReachFeed);
}

// Shutdown does not wait for a download in progress: the stop request closes its request.
TEST_F(FeedServer, TheStopRequestCancelsADownloadInProgress) {
  static std::atomic<bool> stop{false};
  const std::string before = fetch("dribble-count")->body;
  std::future<Result<FeedResponse>> fetched = fetch_in_background("dribble", {kFeedDeadline, &stop});
  ASSERT_TRUE(wait_until([&] { return fetch("dribble-count")->body != before; }));  // the body is coming
  stop = true;
  ASSERT_EQ(fetched.wait_for(kGenerous), std::future_status::ready) << "the download outlived the stop request";
  Result<FeedResponse> result = fetched.get();
  ASSERT_FALSE(result.ok()) << "status " << result->status_code;
  EXPECT_NE(result.error().text.find("(os error 12017)"), std::string::npos) << result.error().text;
}

std::uint16_t port_from_env(const char* name) {
  const os::EnvValue v = os::get_env(name);
  if (v.kind != os::EnvKind::set) return 0;
  const unsigned long port = std::strtoul(v.value.c_str(), nullptr, 10);
  return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

}  // namespace
}  // namespace velmot::calendar::feed

int main(int argc, char** argv) {
  using namespace velmot::calendar::feed;
  testing::InitGoogleTest(&argc, argv);
  ports = {port_from_env("VELMOT_FEED_TLS_PORT"), port_from_env("VELMOT_FEED_UNTRUSTED_PORT"),
           port_from_env("VELMOT_FEED_CLOSED_PORT")};
  const velmot::os::EnvValue authority = velmot::os::get_env("VELMOT_FEED_TEST_AUTHORITY");
  if (ports.tls == 0 || ports.untrusted == 0 || ports.closed == 0 || authority.kind != velmot::os::EnvKind::set) {
    std::fputs("run this program through feed_server.py, which starts its servers\n", stderr);
    return 2;
  }
  const velmot::test_support::TrustedAuthority trusted(authority.value);
  if (!trusted.ok()) {
    std::fputs("could not trust the test certificate authority\n", stderr);
    return 2;
  }
  return RUN_ALL_TESTS();
}
