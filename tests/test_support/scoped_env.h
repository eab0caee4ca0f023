// Sets (or with nullopt removes) an environment variable of the test process for one scope and
// puts back what it was before.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "os/os.h"

namespace velmot::test_support {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name), old_(os::get_env(name)) {
    EXPECT_TRUE(os::set_env(name_, value).ok()) << name_;
  }
  ~ScopedEnv() { (void)os::set_env(name_, old_.kind == os::EnvKind::set ? std::optional(old_.value) : std::nullopt); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  os::EnvValue old_;
};

}  // namespace velmot::test_support
