// SPDX-License-Identifier: GPL-3.0-or-later
// The drain, written once for the upload, the close and the platforms' waits (see drain.h).
#include "drain.h"

#include "drain_stall.h"
#include "line_settings.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// A call that comes back this much later than it can take means that the program did not
// run meanwhile.
constexpr std::chrono::milliseconds NotRunMargin{1000};

std::chrono::milliseconds CeilMs(Clock::duration d) {
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(d, Clock::duration::zero()));
}

Clock::time_point At(const std::function<Clock::time_point()>& rule) {
    return rule ? rule() : Clock::time_point::min();
}

} // namespace

void RunningDeadline::Start(TimePoint now, std::optional<Duration> bound) {
    m_started = true;
    m_seen = now;
    m_at.reset();
    if (bound) {
        m_at = now + *bound;
    }
}

RunningDeadline::Duration RunningDeadline::Look(IClock& clock, Duration mayTake, TimePoint& now) {
    now = clock.Now();
    Duration notRun{};
    if (m_started && now - m_seen > mayTake + NotRunMargin) {
        notRun = now - m_seen - mayTake;
        if (m_at) {
            *m_at += notRun;
        }
    }
    m_seen = now;
    return notRun;
}

DrainEnd DrainLine(IClock& clock, const DrainPrimitives& port, RunningDeadline& deadline,
                   const DrainRules& rules) {
    // The "no change" clock restarts whenever the count moves: a slow line that keeps
    // moving is not stuck; the deadline bounds it all the same.
    DrainStall stall;
    // What the calls since the last look at the clock may take.
    Clock::duration mayTake{};
    int queued = 0;
    for (;;) {
        queued = port.queued();
        Clock::time_point now;
        if (const auto notRun = deadline.Look(clock, mayTake, now);
            notRun > Clock::duration::zero()) {
            // Neither the count's standing still nor the deadline counts that time; the
            // count read since decides.
            stall.Postpone(notRun);
        }
        mayTake = {};
        const auto lineDone = At(rules.notBefore);
        const bool counted = QueueReading{queued}.Counted();
        if (!counted && now >= lineDone) {
            break;
        }
        stall.Note(queued, now);
        if (stall.Stuck(now)) {
            return {DrainEnd::Kind::Stuck, queued};
        }
        if (const auto rest = stall.DriverBound(now);
            rest && now >= At(rules.askDriverFrom) && !deadline.Passed(now)) {
            // The line's time has passed and the count stands still: some drivers' counts
            // stop above 0 once everything has gone. The driver's own wait decides, for at
            // most the rest of the no-change time; a count that moves meanwhile starts that
            // again.
            auto bound = *rest;
            if (deadline.At()) {
                bound = std::min(bound, CeilMs(*deadline.At() - now));
            }
            if (port.waitUntilSent(bound)) {
                return {DrainEnd::Kind::Confirmed, queued};
            }
            mayTake += bound;
        }
        if (deadline.Passed(now)) {
            return {DrainEnd::Kind::PastDeadline, queued};
        }
        auto pause = QueuePollInterval;
        if (!counted) {
            pause = std::min(pause, CeilMs(lineDone - now));
        }
        pause = std::max(pause, std::chrono::milliseconds(1));
        clock.SleepFor(pause);
        mayTake += pause;
    }
    // The count reads empty; the driver may still be sending (its transmitter, an adapter,
    // a count that reads 0 all the time): its own word decides. Within a deadline, a wait
    // that the program did not see through (it was stopped) is asked again, for the time it
    // has left; without one, the driver has DrainTimeout, once.
    Clock::time_point now;
    deadline.Look(clock, mayTake, now);
    for (;;) {
        const auto rest = deadline.At() ? CeilMs(*deadline.At() - now) : DrainTimeout;
        if (rest.count() > 0 && port.waitUntilSent(rest)) {
            return {DrainEnd::Kind::Confirmed, queued};
        }
        if (!deadline.At() || deadline.Look(clock, rest, now) == Clock::duration::zero()) {
            return {DrainEnd::Kind::Unconfirmed, queued};
        }
    }
}

void AwaitHeldBytes(IClock& clock, std::size_t held, Clock::time_point from) {
    if (held == 0) {
        return;
    }
    const auto empty = from + AtSlowRate(held);
    if (const auto now = clock.Now(); empty > now) {
        clock.SleepFor(CeilMs(empty - now));
    }
}

bool PollUntil(IClock& clock, std::chrono::milliseconds bound, const std::function<bool()>& done,
               const std::function<void(std::chrono::milliseconds)>& pause) {
    const auto deadline = clock.Now() + bound;
    for (;;) {
        if (done()) {
            return true;
        }
        const auto now = clock.Now();
        if (now >= deadline) {
            return false;
        }
        const auto wait = std::min(QueuePollInterval, CeilMs(deadline - now));
        if (pause) {
            pause(wait);
        } else {
            clock.SleepFor(wait);
        }
    }
}
