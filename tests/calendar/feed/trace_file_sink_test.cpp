#include "calendar/feed/trace_file_sink.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "test_support/temp_dir.h"

namespace velmot::calendar::feed {
namespace {

class TraceFile : public testing::Test {
 protected:
  std::string text() {
    Result<std::string> bytes = os::read_file(path_);
    return bytes ? *bytes : std::string("(unreadable)");
  }
  test_support::TempDir dir_;
  std::string path_ = dir_.file("trace.txt");
};

TEST_F(TraceFile, StartsAfreshAndAppendsEachLine) {
  ASSERT_TRUE(os::write_file(path_, "worker: from an earlier run\n", false).ok());
  TraceFileSink sink(path_);
  sink.write("worker: fetching Outlook feed");
  sink.write("worker: Outlook feed returned 3 events");
  EXPECT_EQ(text(), "worker: fetching Outlook feed\nworker: Outlook feed returned 3 events\n");
  // Appended, not rewritten from memory: what stands in the file between two lines stays.
  ASSERT_TRUE(os::append_file(path_, "(a note)\n").ok());
  sink.write("worker: status Synced 3 upcoming events");
  EXPECT_EQ(text(),
            "worker: fetching Outlook feed\nworker: Outlook feed returned 3 events\n(a note)\n"
            "worker: status Synced 3 upcoming events\n");
}

TEST_F(TraceFile, StartsAfreshPastTheCap) {
  TraceFileSink sink(path_, 100);
  for (int i = 0; i < 30; ++i) {
    sink.write("line " + std::to_string(100 + i) + "!");  // 10 bytes with the line break
    ASSERT_LE(text().size(), 100u) << i;
  }
  // 30 lines: the file started afresh at lines 10 and 20.
  EXPECT_EQ(text().size(), 100u);
  EXPECT_TRUE(text().starts_with("line 120!\n")) << text();
  EXPECT_TRUE(text().ends_with("line 129!\n")) << text();
}

}  // namespace
}  // namespace velmot::calendar::feed
