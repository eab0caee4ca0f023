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
  FeedDownload got = download_result(std::move(fetched), {}, os::now_ms());
  if (c.accepted) {
    ASSERT_EQ(got.kind, FeedDownload::Kind::body) << got.message;
    EXPECT_EQ(got.body, "status");
  } else {
    ASSERT_EQ(got.kind, FeedDownload::Kind::failed);
    EXPECT_EQ(got.message, "Calendar feed server returned HTTP " + std::to_string(c.status) + ".");
  }
  EXPECT_EQ(trace_.lines().front(), "fetch: parsed HTTPS endpoint host=localhost");
}

INSTANTIATE_TEST_SUITE_P(Calendar, FeedServerStatus,
                         testing::Values(StatusCase{200, true}, StatusCase{299, true}, StatusCase{304, false},
                                         StatusCase{401, false}, StatusCase{404, false}, StatusCase{500, false}),
                         [](const testing::TestParamInfo<StatusCase>& i) { return std::to_string(i.param.status); });

TEST_F(FeedServer, EmptyBodyIsHandedOnAsEmptyText) {
  FeedDownload got = download_result(fetch("empty"), {}, os::now_ms());
  ASSERT_EQ(got.kind, FeedDownload::Kind::body) << got.message;
  EXPECT_EQ(got.body.size(), 0u);
}

TEST_F(FeedServer, BodyOfExactlyTheCapIsAcceptedAndOneByteMoreRefused) {
  Result<FeedResponse> full = fetch("bytes-8388608");
  ASSERT_TRUE(full.ok()) << full.error().text;
  EXPECT_EQ(full->body.size(), 8388608u);
  EXPECT_EQ(full->body.find_first_not_of('a'), std::string::npos);

  Result<FeedResponse> over = fetch("bytes-8388609");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().text, "HTTP response exceeded 8 MB");
  EXPECT_EQ(download_result(std::move(over), {}, os::now_ms()).message, kCouldNotReachFeed);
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
  EXPECT_EQ(fetched->body.rfind("user-agent=Quorlin/0.2\naccept=text/calendar, text/plain, */*\n", 0), 0u)
      << fetched->body;
  EXPECT_NE(fetched->body.find("if-none-match=None\nif-modified-since=None\n"), std::string::npos) << fetched->body;
}

// The validators of the last good answer go back as they came; where the system inflates
// compressed answers, WinHTTP asks for gzip and deflate itself, and otherwise nothing is asked.
TEST_F(FeedServer, ConditionalRequestSendsTheValidatorsBack) {
  const FeedValidators kept{"W/\"3-abc\"", "Sun, 06 Nov 1994 08:49:37 GMT"};
  Result<FeedResponse> fetched = test_port::fetch_feed_on_port(feed("localhost", "headers"), ports.tls, {}, kept);
  ASSERT_TRUE(fetched.ok()) << fetched.error().text;
  EXPECT_NE(fetched->body.find("if-none-match=W/\"3-abc\"\nif-modified-since=Sun, 06 Nov 1994 08:49:37 GMT\n"),
            std::string::npos)
      << fetched->body;
  const bool inflates = trace_.any_line_contains("fetch: compressed transfer asked, conditional=true");
  EXPECT_TRUE(inflates || trace_.any_line_contains("fetch: compressed transfer refused by the system"));
  const std::size_t asked = fetched->body.find("accept-encoding=");
  ASSERT_NE(asked, std::string::npos) << fetched->body;
  const std::string encoding = fetched->body.substr(asked + 16);
  if (inflates) {
    EXPECT_NE(encoding.find("gzip"), std::string::npos) << encoding;
  } else {
    EXPECT_EQ(encoding, "None");
  }
}

TEST_F(FeedServer, ValidatorsAndTheWaitAskedAreReadFromTheAnswer) {
  Result<FeedResponse> fetched = fetch("validators");
  ASSERT_TRUE(fetched.ok()) << fetched.error().text;
  EXPECT_EQ(fetched->validators, (FeedValidators{"\"v-1\"", "Sun, 06 Nov 1994 08:49:37 GMT"}));
  Result<FeedResponse> busy = fetch("busy");
  ASSERT_TRUE(busy.ok()) << busy.error().text;
  EXPECT_EQ(busy->status_code, 429u);
  EXPECT_EQ(busy->retry_after, "120");
  EXPECT_EQ(download_result(std::move(busy), {}, os::now_ms()).retry_after, std::chrono::seconds(120));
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
  FeedDownload got = download_result(fetch("status-200", ports.closed), {}, os::now_ms());
  ASSERT_EQ(got.kind, FeedDownload::Kind::failed);
  EXPECT_EQ(got.message, "Could not reach the calendar feed. Check the connection and feed link.");
  const std::vector<std::string> lines = trace_.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "fetch: parsed HTTPS endpoint host=localhost");
  EXPECT_EQ(lines[1].rfind("fetch: compressed transfer ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("fetch: WinHTTP request failed: WinHttpSendRequest: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(" (os error "), std::string::npos) << lines[2];
}

// The product's own entry always asks port 443, where nothing trusted answers here.
TEST_F(FeedServer, DownloadFeedUsesPort443) {
  FeedDownload got = download_feed(feed("localhost", "status-200"), {});
  ASSERT_EQ(got.kind, FeedDownload::Kind::failed);
  EXPECT_EQ(got.message, kCouldNotReachFeed);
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
  EXPECT_EQ(download_result(std::move(result), {}, os::now_ms()).message, kCouldNotReachFeed);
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
