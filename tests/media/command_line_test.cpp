/*
 * Checks, against literal expected strings, how single arguments are quoted for a Windows command
 * line and how quoted arguments are joined with spaces.
 */
#include "media/command_line.h"

#include <gtest/gtest.h>

namespace velmot::media {
namespace {

TEST(QuoteCommandLineArgument, FollowsTheStandardParser) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  for (const Case& c : {
           // Backslashes are doubled only before a quote, and the quote itself gets one more: the
           // single backslash in the sixth case becomes three.
           Case{"plain", "plain"},
           Case{"", "\"\""},
           Case{"C:\\My Videos\\a.mkv", "\"C:\\My Videos\\a.mkv\""},
           Case{"C:\\Videos\\a.mkv", "C:\\Videos\\a.mkv"},  // backslashes alone are literal
           Case{"say \"hi\"", "\"say \\\"hi\\\"\""},
           Case{"a\\\"b", "\"a\\\\\\\"b\""},            // backslash before a quote
           Case{"C:\\My Dir\\", "\"C:\\My Dir\\\\\""},  // trailing backslash before the closing quote
           Case{"tab\there", "\"tab\there\""},
       }) {
    EXPECT_EQ(quote_command_line_argument(c.argument), c.quoted) << c.argument;
  }
}

TEST(CommandLine, JoinsQuotedArguments) {
  // Only the first two arguments contain spaces, so the third stays bare.
  EXPECT_EQ(command_line({"C:\\Program Files\\P\\p.exe", "C:\\a b.mkv", "/seek=00:00:01.000"}),
            "\"C:\\Program Files\\P\\p.exe\" \"C:\\a b.mkv\" /seek=00:00:01.000");
}

}  // namespace
}  // namespace velmot::media
