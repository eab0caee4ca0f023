/*
 * Tests saving and loading of the calendar links through a file protected with the Windows data
 * protection API. Each test works in a temporary LOCALAPPDATA, calls the vault's save and load,
 * and then looks at the files on disk. The helpers call the system API directly, so the tests can
 * open what the vault wrote and plant blobs that the vault must refuse. A save goes to a temporary
 * file beside the real one and is then renamed over it; several tests check what remains of the
 * two files after success or failure. Comparisons that involve links mostly use EXPECT_TRUE, so
 * that a failure does not print them.
 */
#include "calendar/feed/credential_vault.h"

#include <windows.h>
#include <dpapi.h>

#include <gtest/gtest.h>

#include "os/path.h"
#include "os/text.h"
#include "test_support/replace_recorder.h"
#include "test_support/temp_dir.h"

namespace velmot::calendar::feed {
namespace {

constexpr const char* kOutlook = "https://outlook.example/owa/calendar/s3cr3t-0utl00k/calendar.ics";
constexpr const char* kGoogle = "https://calendar.example/ical/me/private-g00gl3t0k3n/basic.ics";

// When ok is false, plaintext is empty and error holds the system code, which a test can compare
// with the text the vault reports.
struct Unprotected {
  bool ok = false;
  std::string plaintext;
  DWORD error = 0;
};

Unprotected unprotect(const std::string& blob) {
  // DATA_BLOB has only a non-const pointer, hence the const_cast; the input is just read.
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB out{};
  // With CRYPTPROTECT_UI_FORBIDDEN the call fails where it would otherwise show a prompt, so an
  // unattended run cannot hang.
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return {false, {}, ::GetLastError()};
  }
  // The system allocates the output buffer, so the bytes are copied before LocalFree releases it.
  Unprotected got{true, std::string(reinterpret_cast<const char*>(out.pbData), out.cbData), 0};
  ::LocalFree(out.pbData);
  return got;
}

// With an empty `entropy`, the same parameters as the vault itself.
std::string protect(const std::string& plaintext, std::string entropy = {}) {
  DATA_BLOB in{static_cast<DWORD>(plaintext.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plaintext.data()))};
  // The entropy parameter is taken by value because pbData needs a writable pointer. When it is
  // empty, a null pointer is passed below instead of this blob.
  DATA_BLOB salt{static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(entropy.data())};
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, nullptr, entropy.empty() ? nullptr : &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    // Empty means failure, which callers must check before they write the blob to a file.
    return {};
  }
  std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::LocalFree(out.pbData);
  return blob;
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// The link, or any telling piece of it, in UTF-8 or UTF-16.
bool holds_link_in_clear(const std::string& bytes, const std::string& link) {
  // Takes 20 characters and leaves off the last 10: for kGoogle this is "/private-g00gl3t0k3n",
  // for kOutlook "ar/s3cr3t-0utl00k/ca". The link needs at least 30 characters, or the subtraction
  // wraps round and substr throws.
  const std::string token = link.substr(link.size() - 30, 20);
  const std::u16string wide = os::utf8_to_utf16(token);
  // Each UTF-16 unit is two bytes, so the byte count is twice the size. The search then finds the
  // token as Windows would hold it in memory.
  const std::string wide_bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  return contains(bytes, link) || contains(bytes, token) || contains(bytes, wide_bytes);
}

// Each test gets its own LOCALAPPDATA; the process's own value and directory come back after it.
class CredentialVault : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cwd_.ok());
    // Set before each test body, so the vault's folder falls inside dir_ and not in the user's
    // real profile.
    ASSERT_TRUE(os::set_env("LOCALAPPDATA", dir_.path()).ok());
  }
  void TearDown() override {
    (void)os::set_env("LOCALAPPDATA", env_.kind == os::EnvKind::set ? std::optional(env_.value) : std::nullopt);
    (void)os::set_current_directory(*cwd_);
  }
  // These three paths are built here independently of the vault, so a changed folder or file name
  // makes the tests fail.
  std::string folder() const { return dir_.file("Quorlin"); }
  std::string file() const { return os::path_join(folder(), "calendar-credentials.dpapi"); }
  std::string temporary() const { return os::path_join(folder(), "calendar-credentials.dpapi.tmp"); }

  test_support::TempDir dir_;

 private:
  // Read during construction, before SetUp overwrites the variable.
  os::EnvValue env_ = os::get_env("LOCALAPPDATA");
  Result<std::string> cwd_ = os::current_directory();
};

