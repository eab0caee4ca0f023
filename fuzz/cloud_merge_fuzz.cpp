// Two documents separated by a line feed, the local state and a file from the cloud folder:
// the shared view carries no local path and no video that is not an episode, and merging the
// same file a second time changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/app_data_json.h"
#include "storage/cloud_merge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmot;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  Result<storage::AppData> local = storage::decode_app_data(input.substr(0, split));
  const Result<storage::AppData> remote = storage::decode_app_data(input.substr(split + 1));
  if (!local || !remote) return 0;

  const storage::AppData view = storage::cloud_view(*remote);
  for (const auto& [key, item] : view.media) {
    if (item.file_path || item.cover_path || item.poster_path) std::abort();
    if (!item.episode && !key.starts_with("audio:")) std::abort();
    if (item.key != key) std::abort();
  }
  if (!storage::encode_app_data(view)) std::abort();

  (void)storage::merge_remote_state(*local, view);
  const storage::AppData once = *local;
  if (storage::merge_remote_state(*local, view) || !(*local == once)) std::abort();
  return 0;
}
