/*
 * Checks the decision whether start at sign-in counts as on. It rests on two stored values, the
 * command run at sign-in and the approval switch kept beside it, and on the path of the running
 * program. The command has to name this very program and the switch must not have turned it off. A
 * table covers the combinations; the tests after it cover quoting, reading a command back and the
 * switch by itself.
 */
#include "app/sign_in_start.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmot::app {
namespace {

const std::string kExe = R"(C:\Users\ana\AppData\Local\Programs\Velmot\velmot.exe)";
const std::string kOn = startup_approval_on();
// The length is passed because the bytes contain zeros; without it the string would end after the
// first byte.
const std::string kOff = std::string("\x03\0\0\0\x10\x32\x54\x76\x98\xba\xdc\x01", 12);

struct CheckedCase {
  const char* name;
  // nullopt means the value does not exist, which is a different case from an existing but empty
  // one.
  std::optional<std::string> run_command;
  std::optional<std::string> approval;
  bool checked;
};

// The table reads kExe, kOn and kOff while it is being initialized. Such constants initialize from
// top to bottom within a file, so it must stay below them.
const CheckedCase kCheckedCases[] = {
    {"Absent", std::nullopt, std::nullopt, false},
    {"PresentAsWritten", sign_in_run_command(kExe), std::nullopt, true},
    {"PresentAndApproved", sign_in_run_command(kExe), kOn, true},
    {"PresentOtherCase", R"("c:\users\ANA\appdata\local\programs\velmot\VELMOT.EXE")", std::nullopt, true},
    {"PresentUnquoted", kExe, std::nullopt, true},
    {"PresentWithForwardSlashes", "\"C:/Users/ana/AppData/Local/Programs/Velmot/velmot.exe\"", std::nullopt, true},
    {"AnotherCopy", R"("D:\Tools\Velmot\velmot.exe")", std::nullopt, false},
    {"AnotherCopyInASubfolder", R"("C:\Users\ana\AppData\Local\Programs\Velmot\old\velmot.exe")", kOn, false},
    {"Empty", "", std::nullopt, false},
    {"TurnedOff", sign_in_run_command(kExe), kOff, false},
    {"TurnedOffBySeven", sign_in_run_command(kExe), std::string("\x07\0\0\0", 4), false},
    {"SwitchWithoutRunValue", std::nullopt, kOn, false},
    {"EmptySwitchLeavesItOn", sign_in_run_command(kExe), std::string(), true},
};

class SignInStartChecked : public testing::TestWithParam<CheckedCase> {};

TEST_P(SignInStartChecked, Decides) {
  const CheckedCase& c = GetParam();
  EXPECT_EQ(sign_in_start_checked(c.run_command, c.approval, kExe), c.checked);
}

// Names each test after its row, so a failure shows the case and not an index; the names must stay
// unique and free of spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(SignInStart, SignInStartChecked, testing::ValuesIn(kCheckedCases),
                         [](const testing::TestParamInfo<CheckedCase>& i) { return std::string(i.param.name); });

TEST(SignInStart, RunCommandQuotesThePathAndReadsBackAsIt) {
  const std::string spaced = R"(C:\Program Files\Velmot Beta\velmot.exe)";
  EXPECT_EQ(sign_in_run_command(spaced), "\"" + spaced + "\"");
  EXPECT_EQ(run_command_program(sign_in_run_command(spaced)), spaced);
  // Blanks before the opening quote and arguments after the closing one are dropped. In the next
  // check the closing quote is missing and the rest of the text is taken as the path.
  EXPECT_EQ(run_command_program(R"(  "C:\a b\velmot.exe" /minimized)"), R"(C:\a b\velmot.exe)");
  EXPECT_EQ(run_command_program(R"("C:\unterminated)"), R"(C:\unterminated)");
}

TEST(SignInStart, ApprovalOnIsWhatWindowsWritesAndCountsAsOn) {
  EXPECT_EQ(kOn.size(), 12u);
  EXPECT_EQ(kOn[0], '\x02');
  EXPECT_FALSE(startup_approval_turned_off(kOn));
  EXPECT_TRUE(startup_approval_turned_off(kOff));
  // With an empty program path there is nothing to match, so the answer is no even with a command
  // present and the switch on.
  EXPECT_FALSE(sign_in_start_checked(sign_in_run_command(kExe), kOn, ""));
}

}  // namespace
}  // namespace velmot::app
