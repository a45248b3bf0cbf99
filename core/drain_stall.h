// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The "no progress" rule of the drain (drain.h), for the close and the upload alike: the
// driver's count of bytes not yet sent may stand still above 0 for at most DrainTimeout, and
// the clock starts again at each change of the count. Once it has stood still a little
// while, the driver's own drain is asked, for at most the rest of it: some drivers' counts
// stop above 0 once everything has gone.

#include "core/line_settings.h"

#include <chrono>
#include <optional>

class DrainStall {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A count that has stood still this long above 0 is asked about no more: the driver's
    // own drain is.
    static constexpr std::chrono::milliseconds BeforeAskingDriver{20};

    // Notes the count read at `now`: the first one, or one that differs from the last,
    // starts the clock again.
    void Note(int queued, TimePoint now) {
        if (!m_last || *m_last != queued) {
            m_last = queued;
            m_since = now;
        }
    }

    // The program did not run for `notRun` (it was stopped): that time is no part of the
    // count's standing still.
    void Postpone(std::chrono::steady_clock::duration notRun) { m_since += notRun; }

    // The count has stood still above 0 for DrainTimeout by `now`: the bytes will not leave.
    bool Stuck(TimePoint now) const { return Still(now) >= DrainTimeout; }

    // Once the count has stood still above 0 for BeforeAskingDriver (and is not stuck): how
    // long the driver's own drain may take, the rest of DrainTimeout. Nothing before.
    std::optional<std::chrono::milliseconds> DriverBound(TimePoint now) const {
        const auto still = Still(now);
        if (still < BeforeAskingDriver || still >= DrainTimeout) {
            return std::nullopt;
        }
        return std::chrono::ceil<std::chrono::milliseconds>(DrainTimeout - still);
    }

private:
    std::chrono::steady_clock::duration Still(TimePoint now) const {
        if (!m_last || *m_last <= 0) {
            return std::chrono::steady_clock::duration::zero();
        }
        return now - m_since;
    }

    std::optional<int> m_last;
    TimePoint m_since{};
};
