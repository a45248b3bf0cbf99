// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A serial port with a driver and a line beneath it, on a replaceable clock: the driver
// (a DriverBehaviour: its buffer, its count, its drain, flush and close, the hardware's buffer
// beyond them) takes the bytes, and the line (the test's DriverLine) carries them to the far end at
// 19200 baud, or slower, or not at all for a while. What reached the far end, and when, is
// kept for the tests to check.

#include "core/clock.h"
#include "core/com_port.h"
#include "core/line_settings.h"
#include "core/serial_driver.h"
#include "tests/support/driver_behaviour.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What the line beneath a DriverPort's driver does: the test's own scenario.
struct DriverLine {
    // The line stops once this many bytes have reached the far end (over the port's whole
    // life), for `stallFor`, or for good when that is empty.
    std::optional<std::size_t> stallAfter = std::nullopt;
    std::optional<std::chrono::milliseconds> stallFor = std::nullopt;
    // The line carries a byte in `slowdown` times the time of 19200 baud.
    double slowdown = 1.0;
    // The adapter holds up to this many bytes of a run before its line takes the first of
    // them, so each byte reaches the far end that much line time late.
    std::size_t adapterDelay = 0;
};

class DriverPort : public IComPort {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Arrival {
        char byte;
        TimePoint at;
    };

    // How long a close of the tty layer waits for the driver before it drops the rest.
    static constexpr std::chrono::seconds ClosingWait{30};

    explicit DriverPort(IClock& clock, DriverBehaviour driver = {}, DriverLine line = {})
        : m_clock(clock), m_driver(driver), m_line(line) {}

    // The program knows a named driver by its own table, as it knows the real ones, and one
    // without a name as if that table had a row for it.
    SerialDriver Driver() const override {
        if (!m_driver.driverName.empty()) {
            return KnownSerialDriver(m_driver.driverName);
        }
        return {"", m_driver.hardwareBuffer, m_driver.drainSeesHardware};
    }

    std::string Port() const override {
        std::lock_guard lock(m_mutex);
        return m_name;
    }
    void SetPort(const std::string& name) override {
        std::unique_lock lock(m_mutex);
        if (name == m_name) {
            return;
        }
        const bool wasOpen = m_open;
        if (wasOpen) {
            lock.unlock();
            SetConnected(false);
            lock.lock();
        }
        m_name = name;
        if (wasOpen) {
            m_open = true;
            ++opens;
        }
    }
    bool Connected() const override {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    void SetConnected(bool connected) override {
        std::unique_lock lock(m_mutex);
        if (connected == m_open) {
            return;
        }
        if (connected) {
            m_open = true;
            ++opens;
            return;
        }
        // The port's own close: waits while the driver's count moves, at most DrainTimeout
        // without a change, then throws away and reports what is left.
        auto lastChange = m_clock.Now();
        int lastReported = -1;
        int reported = 0;
        for (;;) {
            Advance();
            reported = Reported();
            if (reported == 0) {
                break;
            }
            if (reported != lastReported) {
                lastReported = reported;
                lastChange = m_clock.Now();
            } else if (m_clock.Now() - lastChange >= DrainTimeout) {
                break;
            }
            Sleep(lock, std::chrono::milliseconds(5));
        }
        const std::size_t discarded = reported > 0 ? Purge() : 0;
        // Below the port, the driver: it drops what it holds, or the tty layer waits for it
        // (up to its closing wait, which the port cuts short at ClosingBound once its own
        // drain has given up).
        if (!m_driver.closeDrops) {
            const auto until = m_clock.Now() + (reported > 0 ? ClosingBound : ClosingWait);
            while (Advance(), DriverHeld() > 0 && m_clock.Now() < until) {
                Sleep(lock, std::chrono::milliseconds(5));
            }
        }
        // What the hardware holds goes out all the same, unless the close clears it too.
        const std::size_t dropped = m_driver.hardwareClearedAtClose ? m_queue.size() : DriverHeld();
        droppedAtClose += dropped;
        m_queue.erase(m_queue.end() - static_cast<std::ptrdiff_t>(dropped), m_queue.end());
        m_open = false;
        ++closes;
        if (discarded > 0) {
            throw EComPort(EComPort::Kind::TimedOut, m_name, EComPort::Action::Close,
                           std::to_string(discarded) + " bytes were discarded");
        }
    }

    int WriteStr(std::string_view bytes) override {
        std::unique_lock lock(m_mutex);
        if (!m_open) {
            throw EComPort(EComPort::Kind::NotOpen, m_name, EComPort::Action::Write,
                           "the port is not open");
        }
        const auto deadline = m_clock.Now() + WriteTimeout(static_cast<int>(bytes.size()));
        std::size_t taken = 0;
        for (const char byte : bytes) {
            Advance();
            while (DriverHeld() >= m_driver.buffer) {
                if (m_clock.Now() >= deadline) {
                    if (taken > 0) {
                        return static_cast<int>(taken);
                    }
                    throw EComPort(EComPort::Kind::TimedOut, m_name, EComPort::Action::Write,
                                   "timed out; the byte was not sent");
                }
                Sleep(lock, std::chrono::milliseconds(1));
                Advance();
            }
            if (m_queue.empty() && !Stalled()) {
                m_runStart = m_clock.Now();
                m_runCarried = 0;
            }
            m_queue.push_back({byte, written});
            ++taken;
            ++written;
        }
        return static_cast<int>(taken);
    }

    int OutputQueued() override {
        std::lock_guard lock(m_mutex);
        if (!m_open) {
            return 0;
        }
        Advance();
        return Reported();
    }

    void PurgeOutput() override {
        std::lock_guard lock(m_mutex);
        if (m_open) {
            Purge();
        }
    }

    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        std::unique_lock lock(m_mutex);
        if (!m_open) {
            return true;
        }
        ++drainCalls;
        const auto until = m_clock.Now() + bound;
        for (;;) {
            Advance();
            if (DrainEnded(m_driver, DriverHeld(), m_queue.size() - DriverHeld())) {
                return true;
            }
            if (m_clock.Now() >= until) {
                return false;
            }
            Sleep(lock, std::min<std::chrono::milliseconds>(
                            std::chrono::milliseconds(5),
                            std::chrono::ceil<std::chrono::milliseconds>(until - m_clock.Now())));
        }
    }

