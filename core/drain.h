// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wait for the driver to send what was written, written once for the upload (CoderLink),
// the close (SerialPortBase) and the platforms' own waits on the driver: the loop with its
// deadline, the "no progress" rule (DrainStall), the time the program did not run, and the
// bytes a driver's hardware holds beyond its drain's sight. A platform gives only its
// primitives: the driver's count, the driver's own wait, and a pause.

#include "clock.h"
#include "serial_driver.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

// A deadline that the time the program did not run (stopped by Ctrl-Z, the machine
// suspended, starved of the processor) moves on: that time says nothing of the driver or the
// line.
class RunningDeadline {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // Starts watching the clock at `now`; a deadline `bound` later, or none.
    void Start(TimePoint now, std::optional<Duration> bound);
    bool Started() const { return m_started; }

    // Reads the clock into `now`. When more time passed since the last look than the calls
    // in between `mayTake` (and a margin), the program did not run for the rest: the
    // deadline moves on by it, and it is returned; zero otherwise (also before Start).
    Duration Look(IClock& clock, Duration mayTake, TimePoint& now);

    // Empty: there is none.
    const std::optional<TimePoint>& At() const { return m_at; }
    bool Passed(TimePoint now) const { return m_at && now >= *m_at; }

private:
    bool m_started = false;
    std::optional<TimePoint> m_at;
    TimePoint m_seen{};
};

// The driver primitives a drain runs on.
struct DrainPrimitives {
    // The driver's count of bytes written but not yet sent (below 0: says nothing).
    std::function<int()> queued;
    // The driver's own wait until everything was sent, for at most the bound; false when the
    // bound ran out first.
    std::function<bool(std::chrono::milliseconds)> waitUntilSent;
};

struct DrainRules {
    using TimePoint = std::chrono::steady_clock::time_point;
    // While the count reads empty, the drain is done no earlier than this: the line's own
    // time for the bytes written. Empty: it has passed.
    std::function<TimePoint()> notBefore;
    // The driver's own wait is asked no earlier than this while its count stands still.
    // Empty: at once.
    std::function<TimePoint()> askDriverFrom;
};

// How a drain ended.
struct DrainEnd {
    enum class Kind {
        Confirmed,    // the driver said that everything written was sent
        Stuck,        // the count stood still above 0 for DrainTimeout
        PastDeadline, // the deadline passed while bytes were still counted
        Unconfirmed,  // the count read empty, and the driver did not confirm before the deadline
    };
    Kind kind = Kind::Confirmed;
    int queued = 0; // the count last read
};

// Waits until the driver has sent everything written: reads its count every
// QueuePollInterval until it reads empty (and the line's time has passed), then has the
// driver confirm, within `deadline`. A count that stands still above 0 is stuck after
// DrainTimeout (the clock starts again at each change, and the time the program did not
// run is no part of it); once it has stood still a little, the driver's own wait decides,
// for at most the rest. Without a deadline, the driver is given DrainTimeout to confirm,
// once. A primitive's EComPort goes through.
DrainEnd DrainLine(IClock& clock, const DrainPrimitives& port, RunningDeadline& deadline,
                   const DrainRules& rules = {});

// Sleeps until `held` bytes, in the hardware at `from`, have left even a line
// SlowLinePercent slower than its rate.
void AwaitHeldBytes(IClock& clock, std::size_t held, std::chrono::steady_clock::time_point from);

// The one poll of a platform's wait on its driver: asks `done` first and after every pause
// of at most QueuePollInterval, until `bound` has passed; false then. `pause` waits at most
// the given time (empty: the clock sleeps).
bool PollUntil(IClock& clock, std::chrono::milliseconds bound, const std::function<bool()>& done,
               const std::function<void(std::chrono::milliseconds)>& pause = {});
