// SPDX-License-Identifier: GPL-3.0-or-later
// The system's clock behind IClock.
#include "clock.h"

#include <thread>

namespace {

class RealClock : public IClock {
public:
    std::chrono::steady_clock::time_point Now() override {
        // A steady clock never runs backwards, so deadlines hold when the system time is changed.
        return std::chrono::steady_clock::now();
    }
    void SleepFor(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

} // namespace

IClock& SystemClock() {
    // Built on the first call; the reference stays valid until program exit.
    static RealClock clock;
    return clock;
}
