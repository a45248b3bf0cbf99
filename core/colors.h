// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The colours as the core keeps them: TColor (0x00BBGGRR), the panels' colours, and the
// colours a design names, fixed or the desktop's.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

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

// The desktop's scheme colours a design may name; each front end asks its system for them.
enum class SchemeColor { BtnFace, InfoBk, BtnShadow, BtnHighlight, WindowText };

// A colour of the design: fixed, or the desktop's.
using DesignColor = std::variant<TColor, SchemeColor>;

// A colour of the design by the name the designer gives it: "clMaroon", "clNavy", "clWhite",
// "clGray" and the scheme colours "clBtnFace", "clInfoBk", "clBtnShadow", "clBtnHighlight",
// "clWindowText". Nothing for an empty or unknown name.
inline std::optional<DesignColor> DesignColorNamed(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, TColor>, 4> fixed{{
        {"clGray", clGray},
        {"clMaroon", clMaroon},
        {"clNavy", clNavy},
        {"clWhite", clWhite},
    }};
    constexpr std::array<std::pair<std::string_view, SchemeColor>, 5> scheme{{
        {"clBtnFace", SchemeColor::BtnFace},
        {"clInfoBk", SchemeColor::InfoBk},
        {"clBtnShadow", SchemeColor::BtnShadow},
        {"clBtnHighlight", SchemeColor::BtnHighlight},
        {"clWindowText", SchemeColor::WindowText},
    }};
    for (const auto& [n, c] : fixed) {
        if (n == name) {
            return c;
        }
    }
    for (const auto& [n, c] : scheme) {
        if (n == name) {
            return c;
        }
    }
    return std::nullopt;
}
