// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The load buffer: room for one data file's stored bytes, its count, and which category
// holds it.

#include "categories.h"
#include "load_result.h"

#include <array>
#include <cstdint>

inline constexpr char DataTerminator = '$';

// The module state of a load and an upload. There is one for the whole run of the
// window; the command-line upload keeps one per file it was given.
struct LoadState {
    // The stored bytes of the file loaded last, in file order, the "$" last.
    std::array<char, DataBufferSize> DataBuffer{};
    // After a load: the number of stored bytes. During an upload: the next byte to send.
    std::int32_t DataCount = 0;
    // 1 while the category's file sits in DataBuffer waiting to be uploaded.
    std::array<std::int32_t, CategoryCount> Loaded{};

    std::int32_t& LoadedFlag(CategoryId id) { return Loaded[static_cast<std::size_t>(id)]; }
    std::int32_t LoadedFlag(CategoryId id) const { return Loaded[static_cast<std::size_t>(id)]; }
};