TEST_F(CredentialVault, NoFileIsNotConfiguredAndCreatesTheFolder) {
  // Makes sure the folder found after the load was created by the load itself.
  ASSERT_FALSE(os::file_info(folder())->exists);
  const LoadedCredentials got = load_calendar_credentials();
  EXPECT_EQ(got.state, CredentialsState::not_configured);
  EXPECT_TRUE(os::file_info(folder())->is_directory);
}

TEST_F(CredentialVault, SaveThenLoadRoundTripsTrimmedLinks) {
  // One link has a leading space and a trailing tab, the other has neither; both must come back
  // without outer white space.
  ASSERT_TRUE(
      save_calendar_credentials(std::string(" ") + kOutlook + "\t", std::string(kGoogle), 1734700000123ULL).ok());
  const LoadedCredentials got = load_calendar_credentials();
  ASSERT_EQ(got.state, CredentialsState::loaded) << got.error;
  EXPECT_TRUE(got.credentials == (CalendarCredentials{kOutlook, kGoogle, 1734700000123ULL}));
  EXPECT_FALSE(os::file_info(temporary())->exists);
}

// A power cut after an unflushed rename could leave a file of zeros, and both links lost.
TEST_F(CredentialVault, SavesThroughTheSharedFlushedReplace) {
  ASSERT_TRUE(
      save_calendar_credentials(std::string(kOutlook), std::nullopt, 5, test_support::recording_replace_steps()).ok());
  // The recorded calls must equal the expected sequence for this pair of paths, in order. The load
  // that follows shows that the file was really written while the steps were recorded.
  EXPECT_EQ(test_support::replace_calls(), test_support::flushed_replace(temporary(), file()));
  EXPECT_EQ(load_calendar_credentials().credentials.outlook_ics_url, std::optional<std::string>(kOutlook));
}

// The file is the protected blob and nothing else: unprotecting it whole gives the exact plaintext.
TEST_F(CredentialVault, FileIsExactlyTheBlobOfTheCompactJsonAndHoldsNoLinkInTheClear) {
  ASSERT_TRUE(save_calendar_credentials(std::string(kOutlook), std::string(kGoogle), 42).ok());
  const std::string bytes = *os::read_file(file());
  EXPECT_FALSE(holds_link_in_clear(bytes, kOutlook));
  EXPECT_FALSE(holds_link_in_clear(bytes, kGoogle));
  const Unprotected plain = unprotect(bytes);
  ASSERT_TRUE(plain.ok);
  EXPECT_TRUE(plain.plaintext == encode_credentials_json({kOutlook, kGoogle, 42})) << "plaintext differs";
}

TEST_F(CredentialVault, BothLinksNoneWritesTwoNullsAndLoadsAsAbsent) {
  // Stores a link first, so the second save has to clear it; a save that kept old values for
  // absent links would fail here.
  ASSERT_TRUE(save_calendar_credentials(std::string(kOutlook), std::nullopt, 1).ok());
  // Two spaces trim down to nothing, which must count as no link, just like nullopt.
  ASSERT_TRUE(save_calendar_credentials(std::nullopt, std::string("  "), 7).ok());
  const Unprotected plain = unprotect(*os::read_file(file()));
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(plain.plaintext, R"({"outlook_ics_url":null,"google_ics_url":null,"saved_at_ms":7})");
  const LoadedCredentials got = load_calendar_credentials();
  ASSERT_EQ(got.state, CredentialsState::loaded) << got.error;
  EXPECT_FALSE(got.credentials.outlook_ics_url.has_value());
  EXPECT_FALSE(got.credentials.google_ics_url.has_value());
}

// Random bytes, and a blob whose protection used other entropy, fail with the system's text and
// are left as they are.
TEST_F(CredentialVault, ForeignBlobsAreUnreadableWithTheSystemText) {
  ASSERT_TRUE(os::create_directories(folder()).ok());
  const std::string random_bytes =
      "\x01\x00\x00\x00\xd0\x8c\x9d\xdf\x01\x15\xd1\x11\x8c\x7a\x00\xc0\x4f\xc2\x97\xeb"
      "junk that is no protected blob";
  // The JSON inside is valid, so the entropy alone makes this blob unreadable to the vault.
  const std::string other_entropy = protect(encode_credentials_json({kOutlook, kGoogle, 1}), "salt");
  ASSERT_FALSE(other_entropy.empty());
  for (const std::string& bytes : {random_bytes, other_entropy}) {
    ASSERT_TRUE(os::write_file(file(), bytes, false).ok());
    // The direct call supplies the error code whose text the vault is expected to report, so no
    // code is fixed in the test.
    const Unprotected direct = unprotect(bytes);
    ASSERT_FALSE(direct.ok);
    const LoadedCredentials got = load_calendar_credentials();
    EXPECT_EQ(got.state, CredentialsState::unreadable);
    EXPECT_EQ(got.error, os::system_error_text(direct.error));
    EXPECT_TRUE(*os::read_file(file()) == bytes);
  }
}

