// SPDX-License-Identifier: GPL-3.0-or-later
// The in-process coder: a driver queue paced by the line's clock, a thread that carries it
// into the parser, and the device the port writes through.

#include "in_process_coder.h"

#include "core/line_settings.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using Kind = EComPort::Kind;
using Action = EComPort::Action;

SimLine SimLineOf(const LineSettings& settings) {
    SimLine line;
    line.baudRate = settings.baudRate;
    line.dataBits = settings.dataBits;
    line.parity = settings.parity ? 'E' : 'N';
    line.stopBits = settings.stopBits;
    line.rtsCts = settings.hardwareFlowControl;
    line.xonXoff = settings.softwareFlowControl;
    return line;
}

} // namespace

struct InProcessCoder::State {
    explicit State(Options o) : options(o) {}

    const Options options;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;

    // The driver: what waits for the line, and the line's clock. The k-th byte after
    // `sendingSince` (counting from 0) has left once LineTime(k + 1) has passed.
    std::deque<char> queue;
    SimLine lineSet = SimLineOf(CoderLine); // as the last open set it
    Clock::time_point sendingSince;
    std::size_t sentSince = 0;
    bool stalled = false;
    bool deviceOpen = false;
    std::uint64_t generation = 0; // counts the devices opened, so an old one stays closed
    bool stopping = false;

    // The coder: the parser, and the events not yet handed to the callback.
    CoderParser parser;
    Clock::time_point lastByte;
    std::vector<SimEvent> outbox;
    std::size_t produced = 0;  // events ever put in the outbox
    std::size_t delivered = 0; // events the callback has had
    std::vector<SimEvent> events;
    std::string received;
    EventCallback callback;
    std::thread line;

    // Puts events in line order for the callback. Under the lock.
    void Report(std::vector<SimEvent> more) {
        for (auto& event : more) {
            outbox.push_back(std::move(event));
            ++produced;
        }
        changed.notify_all();
    }
    void Report(std::optional<SimEvent> event) {
        if (event) {
            std::vector<SimEvent> one;
            one.push_back(std::move(*event));
            Report(std::move(one));
        }
    }

    // Starts the line's clock for the bytes now at the head of the queue. Under the lock.
    void RestartLine(Clock::time_point now) {
        sendingSince = now;
        sentSince = 0;
    }

    // Moves the bytes whose time on the line has passed to the parser. Under the lock.
    void CarryLine(Clock::time_point now) {
        if (stalled || queue.empty()) {
            return;
        }
        const std::size_t due =
            LineBytesIn(std::chrono::duration_cast<std::chrono::microseconds>(now - sendingSince));
        std::string arrived;
        while (sentSince < due && !queue.empty()) {
            arrived += queue.front();
            queue.pop_front();
            ++sentSince;
        }
        if (arrived.empty()) {
            return;
        }
        received += arrived;
        lastByte = now;
        Report(parser.Feed(arrived, lineSet));
        if (queue.empty()) {
            changed.notify_all();
        }
    }

    // When the next thing happens on the line without a call: the head byte leaves, or an
    // open record has been silent too long.
    std::optional<Clock::time_point> NextDue() const {
        std::optional<Clock::time_point> due;
        if (!stalled && !queue.empty()) {
            due = sendingSince + LineTime(sentSince + 1);
        }
        if (options.recordSilence.count() > 0 && parser.InUpload()) {
            const auto silent = lastByte + options.recordSilence;
            if (!due || silent < *due) {
                due = silent;
            }
        }
        return due;
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            const auto now = Clock::now();
            CarryLine(now);
            if (options.recordSilence.count() > 0 && parser.InUpload() &&
                now - lastByte >= options.recordSilence) {
                Report(parser.CutShort(SimEvent::Cut::Silence, options.recordSilence));
            }
            if (!outbox.empty()) {
                auto batch = std::exchange(outbox, {});
                auto call = callback;
                lock.unlock();
                for (const auto& event : batch) {
                    if (call) {
                        call(event);
                    }
                }
                lock.lock();
                for (auto& event : batch) {
                    events.push_back(std::move(event));
                }
                delivered += batch.size();
                changed.notify_all();
                continue;
            }
            if (stopping) {
                return;
            }
            if (const auto due = NextDue()) {
                changed.wait_until(lock, *due);
            } else {
                changed.wait(lock);
            }
        }
    }

    // Waits until the callback has had every event reported so far. Under the lock.
    void WaitDelivered(std::unique_lock<std::mutex>& lock) {
        const std::size_t target = produced;
        changed.wait(lock, [&] { return delivered >= target || stopping; });
    }
};

namespace {

class InProcessDevice : public SerialDevice {
public:
    InProcessDevice(std::shared_ptr<InProcessCoder::State> state, std::string name,
                    std::uint64_t generation)
        : m_state(std::move(state)), m_name(std::move(name)), m_generation(generation) {}
    ~InProcessDevice() override {
        try {
            Close();
        } catch (...) {
        }
    }

