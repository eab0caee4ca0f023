// Any bytes: decoding never crashes, and whatever decodes re-encodes to bytes that decode to
// the same value and re-encode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/app_data_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmot;
  const Result<storage::AppData> decoded =
      storage::decode_app_data(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!decoded) return 0;
  const Result<std::string> encoded = storage::encode_app_data(*decoded);
  if (!encoded) std::abort();  // decoded text is valid UTF-8, so it must encode
  const Result<storage::AppData> again = storage::decode_app_data(*encoded);
  if (!again || !(*again == *decoded)) std::abort();
  const Result<std::string> encoded_again = storage::encode_app_data(*again);
  if (!encoded_again || *encoded_again != *encoded) std::abort();
  return 0;
}
