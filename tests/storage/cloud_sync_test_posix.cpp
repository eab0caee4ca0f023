// A cloud file that is listed but gone when it is read, as when OneDrive removes it in between:
// a dangling link is listed and cannot be opened.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/cloud_state.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

TEST(CloudVanishingFile, IsSkippedByThePullAndThePass) {
  test_support::TempDir tmp;
  const std::string cloud = tmp.file("Quorlin");
  const std::string devices = os::path_join(cloud, "devices");
  ASSERT_TRUE(os::create_directories(devices).ok());
  for (const std::string& name : {std::string("Gone.json"), "device-" + std::string(64, 'e') + ".json"}) {
    ASSERT_EQ(::symlink(tmp.file("missing.json").c_str(), os::path_join(devices, name).c_str()), 0);
  }
  AppData remote;
  remote.updated_at_ms = 5;
  ASSERT_TRUE(os::write_file(os::path_join(devices, "Other.json"), *encode_app_data(remote), false).ok());

  AppData local;
  EXPECT_TRUE(pull_cloud_state(local, cloud, "device-x", 1));
  EXPECT_EQ(local.updated_at_ms, 5u);

  StateStore store;
  store.state_path = tmp.file("state.json");
  store.device_id = "device-" + std::string(64, '0');
  store.cloud_folder = cloud;
  store.clocks = {[] { return std::uint64_t{1}; }, [] { return MonotonicMs{0}; }};
  const Status synced = sync_cloud_state(store);
  ASSERT_TRUE(synced.ok()) << synced.error().text;
  EXPECT_FALSE(store.cloud_dirty);
  EXPECT_TRUE(os::file_info(os::path_join(devices, store.device_id + ".json"))->is_regular);
}

}  // namespace
}  // namespace velmot::storage
