/*
 * Checks how a computer gets its name in the shared folder and how that folder is found, both from
 * environment variables. The variables come in through a reader function, so a test supplies a map
 * and leaves the real environment alone. The device id is compared with fixed digests and must
 * pass the file name check once ".json" is added. The folder tests use real directories, because a
 * variable counts only if it names an existing one.
 */
#include "storage/cloud_identity.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "os/path.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

using Env = std::map<std::string, os::EnvValue, std::less<>>;

// The lambda keeps its own copy of the map, so a temporary map can be passed in. A name that is
// not in the map reads as a default EnvValue, which is how the tests express an unset variable.
EnvReader reader(const Env& env) {
  return [env](std::string_view name) {
    const auto found = env.find(name);
    return found == env.end() ? os::EnvValue{} : found->second;
  };
}

os::EnvValue set(std::string value) { return {os::EnvKind::set, std::move(value)}; }
// A variable that exists but has no valid text, to be told apart from one set to an empty string.
const os::EnvValue kNotUnicode{os::EnvKind::not_unicode, {}};

struct DeviceCase {
  const char* name;
  Env env;
  const char* digest;
};
// An undecodable variable counts like an unset one, so the first two rows share a digest, while a
// variable set to the empty string is used as it is and gives another. The digests are fixed
// because a changed id would give the same computer a new file name. The name in the last row is
// split in two because "c" is a hex digit and would otherwise be read as part of the \xBC escape.
const DeviceCase kDevices[] = {
    {"BothUnset", {}, "9cf01677d3bf1bef1f3719a13819be9dc1be9947a28cda1707607ef012729a5a"},
    {"BothNotUnicode",
     {{"COMPUTERNAME", kNotUnicode}, {"USERNAME", kNotUnicode}},
     "9cf01677d3bf1bef1f3719a13819be9dc1be9947a28cda1707607ef012729a5a"},
    {"BothSet",
     {{"COMPUTERNAME", set("LAPTOP")}, {"USERNAME", set("ann")}},
     "ca54d00ad361bf691f7b975a3ef6dc573c22e2b51fbd1769d221446cb4b6b582"},
    {"ComputerUnset", {{"USERNAME", set("ann")}}, "dc2c2ee9ba4c611f35d467679f22074592b721b7dc9bbf97cabc866d70f1a940"},
    {"UserNotUnicode",
     {{"COMPUTERNAME", set("LAPTOP")}, {"USERNAME", kNotUnicode}},
     "ed5488eada9dc84da745c965182c30a8e63e041da479b63e409423ebc3a61905"},
    {"SetButEmptyIsUsed",
     {{"COMPUTERNAME", set("")}, {"USERNAME", set("")}},
     "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
    {"Utf8Name",
     {{"COMPUTERNAME", set("K\xC3\xBC"
                           "che")},
      {"USERNAME", set("ann")}},
     "a56bdb1d03d61eb27ae2237b70d561e8ebede1891f781bb85deafddc1270dbd0"},
};
class DeviceId : public testing::TestWithParam<DeviceCase> {};
TEST_P(DeviceId, DigestsComputerNulUser) {
  const std::string id = device_id(reader(GetParam().env));
  EXPECT_EQ(id, std::string("device-") + GetParam().digest);
  // Ties the two functions together: a name built from an id must be recognised as a device file.
  EXPECT_TRUE(is_device_file_name(id + ".json"));
}
INSTANTIATE_TEST_SUITE_P(Cloud, DeviceId, testing::ValuesIn(kDevices),
                         [](const testing::TestParamInfo<DeviceCase>& i) { return std::string(i.param.name); });

// Only the last part of a path is judged. The hex digits may be upper or lower case, but "device-"
// and ".json" must match exactly. The rows with 63 and 65 digits fix the length, and the "g" row
// has the right length with a wrong character.
TEST(DeviceFileName, AcceptsOnlyDeviceAnd64HexDigitsWithTheJsonExtension) {
  const std::string hex = "9cf01677d3bf1bef1f3719a13819be9dc1be9947a28cda1707607ef012729a5a";
  const std::string upper = "9CF01677D3BF1BEF1F3719A13819BE9DC1BE9947A28CDA1707607EF012729A5A";
  // Joining with an empty name gives a path that has no file name to judge.
  const std::string folder = os::path_join("devices", "");
  struct Case {
    std::string path;
    bool want;
  };
  const Case cases[] = {
      {"device-" + hex + ".json", true},
      {"device-" + upper + ".json", true},
      {os::path_join("devices", "device-" + hex + ".json"), true},
      {"device-" + hex + ".JSON", false},
      {"device-" + hex + ".json.tmp", false},
      {"device-" + hex + ".json.json", false},
      {"device-" + hex, false},
      {"Device-" + hex + ".json", false},
      {"device-" + hex.substr(1) + ".json", false},
      {"device-" + hex + "0.json", false},
      {"device-" + hex.substr(1) + "g.json", false},
      {"device_" + hex + ".json", false},
      {"Laptop.json", false},
      {"state.json", false},
      {folder, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_device_file_name(c.path), c.want) << c.path;
}

TEST(ResolveCloudFolder, TakesTheFirstVariableNamingAnExistingDirectory) {
  test_support::TempDir tmp;
  const std::string consumer = tmp.file("Consumer");
  const std::string commercial = tmp.file("Commercial");
  ASSERT_TRUE(os::create_directories(consumer).ok());
  ASSERT_TRUE(os::create_directories(commercial).ok());
  // Exists but is not a directory, so a check for mere existence would wrongly accept it.
  const std::string a_file = tmp.file("file");
  ASSERT_TRUE(os::write_file(a_file, "x", false).ok());

  EXPECT_EQ(resolve_cloud_folder(reader({})), std::nullopt);
  // With both directories present OneDrive wins over OneDriveCommercial, and the result is a
  // subfolder of the directory it names.
  EXPECT_EQ(resolve_cloud_folder(reader({{"OneDrive", set(consumer)}, {"OneDriveCommercial", set(commercial)}})),
            os::path_join(consumer, "Quorlin"));
  // Missing folders, plain files, empty and undecodable values are passed over.
  EXPECT_EQ(resolve_cloud_folder(reader({{"OneDrive", set(tmp.file("missing"))},
                                         {"OneDriveConsumer", set(a_file)},
                                         {"OneDriveCommercial", set(commercial)}})),
            os::path_join(commercial, "Quorlin"));
  // An empty or undecodable value does not end the search; the next variable is still tried.
  EXPECT_EQ(resolve_cloud_folder(reader(
                {{"OneDrive", set("")}, {"OneDriveConsumer", kNotUnicode}, {"OneDriveCommercial", set(consumer)}})),
            os::path_join(consumer, "Quorlin"));
  EXPECT_EQ(resolve_cloud_folder(reader({{"OneDrive", set(tmp.file("missing"))}})), std::nullopt);
}

TEST(ResolveCloudFolder, NeverCreatesTheQuorlinFolder) {
  test_support::TempDir tmp;
  const std::optional<std::string> folder = resolve_cloud_folder(reader({{"OneDrive", set(tmp.path())}}));
  // Asserted, not just expected, because the next line dereferences the optional.
  ASSERT_EQ(folder, os::path_join(tmp.path(), "Quorlin"));
  // The path is only computed, so a caller cannot take a returned value as proof that the folder
  // exists.
  EXPECT_FALSE(os::file_info(*folder)->exists);
}

}  // namespace
}  // namespace velmot::storage
