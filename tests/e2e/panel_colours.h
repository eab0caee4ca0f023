// The colours the panel paints and the pictures the panel tests give it, as 0xRRGGBB.
#pragma once

#include <cstdint>

namespace velmot::e2e {

inline constexpr std::uint32_t kBackground = 0x18191B;
inline constexpr std::uint32_t kCard = 0x26292D;
inline constexpr std::uint32_t kPlaceholder = 0x343940;
inline constexpr std::uint32_t kSeparator = 0x3B4047;
inline constexpr std::uint32_t kFill = 0xFFC8A6;
inline constexpr std::uint32_t kTrack = 0x404040;
inline constexpr std::uint32_t kTimeLine = 0xA8A8A8;

// Plain pictures whose colour the panel cannot paint by itself.
inline constexpr std::uint32_t kRedPoster = 0xC82828;
inline constexpr std::uint32_t kGreenPoster = 0x28A050;
inline constexpr std::uint32_t kBlueCover = 0x3050C8;
inline constexpr std::uint32_t kYellowCover = 0xD0B030;

}  // namespace velmot::e2e
