// Any plaintext is read or refused without a crash, and whatever is read writes back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calendar/feed/calendar_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const velmot::Result<velmot::calendar::feed::CalendarCredentials> got =
      velmot::calendar::feed::decode_credentials_json(text);
  if (!got) return 0;
  const velmot::Result<velmot::calendar::feed::CalendarCredentials> again =
      velmot::calendar::feed::decode_credentials_json(velmot::calendar::feed::encode_credentials_json(*got));
  if (!again.ok() || !(*again == *got)) std::abort();
  return 0;
}
