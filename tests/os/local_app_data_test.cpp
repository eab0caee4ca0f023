/*
 * Checks how the LOCALAPPDATA variable is read, first the rule on given values, then the lookup in
 * the real environment.
 */
#include "os/local_app_data.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"

namespace velmot::os {
namespace {

TEST(LocalAppData, AValueThatIsNotUnicodeCountsAsUnset) {
  EXPECT_EQ(usable_local_app_data({EnvKind::unset, {}}), std::nullopt);
  EXPECT_EQ(usable_local_app_data({EnvKind::not_unicode, {}}), std::nullopt);
  // Set but empty stays an empty string, distinct from no value.
  EXPECT_EQ(usable_local_app_data({EnvKind::set, ""}), std::string());
  EXPECT_EQ(usable_local_app_data({EnvKind::set, "C:\\Users\\u\\AppData\\Local"}),
            std::string("C:\\Users\\u\\AppData\\Local"));
}

TEST(LocalAppData, ReadsTheVariable) {
  {
    const test_support::ScopedEnv env("LOCALAPPDATA", "C:\\Local");
    EXPECT_EQ(local_app_data(), std::string("C:\\Local"));
  }
  {
    // A separate block, so the first override has ended before this one begins.
    const test_support::ScopedEnv env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(local_app_data(), std::nullopt);
  }
}

}  // namespace
}  // namespace velmot::os
