/*
 * Turns the two feed links into an encrypted file and back. Saving trims the links, encodes them
 * as JSON, encrypts that text and has os::replace_file put the result in place; loading reads,
 * decrypts and decodes in the opposite order. Each stage hands on a Result, and a failed one ends
 * the chain there with its error. Nothing is kept in memory between calls, so each load reads and
 * decrypts the file again.
 */
#include "calendar/feed/credential_vault.h"

#include <windows.h>
#include <dpapi.h>

#include <limits>

#include "os/error_win32.h"
#include "os/path.h"
#include "os/text.h"
#include "os/unique_win32.h"

namespace velmot::calendar::feed {

namespace {

constexpr const char* kTemporaryExtension = "dpapi.tmp";

// Both directions: no description, entropy, reserved data or prompt; never any user interface.
Result<std::string> protect(const std::string& plaintext) {
  // DATA_BLOB has only a non-const pointer, hence the const_cast. It borrows the string's buffer,
  // so plaintext has to live through the call.
  DATA_BLOB in{static_cast<DWORD>(plaintext.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plaintext.data()))};
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return os::last_win32_error();
  }
  // The service allocates the output for the caller to release. The owner does so on return, after
  // the bytes have been copied into the string.
  const os::UniqueLocal owner(out.pbData);
  return std::string(reinterpret_cast<const char*>(out.pbData), out.cbData);
}

Result<std::string> unprotect(const std::string& blob) {
  // DATA_BLOB counts its bytes in 32 bits, so the cast below would cut a larger size short.
  if (blob.size() > std::numeric_limits<DWORD>::max()) return os::win32_error(ERROR_INVALID_DATA);
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB out{};
  // Fails for a blob that was altered or that another user's account protected; loading then
  // reports the file as unreadable.
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return os::last_win32_error();
  }
  const os::UniqueLocal owner(out.pbData);
  return std::string(reinterpret_cast<const char*>(out.pbData), out.cbData);
}

LoadedCredentials unreadable(const Error& error) { return {CredentialsState::unreadable, {}, error.text}; }

std::optional<std::string> trimmed_link(const std::optional<std::string>& link) {
  if (!link) return std::nullopt;
  const std::string_view trimmed = os::trim_white_space(*link);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

LoadedCredentials load_calendar_credentials() {
  const Result<std::string> path = credentials_path();
  if (!path) return unreadable(path.error());
  const Result<os::FileInfo> info = os::file_info(*path);
  // The default result has the state not_configured. Past this point the file was seen to exist,
  // so later failures report unreadable instead.
  if (!info || !info->exists) return {};
  const Result<std::string> blob = os::read_file(*path);
  if (!blob) return unreadable(blob.error());
  const Result<std::string> plaintext = unprotect(*blob);
  if (!plaintext) return unreadable(plaintext.error());
  Result<CalendarCredentials> credentials = decode_credentials_json(*plaintext);
  if (!credentials) return unreadable(credentials.error());
  return {CredentialsState::loaded, std::move(credentials).value(), {}};
}

Status save_calendar_credentials(const std::optional<std::string>& outlook_ics_url,
                                 const std::optional<std::string>& google_ics_url, std::uint64_t now_ms,
                                 const os::ReplaceSteps& steps) {
  const Result<std::string> path = credentials_path();
  if (!path) return path.error();
  // Filled by position in the order the struct declares its members. Swapping the two links there
  // would still compile and would store each under the other's name.
  const CalendarCredentials credentials{trimmed_link(outlook_ics_url), trimmed_link(google_ics_url), now_ms};
  const Result<std::string> blob = protect(encode_credentials_json(credentials));
  if (!blob) return blob.error();
  const std::string temporary = os::path_with_extension(*path, kTemporaryExtension);
  // Encoding and encryption are done before any file is written, so a failure in them leaves the
  // stored file as it was.
  return os::replace_file(temporary, *path, *blob, steps);
}

}  // namespace velmot::calendar::feed
