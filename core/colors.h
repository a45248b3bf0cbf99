// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Colours are kept as the device program has always described them: 0x00BBGGRR,
// red in the lowest byte. The window layer converts them when it paints.
using TColor = std::uint32_t;

inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clWhite = 0xFFFFFF;

// Panel colours of the load/upload cycle.
inline constexpr TColor ReadyColor = 0xA06F41;     // steel blue
inline constexpr TColor UploadingColor = 0x1152D2; // orange brown

inline constexpr std::uint8_t RedOf(TColor c) {
    return c & 0xFF;
}
inline constexpr std::uint8_t GreenOf(TColor c) {
    return (c >> 8) & 0xFF;
}
inline constexpr std::uint8_t BlueOf(TColor c) {
    return (c >> 16) & 0xFF;
}