    // What reached the far end so far, in order, with the time each byte arrived.
    std::vector<Arrival> Arrivals() {
        std::lock_guard lock(m_mutex);
        Advance();
        return m_far;
    }
    std::string FarEnd() {
        std::string bytes;
        for (const Arrival& a : Arrivals()) {
            bytes += a.byte;
        }
        return bytes;
    }
    // How many of the bytes written from the `firstWrite`th on (counting from 0) have
    // reached the far end.
    std::size_t ArrivedOfWritesFrom(std::size_t firstWrite) {
        std::lock_guard lock(m_mutex);
        Advance();
        // Bytes the adapter delays are on their way but not yet there.
        const auto now = m_clock.Now();
        std::size_t arrived = m_far.size();
        while (arrived > 0 && m_far[arrived - 1].at > now) {
            --arrived;
        }
        const auto end = m_arrivedIndex.begin() + static_cast<std::ptrdiff_t>(arrived);
        return static_cast<std::size_t>(end -
                                        std::lower_bound(m_arrivedIndex.begin(), end, firstWrite));
    }

    std::size_t written = 0; // bytes the driver took
    std::size_t purged = 0;  // bytes thrown away by PurgeOutput or the port's close
    std::size_t droppedAtClose = 0;
    int drainCalls = 0;
    int opens = 0;
    int closes = 0;

private:
    bool Stalled() const {
        return m_stalledAt.has_value() &&
               (!m_line.stallFor || m_clock.Now() < *m_stalledAt + *m_line.stallFor);
    }

    // What the driver holds: the queue less what the hardware has taken of it.
    std::size_t DriverHeld() const {
        return m_queue.size() - std::min(m_queue.size(), m_driver.hardwareBuffer);
    }

    int Reported() const { return ReportedCount(m_driver.count, DriverHeld()); }

    // Moves the line on to the clock's present.
    void Advance() {
        const auto now = m_clock.Now();
        for (;;) {
            if (m_stalledAt) {
                const bool forGood = !m_line.stallFor;
                if (forGood || now < *m_stalledAt + *m_line.stallFor) {
                    return;
                }
                // The line moves again from the end of the stall.
                m_runStart = *m_stalledAt + *m_line.stallFor;
                m_runCarried = 0;
                m_stalledAt.reset();
                m_stallDone = true;
            }
            if (m_queue.empty()) {
                return;
            }
            const bool stallAhead = m_line.stallAfter && !m_stallDone;
            if (stallAhead && m_far.size() >= *m_line.stallAfter) {
                m_stalledAt = m_far.empty() ? m_runStart : std::max(m_runStart, m_far.back().at);
                continue;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::duration<double, std::micro>(now - m_runStart) / m_line.slowdown);
            const std::size_t due = LineBytesIn(elapsed);
            if (due <= m_runCarried) {
                return;
            }
            std::size_t move = std::min(due - m_runCarried, m_queue.size());
            if (stallAhead) {
                move = std::min(move, *m_line.stallAfter - m_far.size());
            }
            for (std::size_t i = 0; i < move; ++i) {
                ++m_runCarried;
                const auto at = m_runStart +
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    LineTime(m_runCarried) * m_line.slowdown) +
                                LineTime(std::min(m_runCarried, m_line.adapterDelay));
                m_far.push_back({m_queue.front().byte, at});
                m_arrivedIndex.push_back(m_queue.front().index);
                m_queue.pop_front();
            }
        }
    }

    // Throws away what the driver holds (the hardware's buffer is beyond its reach).
    std::size_t Purge() {
        const std::size_t n = FlushedBytes(m_driver, DriverHeld());
        m_queue.erase(m_queue.end() - static_cast<std::ptrdiff_t>(n), m_queue.end());
        purged += n;
        return n;
    }

    void Sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds d) {
        lock.unlock();
        m_clock.SleepFor(d);
        lock.lock();
    }

    IClock& m_clock;
    DriverBehaviour m_driver;
    DriverLine m_line;
    mutable std::mutex m_mutex;
    std::string m_name = "COM1";
    bool m_open = false;
    struct Queued {
        char byte;
        std::size_t index; // its place among the bytes written
    };
    std::deque<Queued> m_queue;
    TimePoint m_runStart{};       // the line's present run of bytes began here
    std::size_t m_runCarried = 0; // bytes carried in that run
    std::optional<TimePoint> m_stalledAt;
    bool m_stallDone = false;
    std::vector<Arrival> m_far;
    std::vector<std::size_t> m_arrivedIndex; // write index of each byte that arrived
};
