// SPDX-License-Identifier: GPL-3.0-or-later
// When the press that the system calls the second of a double click is no click of a
// control's own: the rule both front ends' panels follow.
#pragma once

#include <cstdint>

// The system pairs two presses into a double click by time and place alone. A control that
// takes a double click as one click ignores the pair's second press only when it took the
// first itself, within the double-click time, and nothing answered that first press's click
// in between: a box or dialog the click brought up (and the user closed) leaves the next
// press a click of its own, however soon it comes.
//
// Times are the system's in milliseconds, taken modulo 2^32 (Windows' message time wraps
// after 49.7 days). `blocked` counts the times a box or dialog has come up in front of the
// control's window, blocking it, so far; only whether it changed between two presses counts.
class DoubleClickPairing {
public:
    // The control took a press itself.
    void Took(std::uint32_t time, unsigned blocked);
    // Whether a press the system made the second of a double click, at `time`, pairs with the
    // control's own last press; the pair uses that press up, so a third press is a click.
    bool SecondPress(std::uint32_t time, std::uint32_t interval, unsigned blocked);

private:
    bool m_took = false;
    std::uint32_t m_time = 0;
    unsigned m_blocked = 0;
};
