/*
 * Checks the operating-system layer against the real system: hashing, environment variables,
 * clocks and the file system. The hash tests run from a table, while the file tests each work in a
 * temporary folder of their own and build their paths inside it. Within one file test the steps
 * depend on each other, so ASSERT stops where a later step would use a failed result and EXPECT
 * records a mismatch and goes on. The environment and the current directory belong to the whole
 * process, so the tests that change them clear or restore them as their last step.
 */
#include "os/os.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "os/path.h"
#include "test_support/temp_dir.h"

namespace velmot::os {
namespace {

struct ShaCase {
  const char* name;
  std::string input;
  const char* want;
};

// The inputs are chosen by how they fill SHA-256's 64-byte blocks. The 56-byte message needs one
// more byte for the padding mark and eight for the length, 65 in all, so its padding spills into a
// second block. A million bytes are exactly 15625 blocks, so there the padding takes a block of
// its own.
const ShaCase kShaCases[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"Message448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"MillionA", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class Sha256Vectors : public testing::TestWithParam<ShaCase> {};

TEST_P(Sha256Vectors, MatchFips180) { EXPECT_EQ(sha256_hex(GetParam().input), GetParam().want); }

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Os, Sha256Vectors, testing::ValuesIn(kShaCases),
                         [](const testing::TestParamInfo<ShaCase>& i) { return std::string(i.param.name); });

TEST(Sha256Hex, RecognisesExactly64HexDigitsInEitherCase) {
  EXPECT_TRUE(is_sha256_hex(sha256_hex("abc")));
  // 32 + 32 = 64 characters; capital letters and plain digits count as hex digits too.
  EXPECT_TRUE(is_sha256_hex(std::string(32, 'F') + std::string(32, '9')));
  EXPECT_FALSE(is_sha256_hex(std::string(63, 'a')));
  EXPECT_FALSE(is_sha256_hex(std::string(65, 'a')));
  // The length is right here, so only the check of each character can refuse the "g".
  EXPECT_FALSE(is_sha256_hex(std::string(63, 'a') + "g"));
  EXPECT_FALSE(is_sha256_hex(""));
}

TEST(Environment, UnsetEmptyAndNonAsciiAreKeptApart) {
  // Passing nullopt removes the variable. Doing so first makes the result independent of what the
  // process inherited.
  ASSERT_TRUE(set_env("VELMOT_TEST_VAR", std::nullopt).ok());
  EXPECT_EQ(get_env("VELMOT_TEST_VAR").kind, EnvKind::unset);
  // An empty string is a value, unlike nullopt: the variable then exists with nothing in it and
  // must not be reported as unset.
  ASSERT_TRUE(set_env("VELMOT_TEST_VAR", std::string()).ok());
  EnvValue empty = get_env("VELMOT_TEST_VAR");
  EXPECT_EQ(empty.kind, EnvKind::set);
  EXPECT_EQ(empty.value, "");
  // Holds UTF-8 sequences of two, three and four bytes. The last character lies above U+FFFF, so
  // in UTF-16 it needs a surrogate pair.
  const std::string text = "B\xC3\xBCro-\xE6\x9D\xB1\xE4\xBA\xAC-\xF0\x9F\x8E\xB5";  // Büro-東京-🎵
  ASSERT_TRUE(set_env("VELMOT_TEST_VAR", text).ok());
  EnvValue got = get_env("VELMOT_TEST_VAR");
  EXPECT_EQ(got.kind, EnvKind::set);
  EXPECT_EQ(got.value, text);
  ASSERT_TRUE(set_env("VELMOT_TEST_VAR", std::nullopt).ok());
}

TEST(Clock, NowIsAfter2024AndMonotonicDoesNotGoBack) {
  // The bound is the start of 2024 in Unix milliseconds, so a result in seconds would fail.
  EXPECT_GT(now_ms(), 1704067200000ULL);
  const std::uint64_t a = monotonic_ms();
  // Both readings may fall in the same millisecond, so equal values are allowed.
  EXPECT_GE(monotonic_ms(), a);
}

// Non-ASCII names; on Windows the deep folder takes the path past 260 characters.
TEST(Files, WriteReplaceCopyListReadWithNonAsciiAndLongPaths) {
  test_support::TempDir dir;
  std::string deep = dir.path();
  while (deep.size() < 300) deep = path_join(deep, "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0-folder");  // папка
  // None of the nested folders exists yet, so one call has to create each missing level.
  ASSERT_TRUE(create_directories(deep).ok());
  ASSERT_TRUE(create_directories(deep).ok()) << "an existing folder is success";

  const std::string target = path_join(deep, "\xC3\xA9t\xC3\xA9.json");  // été.json
  const std::string temp = path_join(deep, "\xC3\xA9t\xC3\xA9.json.tmp");
  ASSERT_TRUE(write_file(target, "old", true).ok());
  ASSERT_TRUE(write_file(temp, "new contents", true).ok());
  // The target already holds "old", so the move must replace an existing file instead of failing
  // on it.
  ASSERT_TRUE(move_file_replace(temp, target).ok());
  Result<std::string> read = read_file(target);
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(*read, "new contents");

  const std::string copy = path_join(deep, "copy-\xE2\x82\xAC.json");
  // These 17 bytes are longer than the 12 that replace them; a copy that did not shorten the file
  // would leave a tail behind.
  ASSERT_TRUE(write_file(copy, "to be overwritten", false).ok());
  ASSERT_TRUE(copy_file_over(target, copy).ok());
  EXPECT_EQ(*read_file(copy), "new contents");

  // Offset 4, length 3: "new " takes bytes 0 to 3, so the range starts at the "c" of "contents".
  Result<std::string> part = read_file_range(copy, 4, 3);
  ASSERT_TRUE(part.ok());
  EXPECT_EQ(*part, "con");

  // One open serves many ranges, in any order.
  Result<ReadOnlyFile> open = ReadOnlyFile::open(copy);
  ASSERT_TRUE(open.ok()) << open.error().text;
  // Only four bytes are left from offset 8, so asking for 100 gives a short result, not an error.
  EXPECT_EQ(*open->read_at(8, 100), "ents");
  EXPECT_EQ(*open->read_at(0, 3), "new");
  // A start past the end also succeeds, with an empty text.
  EXPECT_EQ(*open->read_at(50, 3), "");
  EXPECT_EQ(ReadOnlyFile::open(path_join(deep, "missing")).error().code, Errc::not_found);

  // A mapped file may be changed in memory; the file itself keeps its bytes.
  {
    Result<MappedFile> mapped = MappedFile::open(copy);
    ASSERT_TRUE(mapped.ok()) << mapped.error().text;
    const std::span<char> bytes = mapped->bytes();
    ASSERT_EQ(std::string_view(bytes.data(), bytes.size()), "new contents");
    bytes[0] = 'N';
    // A second call to bytes() shows the change, so both calls give access to the same memory.
    EXPECT_EQ(mapped->bytes()[0], 'N');
  }
  // Read after the block has destroyed the mapping, so a change written back on release would show
  // up here.
  EXPECT_EQ(*read_file(copy), "new contents");
  // An empty file is a case of its own, because the system calls for mapping refuse a length of
  // zero. Opening it must still succeed and give an empty span.
  ASSERT_TRUE(write_file(temp, "", false).ok());
  Result<MappedFile> empty = MappedFile::open(temp);
  ASSERT_TRUE(empty.ok()) << empty.error().text;
  EXPECT_TRUE(empty->bytes().empty());
  // The result for the empty file is still alive here, so it must not block the removal. The file
  // has to go before the listing below, which expects exactly two names.
  ASSERT_TRUE(remove_file(temp).ok());
  EXPECT_EQ(MappedFile::open(path_join(deep, "missing")).error().code, Errc::not_found);

  Result<std::vector<DirEntry>> entries = list_directory(deep);
  ASSERT_TRUE(entries.ok()) << entries.error().text;
  std::vector<std::string> names;
  for (const DirEntry& e : *entries) {
    // Entries for "." and ".." would fail here, as they are folders.
    EXPECT_TRUE(e.is_regular);
    names.push_back(e.name);
  }
  // The test relies on no order from the listing. Sorting compares bytes as unsigned, so "c"
  // (0x63) comes before the name that starts with 0xC3.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"copy-\xE2\x82\xAC.json", "\xC3\xA9t\xC3\xA9.json"}));

  Result<FileInfo> info = file_info(target);
  ASSERT_TRUE(info.ok());
  EXPECT_TRUE(info->exists && info->is_regular && !info->is_directory);
  EXPECT_EQ(info->size, 12u);
  EXPECT_GT(info->modified_unix_seconds, 1704067200);
  EXPECT_TRUE(file_info(deep)->is_directory);
}

TEST(Files, SetModifiedTime) {
  test_support::TempDir dir;
  const std::string file = dir.file("touched.bin");
  ASSERT_TRUE(write_file(file, "x", false));
  // A fixed time in the past cannot be mistaken for the time of the write just above, and it must
  // read back exact to the second.
  ASSERT_TRUE(set_modified_time(file, 1700000123).ok());
  EXPECT_EQ(file_info(file)->modified_unix_seconds, 1700000123);
  EXPECT_FALSE(set_modified_time(dir.file("missing.bin"), 1700000123).ok());
}

// Appending creates the file, and writes at the end even while a reader holds it open.
TEST(Files, AppendCreatesAndWritesAtTheEnd) {
  test_support::TempDir dir;
  const std::string file = dir.file("trace-\xC3\xA9.txt");
  ASSERT_TRUE(append_file(file, "one\n").ok());
  Result<ReadOnlyFile> reader = ReadOnlyFile::open(file);
  ASSERT_TRUE(reader.ok());
  ASSERT_TRUE(append_file(file, "two\n").ok());
  EXPECT_EQ(*read_file(file), "one\ntwo\n");
  // The reader was opened when the file had four bytes, yet it must see the four added later, so
  // it cannot rely on a size remembered from the opening.
  EXPECT_EQ(*reader->read_at(4, 10), "two\n");
  // Only the file itself is created on demand; a missing parent folder stays an error.
  EXPECT_FALSE(append_file(path_join(dir.file("missing"), "x.txt"), "x").ok());
}

TEST(Files, MissingFilesAreNotFoundAndNotErrorsForMetadata) {
  test_support::TempDir dir;
  const std::string missing = path_join(dir.path(), "missing.json");
  Result<std::string> read = read_file(missing);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, Errc::not_found);
  EXPECT_FALSE(read.error().text.empty());
  // Asking about a missing file is a successful answer with exists false, while reading the same
  // path above is an error with the code not_found.
  Result<FileInfo> info = file_info(missing);
  ASSERT_TRUE(info.ok());
  EXPECT_FALSE(info->exists);
  Status moved = move_file_replace(missing, path_join(dir.path(), "x"));
  EXPECT_FALSE(moved.ok());
  EXPECT_FALSE(list_directory(missing).ok());
}

TEST(Files, MoveOverAFolderFailsAndKeepsTheSource) {
  test_support::TempDir dir;
  const std::string folder = path_join(dir.path(), "state.json");
  ASSERT_TRUE(create_directories(path_join(folder, "inner")).ok());
  const std::string temp = path_join(dir.path(), "state.json.tmp");
  ASSERT_TRUE(write_file(temp, "x", false).ok());
  EXPECT_FALSE(move_file_replace(temp, folder).ok());
  // After a failed replace the new contents are still under the temporary name, so nothing is
  // lost.
  EXPECT_EQ(*read_file(temp), "x");
}

TEST(Files, CurrentDirectoryCanBeChangedAndRestored) {
  test_support::TempDir dir;
  // Saved first, because the change below affects the whole process and would alter what relative
  // paths mean in later tests.
  const Result<std::string> before = current_directory();
  ASSERT_TRUE(before.ok());
  ASSERT_TRUE(set_current_directory(dir.path()).ok());
  // Written by a relative name and read back by its full path, which proves that the change took
  // effect for file access.
  ASSERT_TRUE(write_file("here.txt", "x", false).ok());
  EXPECT_EQ(*read_file(path_join(dir.path(), "here.txt")), "x");
  EXPECT_FALSE(set_current_directory(path_join(dir.path(), "missing")).ok());
  // This must come before the temporary folder is given up: Windows does not delete a directory
  // that is a process's current one.
  ASSERT_TRUE(set_current_directory(*before).ok());
  EXPECT_EQ(*current_directory(), *before);
}

}  // namespace
}  // namespace velmot::os
