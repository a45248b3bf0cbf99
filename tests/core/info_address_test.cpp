// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the info window's address, its box, and the design's named colours.
#include "core/colors.h"
#include "core/info_address.h"

#include <gtest/gtest.h>

namespace {

// Checks the address text, the fitting of its box and the lookup of colours by design name against
// literal values. The tests share no state and need no order among themselves. The box cases are
// rows of one table run through a single loop, so a new case is one more row.
TEST(DownloadAddress, IsTheHostAndTheDataFolder) {
    EXPECT_EQ(DownloadAddress("ctcss.example"), "ctcss.example/ctcssdata");
}

// Each toolkit keeps the box it has always drawn: Win32's edges end past the last pixel,
// Qt's on it, and a growth by an odd number of pixels falls to the side each one rounds to.
TEST(FitAddress, GrowsAboutTheCentreAsFarAsTheFrameAllows) {
    const struct {
        const char* what;
        // Decides how a width is read from two edges: {100, 200} spans 100 pixels with the right
        // edge past the last pixel, {100, 199} the same 100 with it on that pixel.
        RightEdge edge;
        Edges box;
        // A box that would grow past these limits is shifted back: {300, 390} widened to 120 would
        // be {285, 405} and becomes {280, 400}. If needed exceeds the whole span, the span itself
        // is the result.
        Edges inside;
        int needed;
        // The side of the odd pixel depends on the box too: with Win32 edges, 100 grown to 121
        // gains 10 on the left and 11 on the right, but 101 grown to 122 gains 11 and 10.
        Edges fitted;
    } cases[] = {
        {"win32: fits", RightEdge::PastLastPixel, {100, 200}, {10, 400}, 100, {100, 200}},
        {"win32: even growth", RightEdge::PastLastPixel, {100, 200}, {10, 400}, 120, {90, 210}},
        {"win32: odd growth", RightEdge::PastLastPixel, {100, 200}, {10, 400}, 121, {90, 211}},
        {"win32: odd box", RightEdge::PastLastPixel, {100, 201}, {10, 400}, 122, {89, 211}},
        {"win32: at the right", RightEdge::PastLastPixel, {300, 390}, {10, 400}, 120, {280, 400}},
        {"win32: at the left", RightEdge::PastLastPixel, {20, 110}, {10, 400}, 120, {10, 130}},
        {"win32: too long", RightEdge::PastLastPixel, {100, 200}, {50, 250}, 500, {50, 250}},
        {"qt: fits", RightEdge::OnLastPixel, {100, 199}, {10, 399}, 100, {100, 199}},
        {"qt: one more", RightEdge::OnLastPixel, {100, 199}, {10, 399}, 101, {99, 199}},
        {"qt: even growth", RightEdge::OnLastPixel, {100, 199}, {10, 399}, 120, {90, 209}},
        {"qt: odd growth", RightEdge::OnLastPixel, {100, 199}, {10, 399}, 121, {89, 209}},
        {"qt: odd box", RightEdge::OnLastPixel, {100, 200}, {10, 399}, 122, {90, 211}},
        {"qt: at the right", RightEdge::OnLastPixel, {300, 389}, {10, 399}, 120, {280, 399}},
        {"qt: at the left", RightEdge::OnLastPixel, {20, 109}, {10, 399}, 120, {10, 129}},
        {"qt: too long", RightEdge::OnLastPixel, {100, 199}, {50, 249}, 500, {50, 249}},
    };
    for (const auto& c : cases) {
        const Edges fitted = FitAddress(c.box, c.inside, c.needed, c.edge);
        EXPECT_EQ(fitted.left, c.fitted.left) << c.what;
        EXPECT_EQ(fitted.right, c.fitted.right) << c.what;
    }
}

TEST(DesignColorNamed, FixedAndSchemeColoursByTheDesignersNames) {
    // TColor keeps red in the lowest byte and blue in the third, the reverse of the usual RRGGBB.
    EXPECT_EQ(DesignColorNamed("clMaroon"), DesignColor(TColor{0x000080}));
    EXPECT_EQ(DesignColorNamed("clNavy"), DesignColor(TColor{0x800000}));
    EXPECT_EQ(DesignColorNamed("clGray"), DesignColor(TColor{0x808080}));
    EXPECT_EQ(DesignColorNamed("clWhite"), DesignColor(TColor{0xFFFFFF}));
    EXPECT_EQ(DesignColorNamed("clBtnFace"), DesignColor(SchemeColor::BtnFace));
    EXPECT_EQ(DesignColorNamed("clInfoBk"), DesignColor(SchemeColor::InfoBk));
    EXPECT_EQ(DesignColorNamed("clBtnShadow"), DesignColor(SchemeColor::BtnShadow));
    EXPECT_EQ(DesignColorNamed("clBtnHighlight"), DesignColor(SchemeColor::BtnHighlight));
    EXPECT_EQ(DesignColorNamed("clWindowText"), DesignColor(SchemeColor::WindowText));
    EXPECT_FALSE(DesignColorNamed(""));
    // Names match by exact case, and an unknown one gives a false result instead of a default
    // colour.
    EXPECT_FALSE(DesignColorNamed("clmaroon"));
    EXPECT_FALSE(DesignColorNamed("clNoSuchColour"));
}

} // namespace
