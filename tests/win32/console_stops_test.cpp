// SPDX-License-Identifier: GPL-3.0-or-later
// The console's control events as ctcss-upload.exe takes them, each tried on its own: Wine
// delivers Ctrl-C (tests/win32/e2e.sh console), but not Ctrl-Break, the console's close, the
// logoff or the shutdown. The logoff and the shutdown told to the program's window come the
// same way (tests/win32/e2e.sh session).

#include "cli/terminal_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using Answer = ConsoleStops::Answer;

TEST(ConsoleStops, EveryEndOfTheConsoleOrTheSessionIsAStopAndOnlyASecondKeyEndsAtOnce) {
    struct Case {
        DWORD event;
        Answer first;
        const char* name;
    };
    const Case cases[] = {
        {CTRL_C_EVENT, Answer::Stop, "Ctrl-C"},
        {CTRL_BREAK_EVENT, Answer::Stop, "Ctrl-Break"},
        // The system ends the program as soon as the handler returns from these: it holds
        // on until the program has ended its record and ends.
        {CTRL_CLOSE_EVENT, Answer::HoldOn, "the console's close"},
        {CTRL_LOGOFF_EVENT, Answer::HoldOn, "the user's logoff"},
        {CTRL_SHUTDOWN_EVENT, Answer::HoldOn, "the system's shutdown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleStops stops;
        EXPECT_FALSE(stops.Requested().has_value());
        EXPECT_EQ(stops.Take(c.event), c.first);
        ASSERT_TRUE(stops.Requested().has_value());
        EXPECT_EQ(stops.Requested()->name, c.name);
        EXPECT_EQ(stops.Requested()->exitStatus, 130);
        // Whatever comes next, the first one is what the program says it stopped for. A
        // second key ends the program at once; a close, logoff or shutdown does not cut
        // short the record being ended, since the system ends the program soon anyway.
        EXPECT_EQ(stops.Take(CTRL_SHUTDOWN_EVENT), Answer::HoldOn);
        EXPECT_EQ(stops.Take(CTRL_CLOSE_EVENT), Answer::HoldOn);
        EXPECT_EQ(stops.Take(CTRL_BREAK_EVENT), Answer::EndNow);
        EXPECT_EQ(stops.Take(CTRL_C_EVENT), Answer::EndNow);
        EXPECT_EQ(stops.Requested()->name, c.name);
    }
}

TEST(ConsoleStops, OtherEventsAreLeftToTheSystem) {
    ConsoleStops stops;
    EXPECT_EQ(stops.Take(7), Answer::NotOurs);
    EXPECT_FALSE(stops.Requested().has_value());
}

} // namespace