TEST_F(CredentialVault, BadPlaintextIsUnreadableWithTheReaderText) {
  ASSERT_TRUE(os::create_directories(folder()).ok());
  // Unprotecting these succeeds and decoding fails: white space alone, a second object, and a
  // repeated member.
  for (const std::string plaintext :
       {" \n ", "{\"outlook_ics_url\":null} {}", "{\"saved_at_ms\":1,\"saved_at_ms\":2}"}) {
    const std::string blob = protect(plaintext);
    ASSERT_FALSE(blob.empty());
    ASSERT_TRUE(os::write_file(file(), blob, false).ok());
    const LoadedCredentials got = load_calendar_credentials();
    EXPECT_EQ(got.state, CredentialsState::unreadable);
    // The expected text comes from the decoder itself, so the vault must pass it on without
    // additions.
    EXPECT_EQ(got.error, decode_credentials_json(plaintext).error().text);
  }
}

TEST_F(CredentialVault, WithoutLocalAppDataTheFileLivesInQuorlinUnderTheCurrentDirectory) {
  const std::string cwd = dir_.file("cwd");
  ASSERT_TRUE(os::create_directories(cwd).ok());
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", std::nullopt).ok());
  ASSERT_TRUE(os::set_current_directory(cwd).ok());
  ASSERT_TRUE(save_calendar_credentials(std::string(kOutlook), std::nullopt, 3).ok());
  EXPECT_TRUE(os::file_info(os::path_join(os::path_join(cwd, "Quorlin"), "calendar-credentials.dpapi"))->is_regular);
  // The folder in the temporary LOCALAPPDATA of SetUp must not appear, which shows that the save
  // followed the changed environment.
  EXPECT_FALSE(os::file_info(folder())->exists);
  const LoadedCredentials got = load_calendar_credentials();
  ASSERT_EQ(got.state, CredentialsState::loaded) << got.error;
  EXPECT_TRUE(got.credentials.outlook_ics_url == std::optional<std::string>(kOutlook));
}

// The old file is held open without delete sharing, so the rename over it fails.
TEST_F(CredentialVault, AFailedRenameKeepsTheOldFileAndLeavesTheTemporaryBeside) {
  ASSERT_TRUE(save_calendar_credentials(std::string(kOutlook), std::nullopt, 1).ok());
  const std::string old_bytes = *os::read_file(file());
  {
    const std::u16string path = os::utf8_to_utf16(file());
    const HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The result is kept and asserted only after CloseHandle: a failing ASSERT returns at once and
    // would leave the file locked.
    const Status saved = save_calendar_credentials(std::nullopt, std::string(kGoogle), 2);
    ::CloseHandle(held);
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(contains(saved.error().text, kGoogle));
    EXPECT_TRUE(contains(saved.error().text, "(os error "));
  }
  EXPECT_TRUE(*os::read_file(file()) == old_bytes);
  ASSERT_TRUE(os::file_info(temporary())->is_regular);
  // The new data was completely written and protected before the rename was tried, so the leftover
  // is a whole blob.
  const Unprotected pending = unprotect(*os::read_file(temporary()));
  ASSERT_TRUE(pending.ok);
  EXPECT_TRUE(pending.plaintext == encode_credentials_json({std::nullopt, kGoogle, 2})) << "temporary differs";
  // Loading ignores the leftover temporary file and still returns the old link.
  EXPECT_TRUE(load_calendar_credentials().credentials.outlook_ics_url == std::optional<std::string>(kOutlook));

  // With the handle closed, the next save succeeds despite the stale temporary file, and the
  // rename takes that file away.
  ASSERT_TRUE(save_calendar_credentials(std::nullopt, std::string(kGoogle), 3).ok());
  EXPECT_FALSE(os::file_info(temporary())->exists);
  EXPECT_TRUE(load_calendar_credentials().credentials.google_ics_url == std::optional<std::string>(kGoogle));
}

}  // namespace
}  // namespace velmot::calendar::feed
