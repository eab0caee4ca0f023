/*
 * Checks a calendar link and splits it into a lower-case host and a request target. The checks go
 * from the whole text (length, scheme, characters, fragment) to the port, the host and the
 * remaining text, and the first that fails decides which sentence is returned. Their order
 * matters, since later steps rely on what earlier ones have ruled out. Apart from trimming, the
 * host's case and a leading slash, the link is passed on as written, with no percent-decoding.
 */
#include "calendar/feed/feed_url.h"

#include <cstdint>

#include "os/text.h"

namespace velmot::calendar::feed {

namespace {

constexpr std::size_t kMaxLinkBytes = 8192;
// The DNS limits: 253 bytes for a whole name and 63 for one label.
constexpr std::size_t kMaxHostBytes = 253;
constexpr std::size_t kMaxLabelBytes = 63;

constexpr const char* kTooLong = "Calendar feed URL is too long.";
constexpr const char* kMustStart = "Calendar feed URL must start with https://.";
constexpr const char* kInvalidCharacters = "Calendar feed URL is empty or contains invalid characters.";
constexpr const char* kFragment = "Calendar feed URLs must not contain a fragment.";
constexpr const char* kInvalidHost = "Calendar feed URL has an invalid host.";
constexpr const char* kInvalidPort = "Calendar feed URL has an invalid port.";
constexpr const char* kPort443 = "Calendar feed URL must use a valid host on HTTPS port 443.";
constexpr const char* kUnsupported = "Only standard HTTPS calendar feed URLs are supported.";
constexpr const char* kBackslash = "Calendar feed URL must not contain backslashes.";
constexpr const char* kInvalidPath = "Calendar feed URL has an invalid path.";

// Covers U+0000 to U+001F, DEL, and U+0080 to U+009F.
bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Bytes that are not UTF-8 cannot have come from a typed link, so they count as invalid characters.
bool has_invalid_character(std::string_view rest) {
  if (!os::is_valid_utf8(rest)) return true;
  for (std::size_t pos = 0; pos < rest.size();) {
    // Moves pos past the code point it reads, so the loop has no step of its own. The validity
    // test above has to come first.
    const char32_t cp = os::decode_utf8(rest, pos);
    if (is_control(cp) || os::is_white_space(cp)) return true;
  }
  return false;
}

bool is_valid_label(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelBytes) return false;
  for (char c : label) {
    if (!is_ascii_alnum(c) && c != '-') return false;
  }
  // A hyphen may stand only inside a label: "a-1" passes, "-a" and "a-" do not.
  return is_ascii_alnum(label.front()) && is_ascii_alnum(label.back());
}

bool is_valid_host(std::string_view host) {
  for (;;) {
    const std::size_t dot = host.find('.');
    // Without a dot, substr takes all that is left. Empty labels fail, so "a..b" and a name with a
    // trailing dot such as "a.b." are refused.
    if (!is_valid_label(host.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
  }
}

// True for an empty text, so "host:" goes on to read_port and is reported as an invalid port, not
// as an unsupported link.
bool is_ascii_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits only; empty or above 65535 is no port.
bool read_port(std::string_view digits, std::uint16_t& port) {
  if (digits.empty()) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so value never exceeds 655359 and cannot overflow, however many
    // digits follow. Leading zeros are harmless: "0443" reads as 443.
    if (value > 65535) return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

Result<HttpsEndpoint> parse_feed_url(std::string_view text) {
  const std::string_view link = os::trim_white_space(text);
  // Measured after trimming, so surrounding white space does not count towards the limit.
  if (link.size() > kMaxLinkBytes) return make_error(kTooLong);
  if (link.size() < 8 || os::ascii_lower(link.substr(0, 8)) != "https://") return make_error(kMustStart);

  const std::string_view rest = link.substr(8);
  if (rest.empty() || has_invalid_character(rest)) return make_error(kInvalidCharacters);
  if (rest.find('#') != std::string_view::npos) return make_error(kFragment);

  const std::size_t authority_end = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authority_end);
  // An "@" would put a user name before the real host, as in "a@b", where the host is b.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return make_error(kInvalidHost);

  std::string_view host = authority;
  // The last colon is taken, so a bracketed IPv6 address such as "[::1]" yields the port text "1]"
  // and is refused as unsupported.
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port_text = authority.substr(colon + 1);
    if (!is_ascii_digits(port_text)) return make_error(kUnsupported);
    std::uint16_t port = 0;
    if (!read_port(port_text, port)) return make_error(kInvalidPort);
    if (port != 443) return make_error(kPort443);
    host = authority.substr(0, colon);
  }
  if (host.empty() || host.size() > kMaxHostBytes) return make_error(kPort443);
  if (!is_valid_host(host)) return make_error(kInvalidHost);
  // A backslash in the authority has already failed the port or host check, so this one concerns
  // the path and query.
  if (rest.find('\\') != std::string_view::npos) return make_error(kBackslash);

  const std::string_view after =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  std::string target;
  if (after.empty()) {
    target = "/";
  } else if (after.front() == '?') {
    // A request target has to begin with a slash: "example.com?x=1" gives "/?x=1".
    target = "/" + std::string(after);
  } else {
    target = std::string(after);
  }
  if (target.empty() || target.front() != '/') return make_error(kInvalidPath);
  return HttpsEndpoint{os::ascii_lower(host), std::move(target)};
}

}  // namespace velmot::calendar::feed
