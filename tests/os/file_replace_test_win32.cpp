// Replacing a file that another program holds open, as Windows (and Wine) refuse it.
#include <windows.h>

#include <gtest/gtest.h>

#include "os/file_replace.h"
#include "os/os.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "test_support/temp_dir.h"

namespace velmot::os {
namespace {

UniqueHandle open_for_reading(const std::string& path) {
  return own_file_handle(CreateFileW(widen(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The reader that the replace's first pause lets go of.
UniqueHandle reader;
void close_reader(std::chrono::milliseconds) { reader.reset(); }

TEST(FileReplaceWin32, ATargetOpenElsewhereIsInUseAndReplacedOnceItIsClosed) {
  test_support::TempDir tmp;
  const std::string target = tmp.file("state.json");
  const std::string temporary = tmp.file("state.json.tmp");
  ASSERT_TRUE(write_file(target, "old", false).ok());
  ASSERT_TRUE(write_file(temporary, "new", false).ok());
  reader = open_for_reading(target);
  ASSERT_TRUE(reader);
  const Status refused = move_file_replace(temporary, target);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, Errc::in_use) << refused.error().text;

  // A reader that lets go within the retries does not fail the replace.
  const Status replaced = replace_file(temporary, target, "newer", {&write_file, &move_file_replace, &close_reader});
  EXPECT_TRUE(replaced.ok()) << replaced.error().text;
  EXPECT_EQ(*read_file(target), "newer");
}

}  // namespace
}  // namespace velmot::os
