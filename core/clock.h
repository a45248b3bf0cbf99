// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The clock that the sending waits on, as an interface, and the system's own.

#include <chrono>

// Time as the upload engine and the serial port see it. Tests replace it to run a slow line
// in no time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void SleepFor(std::chrono::milliseconds duration) = 0;
};

// The real clock.
IClock& SystemClock();
