#include "calendar/feed/feed_fetch.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "calendar/feed/download_watch.h"
#include "calendar/feed/feed_fetch_test_port.h"
#include "calendar/feed/fetch_trace.h"
#include "os/os.h"
#include "os/text.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"

namespace velmot::calendar::feed {

namespace {

constexpr INTERNET_PORT kHttpsPort = 443;
constexpr const wchar_t* kAcceptHeader = L"Accept: text/calendar, text/plain, */*\r\n";

void close_internet(HINTERNET h) noexcept { ::WinHttpCloseHandle(h); }
using UniqueInternet = os::Unique<HINTERNET, &close_internet>;

// WinHTTP's own codes (12000 to 12999) are described by winhttp.dll, not by the system table.
std::string error_description(DWORD code) {
  if (code >= 12000 && code <= 12999) {
    wchar_t* raw = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                         ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<LPWSTR>(&raw), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which has to be released
    // whether or not it is used.
    const os::UniqueLocal owner(raw);
    if (n != 0) {
      // System messages end with a line break, which would split the trace line, so the text is
      // trimmed before the code is added.
      return std::string(os::trim_white_space(os::narrow(std::wstring_view(raw, n)))) + " (os error " +
             std::to_string(code) + ")";
    }
  }
  // Also reached by a WinHTTP code for which winhttp.dll gave no text.
  return os::system_error_text(code);
}

// The request handle, closed once: by the download's watch, which ends a synchronous request in
// progress this way (the blocked call returns and every later one is refused), or at the end.
class CancellableRequest {
 public:
  explicit CancellableRequest(HINTERNET request) : request_(request) {}
  CancellableRequest(const CancellableRequest&) = delete;
  CancellableRequest& operator=(const CancellableRequest&) = delete;
  ~CancellableRequest() { close(); }

  explicit operator bool() const { return request_ != nullptr; }
  // The handle as opened, also after close(): WinHTTP then refuses it.
  HINTERNET get() const { return request_; }
  // Runs on the watch's thread and from the destructor. The flag under the mutex lets only the
  // first call close the handle; closing it again could hit an unrelated handle that has since
  // been given the same value.
  void close() noexcept {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (request_ && !closed_) ::WinHttpCloseHandle(request_);
    closed_ = true;
  }

 private:
  // Never changes after construction, so get() and the bool test need no lock even while another
  // thread is in close().
  HINTERNET const request_;
  std::mutex mutex_;
  bool closed_ = false;
};

Error step_failed(const char* step, DWORD code) {
  return make_error(std::string(step) + ": " + error_description(code));
}

// Takes the last error at once, before anything else can change it.
Error failed(const char* step) { return step_failed(step, ::GetLastError()); }

// A step that failed after the watch cancelled the download failed because of it (the closed
// handle): past the deadline it reads as the time-out it is.
Error failed(const char* step, const DownloadWatch& watch) {
  const DWORD code = ::GetLastError();
  switch (watch.cancelled()) {
    case DownloadCancel::timed_out: return step_failed(step, ERROR_WINHTTP_TIMEOUT);
    case DownloadCancel::stopping: return step_failed(step, ERROR_WINHTTP_OPERATION_CANCELLED);
    case DownloadCancel::none: break;
  }
  return step_failed(step, code);
}

// A response header as text; empty when absent, and when longer than any validator we send back.
std::string header_text(HINTERNET request, DWORD info) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > 8192) return {};
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!::WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  return os::narrow(text);
}

// The extra request headers: what we accept, and the validators of the last good answer.
std::wstring request_headers(const FeedValidators& validators) {
  std::wstring headers = kAcceptHeader;
  if (is_sendable_validator(validators.etag)) headers += L"If-None-Match: " + os::widen(validators.etag) + L"\r\n";
  if (is_sendable_validator(validators.last_modified)) {
    headers += L"If-Modified-Since: " + os::widen(validators.last_modified) + L"\r\n";
  }
  return headers;
}