    Written Write(std::string_view bytes, std::chrono::milliseconds timeout) override {
        auto& s = *m_state;
        std::unique_lock lock(s.mutex);
        Check(lock, Action::Write);
        const auto deadline = Clock::now() + timeout;
        Written written;
        while (written.taken < bytes.size()) {
            const auto now = Clock::now();
            s.CarryLine(now);
            if (s.queue.size() >= s.options.driverBuffer) {
                if (now >= deadline) {
                    written.timedOut = true;
                    break;
                }
                const auto due = s.NextDue();
                s.changed.wait_until(lock, due && *due < deadline ? *due : deadline);
                Check(lock, Action::Write);
                continue;
            }
            if (s.queue.empty()) {
                s.RestartLine(Clock::now());
            }
            while (written.taken < bytes.size() && s.queue.size() < s.options.driverBuffer) {
                s.queue.push_back(bytes[written.taken++]);
            }
            s.changed.notify_all();
        }
        return written;
    }

    int OutputQueued() override {
        auto& s = *m_state;
        std::unique_lock lock(s.mutex);
        Check(lock, Action::ReadQueue);
        s.CarryLine(Clock::now());
        return static_cast<int>(s.queue.size());
    }

    void PurgeOutput() override {
        auto& s = *m_state;
        std::unique_lock lock(s.mutex);
        Check(lock, Action::Purge);
        s.queue.clear();
        s.changed.notify_all();
    }

    bool WaitUntilSent(std::chrono::milliseconds bound) override {
        auto& s = *m_state;
        std::unique_lock lock(s.mutex);
        Check(lock, Action::Drain);
        const auto deadline = Clock::now() + bound;
        while (true) {
            s.CarryLine(Clock::now());
            if (s.queue.empty()) {
                return true;
            }
            if (Clock::now() >= deadline) {
                return false;
            }
            const auto due = s.NextDue();
            s.changed.wait_until(lock, due && *due < deadline ? *due : deadline);
            Check(lock, Action::Drain);
        }
    }

    void Close() override {
        auto& s = *m_state;
        std::unique_lock lock(s.mutex);
        if (m_closed) {
            return;
        }
        m_closed = true;
        if (!Mine()) {
            return;
        }
        s.deviceOpen = false;
        // A driver's close lets go of what it still holds; the port has drained it first.
        s.queue.clear();
        s.Report(s.parser.CutShort(SimEvent::Cut::LineGone));
        SimEvent closed;
        closed.kind = SimEvent::Kind::PortClosed;
        closed.text = "port closed";
        closed.lineKnown = false;
        s.Report(std::optional<SimEvent>(std::move(closed)));
        // The window that lists the events hears of them before it hears of the close.
        s.WaitDelivered(lock);
    }

private:
    bool Mine() const { return m_state->deviceOpen && m_state->generation == m_generation; }

    void Check(std::unique_lock<std::mutex>&, Action action) const {
        if (m_closed) {
            throw EComPort(Kind::NotOpen, m_name, action, "the port is closed");
        }
        if (!Mine()) {
            throw EComPort(Kind::DeviceGone, m_name, action, "the simulated coder has gone");
        }
    }

    std::shared_ptr<InProcessCoder::State> m_state;
    std::string m_name;
    std::uint64_t m_generation;
    bool m_closed = false;
};

} // namespace

InProcessCoder::InProcessCoder() : InProcessCoder(Options{}) {}

InProcessCoder::InProcessCoder(Options options) : m_state(std::make_shared<State>(options)) {}

InProcessCoder::~InProcessCoder() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        m_state->deviceOpen = false;
        m_state->changed.notify_all();
    }
    if (m_state->line.joinable()) {
        m_state->line.join();
    }
}

void InProcessCoder::SetEventCallback(EventCallback callback) {
    std::lock_guard lock(m_state->mutex);
    m_state->callback = std::move(callback);
}

std::unique_ptr<SerialDevice> InProcessCoder::Open(const std::string& name,
                                                   const LineSettings& line) {
    auto& s = *m_state;
    std::lock_guard lock(s.mutex);
    if (s.deviceOpen) {
        throw EComPort(Kind::InUse, name, Action::Open,
                       "the simulated coder's port is already open");
    }
    if (!s.line.joinable()) {
        s.line = std::thread([state = m_state] { state->Run(); });
    }
    s.deviceOpen = true;
    ++s.generation;
    s.queue.clear();
    // A new open sets the line again: a record left open ends here.
    s.Report(s.parser.CutShort(SimEvent::Cut::LineSetAgain));
    s.lineSet = SimLineOf(line);
    s.Report(std::optional<SimEvent>(LineEvent(s.lineSet)));
    return std::make_unique<InProcessDevice>(m_state, name, s.generation);
}

std::vector<SimEvent> InProcessCoder::Events() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->events;
}

bool InProcessCoder::WaitForEvents(std::size_t count, std::chrono::milliseconds timeout,
                                   std::optional<SimEvent::Kind> kind) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const auto& event : m_state->events) {
            seen += !kind || event.kind == *kind;
        }
        return seen >= count;
    });
}

std::string InProcessCoder::Received() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->received;
}

void InProcessCoder::StallLine(bool stalled) {
    auto& s = *m_state;
    std::lock_guard lock(s.mutex);
    if (!stalled) {
        s.RestartLine(Clock::now());
    } else {
        s.CarryLine(Clock::now());
    }
    s.stalled = stalled;
    s.changed.notify_all();
}
