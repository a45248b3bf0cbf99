// SPDX-License-Identifier: GPL-3.0-or-later
// Which second press of a double click pairs with a control's own press.
#include "core/double_click.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(DoubleClickPairing, PairsOnlyWithItsOwnPressUnansweredWithinTheTime) {
    constexpr std::uint32_t Interval = 500;
    const struct {
        const char* what;
        bool took;
        std::uint32_t pressedAt;
        std::uint32_t secondAt;
        unsigned blockedBetween;
        bool pairs;
    } cases[] = {
        {"its own press, soon after", true, 1000, 1400, 0, true},
        {"at the end of the time", true, 1000, 1500, 0, true},
        {"just after it", true, 1000, 1501, 0, false},
        {"the first press never reached it", false, 1000, 1400, 0, false},
        {"a box came up in front of the window in between", true, 1000, 1400, 1, false},
        // The message time wraps after 49.7 days; the pair across the wrap is still one.
        {"across the wrap", true, 0xFFFFFF00u, 0x00000050u, 0, true},
        {"a second press earlier than the first", true, 1000, 900, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DoubleClickPairing pairing;
        const unsigned blocked = 7;
        if (c.took) {
            pairing.Took(c.pressedAt, blocked);
        }
        EXPECT_EQ(pairing.SecondPress(c.secondAt, Interval, blocked + c.blockedBetween), c.pairs);
    }
}

TEST(DoubleClickPairing, APairUsesItsFirstPressUp) {
    DoubleClickPairing pairing;
    pairing.Took(1000, 0);
    EXPECT_TRUE(pairing.SecondPress(1100, 500, 0));
    // A third quick press is a press of its own, and the first of the next pair.
    EXPECT_FALSE(pairing.SecondPress(1200, 500, 0));
    pairing.Took(1200, 0);
    EXPECT_TRUE(pairing.SecondPress(1300, 500, 0));
}
