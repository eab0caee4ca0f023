/*
 * Reads LOCALAPPDATA through get_env and folds its unset and not_unicode results into one empty
 * optional.
 */
#include "os/local_app_data.h"

namespace velmot::os {

std::optional<std::string> usable_local_app_data(const EnvValue& value) {
  if (value.kind != EnvKind::set) return std::nullopt;
  return value.value;
}

std::optional<std::string> local_app_data() { return usable_local_app_data(get_env("LOCALAPPDATA")); }

}  // namespace velmot::os
