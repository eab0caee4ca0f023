// The compiled zone files embedded at build time (the generated tzdb_data.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velmot::calendar::zones {

struct EmbeddedZone {
  std::string_view name;  // IANA identifier of a zone or an alias link
  std::uint32_t offset;   // of its TZif file in embedded_zone_bytes(); aliases share one copy
  std::uint32_t size;
};

// Sorted by name (byte order).
std::span<const EmbeddedZone> embedded_zones();
std::span<const unsigned char> embedded_zone_bytes();
std::string_view embedded_zone_version();

}  // namespace velmot::calendar::zones
