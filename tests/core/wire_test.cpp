// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of an upload's bytes on the line: the start mark, the stored bytes, the "$".

#include "core/wire.h"

#include <gtest/gtest.h>

#include <cstring>

// The category alone picks the start mark. "AB$" for VHF has a DataCount of 3 and gives the four
// bytes "<AB$"; a lone "$" still goes out behind its mark.
TEST(Protocol, UploadBytesAreStartMarkThenTheStoredBytesToTheTerminator) {
    const struct {
        CategoryId category;
        const char* stored;
        const char* wire;
    } cases[] = {
        {CategoryId::VHF, "AB$", "<AB$"},
        {CategoryId::UHF, "x$", ">x$"},
        {CategoryId::RH, "#$", "[#$"},
        {CategoryId::DV, "$", "]$"},
    };
    for (const auto& c : cases) {
        LoadState state;
        std::memcpy(state.DataBuffer.data(), c.stored, std::strlen(c.stored));
        // The count includes the "$" but not the literal's closing NUL, which memcpy leaves out
        // too.
        state.DataCount = static_cast<std::int32_t>(std::strlen(c.stored));
        EXPECT_EQ(UploadBytes(c.category, state), c.wire);
    }
}

TEST(Protocol, FullBufferGoesOutWhole) {
    LoadState state;
    state.DataBuffer.fill('x');
    state.DataBuffer.back() = '$';
    state.DataCount = DataBufferSize;
    const std::string wire = UploadBytes(CategoryId::UHF, state);
    // Asserted, because front() and back() are undefined on an empty string.
    ASSERT_EQ(wire.size(), static_cast<std::size_t>(DataBufferSize) + 1);
    EXPECT_EQ(wire.front(), '>');
    EXPECT_EQ(wire.back(), '$');
}