Result<FeedResponse> fetch_over_https(const HttpsEndpoint& endpoint, INTERNET_PORT port, const FetchLimits& limits,
                                      const FeedValidators& validators) {
  trace("fetch: parsed HTTPS endpoint host=" + endpoint.host);

  // Declared in this order, so the watch ends first and the handles close as request,
  // connection, session.
  const UniqueInternet session(::WinHttpOpen(os::widen(kFeedUserAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return failed("WinHttpOpen");
  ::WinHttpSetTimeouts(session.get(), 4000, 5000, 10000, 15000);

  const UniqueInternet connection(::WinHttpConnect(session.get(), os::widen(endpoint.host).c_str(), port, 0));
  if (!connection) return failed("WinHttpConnect");

  CancellableRequest request(::WinHttpOpenRequest(connection.get(), L"GET", os::widen(endpoint.path_and_query).c_str(),
                                                  nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  WINHTTP_FLAG_SECURE));
  if (!request) return failed("WinHttpOpenRequest");

  std::optional<DownloadWatch> watch;
  try {
    watch.emplace(limits.deadline, *limits.stop, [&request] { request.close(); });
  } catch (const std::system_error&) {
    return make_error("the download's watch could not be started");
  }

  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy)) {
    return failed("WinHttpSetOption(redirect policy)", *watch);
  }
  // WinHTTP then asks for gzip and deflate and hands on the inflated body (Windows 8.1 and
  // later); where the option is refused, the request asks for no compression.
  DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
  const bool inflates =
      ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
  trace(std::string("fetch: compressed transfer ") + (inflates ? "asked" : "refused by the system") +
        ", conditional=" + (validators.empty() ? "false" : "true"));
  const std::wstring headers = request_headers(validators);
  if (!::WinHttpSendRequest(request.get(), headers.data(), static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA,
                            0, 0, 0)) {
    return failed("WinHttpSendRequest", *watch);
  }
  if (!::WinHttpReceiveResponse(request.get(), nullptr)) return failed("WinHttpReceiveResponse", *watch);

  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX)) {
    return failed("WinHttpQueryHeaders(status)", *watch);
  }

  FeedResponse response{
      status,
      {},
      {header_text(request.get(), WINHTTP_QUERY_ETAG), header_text(request.get(), WINHTTP_QUERY_LAST_MODIFIED)},
      header_text(request.get(), WINHTTP_QUERY_RETRY_AFTER)};
  // With compressed transfer the counts are of inflated bytes, so the cap holds for the body
  // the feed becomes, and a body that inflates past it stops there.
  std::string body;
  for (;;) {
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request.get(), &available)) return failed("WinHttpQueryDataAvailable", *watch);
    if (available == 0) break;
    if (body.size() + available > kMaxFeedBytes) return make_error("HTTP response exceeded 8 MB");
    std::vector<char> chunk(available);
    DWORD read = 0;
    if (!::WinHttpReadData(request.get(), chunk.data(), available, &read)) return failed("WinHttpReadData", *watch);
    if (read == 0) break;
    body.append(chunk.data(), std::min(read, available));
  }
  response.body = os::sanitize_utf8(body);
  return response;
}

}  // namespace

Result<FeedResponse> fetch_feed(const HttpsEndpoint& endpoint, const FeedValidators& validators) {
  return fetch_over_https(endpoint, kHttpsPort, {}, validators);
}

FeedDownload download_feed(const HttpsEndpoint& endpoint, const FeedValidators& validators) {
  return download_result(fetch_feed(endpoint, validators), validators, os::now_ms());
}

Result<FeedResponse> test_port::fetch_feed_on_port(const HttpsEndpoint& endpoint, std::uint16_t port,
                                                   const FetchLimits& limits, const FeedValidators& validators) {
  return fetch_over_https(endpoint, port, limits, validators);
}

}  // namespace velmot::calendar::feed
