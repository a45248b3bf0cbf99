// SPDX-License-Identifier: GPL-3.0-or-later
// The serial driver emulation for the tests: a library loaded ahead of the C library
// (LD_PRELOAD, or linked into a test program before it) that puts the output side of a real
// serial driver beneath the code under test, on a pseudo-terminal. A pseudo-terminal alone
// takes every byte at once, reports an empty queue, drops nothing at close and has no modem
// lines; the code that reads a driver's queue, drains, flushes and holds DTR and RTS low
// cannot be tested on it. Here write() puts the bytes in a driver queue that a line thread
// passes on to the pseudo-terminal at the line's rate; TIOCOUTQ, tcflush, tcdrain, poll and
// close act on that queue the way the chosen kind of driver does (the kernel's tty_driver.h
// calls these chars_in_buffer, flush_buffer, wait_until_sent and, at close, closing_wait);
// TIOCMGET/TIOCMSET/TIOCMBIS/TIOCMBIC keep DTR and RTS. What happened is counted and logged
// so that a test can check what reached the device. The settings are in
// driver_emulation.h.

#include "driver_emulation.h"

#include "sim/termios_line.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The C library's own functions, looked up once.
template <typename Fn> Fn Next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}
using WriteFn = ssize_t (*)(int, const void*, size_t);
using IoctlFn = int (*)(int, unsigned long, ...);
using TcflushFn = int (*)(int, int);
using TcdrainFn = int (*)(int);
using PollFn = int (*)(pollfd*, nfds_t, int);
using CloseFn = int (*)(int);
using TcsetattrFn = int (*)(int, int, const termios*);
using TcgetattrFn = int (*)(int, termios*);

WriteFn RealWrite() {
    static const auto fn = Next<WriteFn>("write");
    return fn;
}
IoctlFn RealIoctl() {
    static const auto fn = Next<IoctlFn>("ioctl");
    return fn;
}
TcflushFn RealTcflush() {
    static const auto fn = Next<TcflushFn>("tcflush");
    return fn;
}
TcdrainFn RealTcdrain() {
    static const auto fn = Next<TcdrainFn>("tcdrain");
    return fn;
}
PollFn RealPoll() {
    static const auto fn = Next<PollFn>("poll");
    return fn;
}
TcsetattrFn RealTcsetattr() {
    static const auto fn = Next<TcsetattrFn>("tcsetattr");
    return fn;
}
TcgetattrFn RealTcgetattr() {
    static const auto fn = Next<TcgetattrFn>("tcgetattr");
    return fn;
}
CloseFn RealClose() {
    static const auto fn = Next<CloseFn>("close");
    return fn;
}

// cdc-acm: 16 write buffers of 1280 bytes (20 packets of 64), each write in buffers of its own.
constexpr std::size_t CoarseBuffers = 16;

struct Config {
    std::string device;
    dev_t rdev = 0;
    // The driver played, but for its name (driverName stays empty; `driver` owns it).
    DriverBehaviour behaviour;
    double bytesPerSecond = 1920.0;
    long long stallAfter = -1;
    std::chrono::milliseconds closingWait{30000};
    std::string driver; // the name the system's device tree gives the driver
    std::string log;
    std::string control;
};

bool ParseNumber(std::string_view text, long long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const std::string copy(text);
    value = std::strtoll(copy.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

// The settings that take one of two words: the key, the word that sets it, the other one.
struct Switch {
    std::string_view key;
    std::string_view on;
    std::string_view off;
    bool DriverBehaviour::*member;
};
constexpr Switch Switches[] = {
    {"close", "drop", "wait", &DriverBehaviour::closeDrops},
    {"drain", "line", "count", &DriverBehaviour::drainSeesHardware},
    {"flush", "none", "discard", &DriverBehaviour::flushDiscardsNothing},
    {"fifo_at_close", "drop", "send", &DriverBehaviour::hardwareClearedAtClose},
    {"drain_when_gone", "sent", "error", &DriverBehaviour::drainSentWhenGone},
};

struct SwitchSetting {
    std::string_view on;
    std::string_view off;
    bool* value;
};
std::optional<SwitchSetting> SwitchOf(std::string_view key, Config& config) {
    for (const Switch& s : Switches) {
        if (s.key == key) {
            return SwitchSetting{s.on, s.off, &(config.behaviour.*s.member)};
        }
    }
    return std::nullopt;
}

bool ParseConfig(std::string_view text, Config& config) {
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view item = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (item.empty()) {
            continue;
        }
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        const std::string_view key = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        long long number = 0;
        if (key == "device") {
            config.device = value;
        } else if (key == "count") {
            const auto* setting =
                std::find_if(CountSettings.begin(), CountSettings.end(),
                             [&](const auto& known) { return known.second == value; });
            if (setting == CountSettings.end()) {
                return false;
            }
            config.behaviour.count = setting->first;
        } else if (const auto flag = SwitchOf(key, config)) {
            // Each switch takes one of its two words; the first sets it.
            if (value != flag->on && value != flag->off) {
                return false;
            }
            *flag->value = value == flag->on;
        } else if (key == "driver") {
            config.driver = value;
        } else if (key == "log") {
            config.log = value;
        } else if (key == "control") {
            config.control = value;
        } else if (!ParseNumber(value, number) || number < -1) {
            return false;
        } else if (key == "buffer" && number > 0) {
            config.behaviour.buffer = static_cast<std::size_t>(number);
        } else if (key == "baud" && number > 0) {
            config.bytesPerSecond = static_cast<double>(number) / 10.0;
        } else if (key == "trickle_ms" && number > 0) {
            config.bytesPerSecond = 1000.0 / static_cast<double>(number);
        } else if (key == "stall_after") {
            config.stallAfter = number;
        } else if (key == "closing_wait_ms" && number >= 0) {
            config.closingWait = std::chrono::milliseconds(number);
        } else if (key == "fifo" && number >= 0) {
            config.behaviour.hardwareBuffer = static_cast<std::size_t>(number);
        } else {
            return false;
        }
    }
    struct stat info {};
    if (config.device.empty() || ::stat(config.device.c_str(), &info) == -1 ||
        !S_ISCHR(info.st_mode)) {
        return false;
    }
    config.rdev = info.st_rdev;
    return true;
}

std::string Lines(int bits) {
    std::string text;
    for (const auto& [bit, name] : {std::pair{TIOCM_DTR, "DTR"}, std::pair{TIOCM_RTS, "RTS"}}) {
        if ((bits & bit) != 0) {
            text += text.empty() ? name : std::string("|") + name;
        }
    }
    return text.empty() ? "none" : text;
}

// Sleeps a moment; false when a signal cut it short, as a driver's interruptible wait.
bool Nap() {
    const timespec moment{0, 1'000'000};
    return ::nanosleep(&moment, nullptr) == 0;
}

class Emulation {
public:
    // `openLine`: opens the emulation's own descriptor on the device now, before the code
    // under test opens it (exclusively, as QSerialPort does); otherwise at its first use.
    bool Configure(std::string_view text, bool openLine) {
        Config config;
        if (!ParseConfig(text, config)) {
            return false;
        }
        Stop();
        std::lock_guard lock(m_mutex);
        m_config = std::move(config);
        m_queue.clear();
        m_queued = 0;
        m_fifo.clear();
        m_counts = {};
        m_seen.clear();
        m_exempt.clear();
        m_log.clear();
        m_lines = 0;
        m_driverOpen = false;
        m_gone = false;
        m_stallAfter = m_config.stallAfter;
        m_controlStamp.clear();
        m_hasSettings = false;
        m_start = Clock::now();
        m_logFd = -1;
        if (!m_config.log.empty()) {
            m_logFd = ::open(m_config.log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        }
        // What is open on the device now belongs to the test, not to the code under test.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            const int fd = std::atoi(entry.path().filename().c_str());
            if (OnDevice(fd)) {
                m_exempt.insert(fd);
            }
        }
        if (openLine && !OpenLine()) {
            return false;
        }
        m_active = true;
        return true;
    }

    void Stop() {
        std::thread line;
        {
            std::lock_guard lock(m_mutex);
            m_active = false;
            m_stopping = true;
            line = std::move(m_line);
        }
        m_wake.notify_all();
        if (line.joinable()) {
            line.join();
        }
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        if (m_lineFd >= 0) {
            RealClose()(m_lineFd);
            m_lineFd = -1;
        }
        if (m_logFd >= 0) {
            RealClose()(m_logFd);
            m_logFd = -1;
        }
    }

    bool Active() const { return m_active; }

    // Whether `fd` is the code under test's descriptor on the emulated device.
    bool Emulated(int fd) {
        if (!m_active || fd < 0) {
            return false;
        }
        std::lock_guard lock(m_mutex);
        return m_active && m_exempt.count(fd) == 0 && OnDevice(fd);
    }

    // A descriptor the test had open on the device is closed; its number may come again.
    void Forget(int fd) {
        std::lock_guard lock(m_mutex);
        m_exempt.erase(fd);
    }

    void StallAfter(long long transmitted) {
        std::lock_guard lock(m_mutex);
        m_stallAfter = transmitted;
        m_wake.notify_all();
    }

    // The code under test sets the line: the settings are kept here and read back from
    // here, and the line accepts all of them (a pseudo-terminal would drop the parity).
    void SetLine(int fd, const termios& settings) {
        std::lock_guard lock(m_mutex);
        Seen(fd);
        m_settings = settings;
        m_hasSettings = true;
        const ctcss_emu_line line = Describe(settings);
        Record("settings " + std::to_string(line.baud) + " " + std::to_string(line.dataBits) +
               line.parity + std::to_string(line.stopBits) + " rtscts=" +
               std::to_string(line.rtscts) + " xonxoff=" + std::to_string(line.xonxoff));
    }

    // The settings kept, if the code under test has set any.
    bool GetLine(int fd, termios& settings) {
        std::lock_guard lock(m_mutex);
        Seen(fd);
        if (!m_hasSettings) {
            return false;
        }
        settings = m_settings;
        return true;
    }

    ctcss_emu_line LineSettings() {
        std::lock_guard lock(m_mutex);
        ctcss_emu_line line{};
        if (m_hasSettings) {
            line = Describe(m_settings);
            line.set = 1;
        }
        return line;
    }

    ctcss_emu_counts Counts() {
        std::lock_guard lock(m_mutex);
        Carry(Clock::now());
        ctcss_emu_counts counts = m_counts;
        counts.queued = static_cast<long long>(m_queued);
        counts.inFifo = static_cast<long long>(m_fifo.size());
        counts.dtr = (m_lines & TIOCM_DTR) != 0;
        counts.rts = (m_lines & TIOCM_RTS) != 0;
        return counts;
    }

    std::string Log() {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    ssize_t Write(int fd, const void* data, size_t size) {
        const bool blocking = (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
        std::unique_lock lock(m_mutex);
        Seen(fd);
        for (;;) {
            if (m_gone) {
                errno = EIO;
                return -1;
            }
            const std::size_t taken = Take(static_cast<const char*>(data), size);
            if (taken > 0 || size == 0) {
                m_counts.written += static_cast<long long>(taken);
                Record("write " + std::to_string(taken) + " queued=" + std::to_string(m_queued));
                m_wake.notify_all();
                return static_cast<ssize_t>(taken);
            }
            if (!blocking) {
                errno = EAGAIN;
                return -1;
            }
            lock.unlock();
            const bool slept = Nap();
            lock.lock();
            if (!slept) {
                errno = EINTR;
                return -1;
            }
        }
    }

    int OutputQueued(int fd, int* count) {
        std::lock_guard lock(m_mutex);
        Seen(fd);
        if (m_gone) {
            errno = EIO;
            return -1;
        }
        Carry(Clock::now());
        *count = Reported();
        return 0;
    }

    int Modem(int fd, unsigned long request, int* bits) {
        std::lock_guard lock(m_mutex);
        Seen(fd);
        if (m_gone) {
            errno = EIO;
            return -1;
        }
        const int lines = TIOCM_DTR | TIOCM_RTS;
        switch (request) {
        case TIOCMGET:
            // The device answers: clear to send, data set ready and carrier are up.
            *bits = m_lines | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
            return 0;
        case TIOCMSET:
            m_lines = *bits & lines;
            Record("modem SET " + Lines(m_lines));
            return 0;
        case TIOCMBIS:
            m_lines |= *bits & lines;
            Record("modem BIS " + Lines(m_lines));
            return 0;
        case TIOCMBIC:
            m_lines &= ~(*bits & lines);
            Record("modem BIC " + Lines(m_lines));
            return 0;
        default:
            errno = EINVAL;
            return -1;
        }
    }

    void FlushOutput(int fd) {
        std::lock_guard lock(m_mutex);
        Seen(fd);
        ++m_counts.flushes;
        const std::size_t flushed = FlushedBytes(m_config.behaviour, m_queued);
        m_counts.flushed += static_cast<long long>(flushed);
        Record("flush " + std::to_string(flushed));
        if (flushed > 0) {
            m_queue.clear();
            m_queued = 0;
            m_wake.notify_all();
        }
    }

    int Drain(int fd) {
        std::unique_lock lock(m_mutex);
        Seen(fd);
        ++m_counts.drains;
        Record("drain begin");
        for (;;) {
            if (m_gone) {
                ++m_counts.drainsEnded;
                Record("drain end (gone)");
                if (m_config.behaviour.drainSentWhenGone) {
                    return 0; // woken by the removal, with the answer of a drain that ended
                }
                errno = EIO;
                return -1;
            }
            Carry(Clock::now());
            if (Drained()) {
                ++m_counts.drainsEnded;
                Record("drain end");
                return 0;
            }
            lock.unlock();
            const bool slept = Nap();
            lock.lock();
            if (!slept) {
                ++m_counts.drainsEnded;
                Record("drain interrupted");
                errno = EINTR;
                return -1;
            }
        }
    }

    // A poll that asks whether an emulated descriptor takes more: it does while the driver
    // has room. Everything else is asked of the system, without waiting, as often as needed.
    int Poll(pollfd* fds, nfds_t count, int timeout) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout, 0));
        for (;;) {
            int ready = 0;
            for (nfds_t i = 0; i < count; ++i) {
                const short asked = fds[i].events;
                const bool emulated = (asked & POLLOUT) != 0 && Emulated(fds[i].fd);
                if (emulated) {
                    fds[i].events = static_cast<short>(asked & ~POLLOUT);
                }
                pollfd one = fds[i];
                one.revents = 0;
                if (RealPoll()(&one, 1, 0) == -1) {
                    fds[i].events = asked;
                    return -1;
                }
                fds[i].events = asked;
                fds[i].revents = one.revents;
                if (emulated && HasRoom()) {
                    fds[i].revents = static_cast<short>(fds[i].revents | POLLOUT);
                }
                if (fds[i].revents != 0) {
                    ++ready;
                }
            }
            if (ready > 0 || timeout == 0 || (timeout > 0 && Clock::now() >= deadline)) {
                return ready;
            }
            if (!Nap()) {
                errno = EINTR;
                return -1;
            }
        }
    }

    // The code under test closes its descriptor. The last one closes the driver: it waits
    // until its drain would end, for at most the closing wait (a signal cuts it short, as the
    // kernel's interruptible wait), and drops the rest; a FIFO the driver clears at close
    // (8250) goes with it, an adapter's buffer still goes out.
    void Close(int fd) {
        std::unique_lock lock(m_mutex);
        // A descriptor replaced under its number (dup2) was closed without a call here.
        std::erase_if(m_seen, [&](int seen) { return seen == fd || !OnDevice(seen); });
        if (!m_driverOpen || !m_seen.empty()) {
            return;
        }
        const auto deadline = Clock::now() + m_config.closingWait;
        while (!m_config.behaviour.closeDrops && !m_gone && !Drained() && Clock::now() < deadline) {
            lock.unlock();
            const bool slept = Nap();
            lock.lock();
            if (!slept) {
                Record("close interrupted");
                break;
            }
        }
        Carry(Clock::now());
        ++m_counts.closes;
        std::size_t dropped = m_queued;
        if (m_config.behaviour.hardwareClearedAtClose) {
            dropped += m_fifo.size();
            m_fifo.clear();
        }
        m_counts.dropped += static_cast<long long>(dropped);
        Record("close dropped=" + std::to_string(dropped));
        m_queue.clear();
        m_queued = 0;
        m_driverOpen = false;
    }

    // The system's device tree, asked for the driver of the emulated device.
    bool DriverLink(const char* path, std::string& target) {
        std::lock_guard lock(m_mutex);
        if (!m_active || m_config.driver.empty()) {
            return false;
        }
        const std::string link = "/sys/dev/char/" + std::to_string(major(m_config.rdev)) + ":" +
                                 std::to_string(minor(m_config.rdev)) + "/device/driver";
        if (link != path) {
            return false;
        }
        target = "../../../bus/emulated/drivers/" + m_config.driver;
        return true;
    }

private:
    static ctcss_emu_line Describe(const termios& t) {
        const SimLine settings = LineOfTermios(t);
        ctcss_emu_line line{};
        line.set = 1;
        line.baud = settings.baudRate;
        if (::cfgetispeed(&t) != ::cfgetospeed(&t) && ::cfgetispeed(&t) != B0) {
            line.baud = -line.baud; // input and output differ
        }
        line.dataBits = settings.dataBits;
        line.parity = settings.parity;
        line.stopBits = settings.stopBits;
        line.rtscts = settings.rtsCts ? 1 : 0;
        line.xonxoff = settings.xonXoff ? 1 : 0;
        return line;
    }

    bool OnDevice(int fd) const {
        struct stat info {};
        return ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == m_config.rdev;
    }

    // Called with the lock held on every use of an emulated descriptor.
    void Seen(int fd) {
        m_seen.insert(fd);
        if (!m_driverOpen) {
            // The first open of a serial device raises DTR and RTS.
            m_driverOpen = true;
            m_lines = TIOCM_DTR | TIOCM_RTS;
            Record("open");
        }
        OpenLine();
        if (!m_line.joinable()) {
            // The line is the device's, not a thread of the program: it takes none of the
            // program's signals (Wine's handlers, for one, expect a thread of Wine's own).
            sigset_t all;
            sigset_t was;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, &was);
            m_lineLast = Clock::now();
            m_credit = 0.0;
            m_line = std::thread([this] { Line(); });
            pthread_sigmask(SIG_SETMASK, &was, nullptr);
        }
    }

    // The emulation's own descriptor on the device, through which the line passes the bytes
    // on; non-blocking, whatever the code under test does with its own.
    bool OpenLine() {
        if (m_lineFd < 0) {
            m_lineFd =
                ::open(m_config.device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
        return m_lineFd >= 0;
    }

    // Where the driver's drain would end; a coarse count's busy buffers are the queue's.
    bool Drained() const { return DrainEnded(m_config.behaviour, m_queued, m_fifo.size()); }

    int Reported() const {
        return ReportedCount(m_config.behaviour.count, m_queued, m_queue.size());
    }

    bool HasRoom() {
        std::lock_guard lock(m_mutex);
        if (m_config.behaviour.count == QueueCount::Coarse) {
            return m_queue.size() < CoarseBuffers;
        }
        return m_queued < m_config.behaviour.buffer;
    }

    std::size_t Take(const char* data, std::size_t size) {
        std::size_t taken = 0;
        if (m_config.behaviour.count == QueueCount::Coarse) {
            while (taken < size && m_queue.size() < CoarseBuffers) {
                const std::size_t part = std::min(size - taken, CoarseCountUnit);
                m_queue.emplace_back(data + taken, part);
                taken += part;
            }
        } else {
            taken = std::min(size, m_config.behaviour.buffer -
                                       std::min(m_config.behaviour.buffer, m_queued));
            if (taken > 0) {
                if (m_queue.empty()) {
                    m_queue.emplace_back();
                }
                m_queue.back().append(data, taken);
            }
        }
        if (m_queued == 0 && m_fifo.empty() && taken > 0) {
            m_busySince = Clock::now();
        }
        m_queued += taken;
        Refill();
        return taken;
    }

    // The hardware takes what its buffer has room for at once, whatever the line does.
    void Refill() {
        if (m_config.behaviour.hardwareBuffer > m_fifo.size() && m_queued > 0) {
            m_fifo += TakeFront(m_config.behaviour.hardwareBuffer - m_fifo.size());
        }
    }

    // Up to `count` bytes for the line: from the hardware's buffer where there is one.
    std::string TakeForLine(std::size_t count) {
        if (m_config.behaviour.hardwareBuffer == 0) {
            return TakeFront(count);
        }
        std::string bytes = m_fifo.substr(0, count);
        m_fifo.erase(0, bytes.size());
        return bytes;
    }

    void PutBackForLine(std::string_view bytes) {
        if (m_config.behaviour.hardwareBuffer == 0) {
            PutBackFront(bytes);
        } else {
            m_fifo.insert(0, bytes);
        }
    }

    // Takes up to `count` bytes from the front of the queue.
    std::string TakeFront(std::size_t count) {
        std::string bytes;
        while (bytes.size() < count && !m_queue.empty()) {
            std::string& front = m_queue.front();
            const std::size_t part = std::min(count - bytes.size(), front.size());
            bytes.append(front, 0, part);
            front.erase(0, part);
            if (front.empty()) {
                m_queue.pop_front();
            }
        }
        m_queued -= bytes.size();
        return bytes;
    }

    void PutBackFront(std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        if (m_config.behaviour.count == QueueCount::Coarse || m_queue.empty()) {
            m_queue.emplace_front(bytes);
        } else {
            m_queue.front().insert(0, bytes);
        }
        m_queued += bytes.size();
    }

    // The line: passes the queue on to the pseudo-terminal at the line's rate.
    void Line() {
        std::unique_lock lock(m_mutex);
        auto lastControl = Clock::now();
        while (!m_stopping) {
            m_wake.wait_for(lock, 1ms);
            const auto now = Clock::now();
            if (!m_config.control.empty() && now - lastControl >= 20ms) {
                lastControl = now;
                ReadControl();
            }
            Carry(now);
        }
    }

    // Carries what the line has had time for since its last round, up to `now`. The line
    // thread's rounds are not the line's pace: a thread kept off the processor would leave
    // bytes queued that a real line had long sent. So whatever looks at the line (the count,
    // the drain, the close, the tests' counts) brings it up to the present first, as the
    // hardware would be.
    void Carry(Clock::time_point now) {
        // Bytes that came into an idle queue between two rounds start on the line when they
        // came, not at the round before: an overslept round would carry them early.
        const double elapsed =
            std::chrono::duration<double>(now - std::max(m_lineLast, m_busySince)).count();
        m_lineLast = now;
        const bool stalled = m_stallAfter >= 0 && m_counts.transmitted >= m_stallAfter;
        const std::size_t waiting =
            m_config.behaviour.hardwareBuffer == 0 ? m_queued : m_fifo.size();
        if (waiting == 0 || stalled || m_gone || m_lineFd < 0) {
            m_credit = 0.0; // an idle line saves up nothing
            return;
        }
        m_credit += std::max(elapsed, 0.0) * m_config.bytesPerSecond;
        long long count =
            std::min(static_cast<long long>(m_credit), static_cast<long long>(waiting));
        if (m_stallAfter >= 0) {
            count = std::min(count, m_stallAfter - m_counts.transmitted);
        }
        if (count <= 0) {
            return;
        }
        const std::string bytes = TakeForLine(static_cast<std::size_t>(count));
        const ssize_t sent = RealWrite()(m_lineFd, bytes.data(), bytes.size());
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            m_gone = true;
            Record("gone");
            PutBackForLine(bytes);
            return;
        }
        const std::size_t went = sent < 0 ? 0 : static_cast<std::size_t>(sent);
        PutBackForLine(std::string_view(bytes).substr(went));
        Refill();
        m_counts.transmitted += static_cast<long long>(went);
        m_credit -= static_cast<double>(went);
    }

    // A program that cannot call ctcss_emu_stall_after() (one under Wine) writes the number
    // into the control file instead.
    void ReadControl() {
        struct stat info {};
        if (::stat(m_config.control.c_str(), &info) == -1) {
            return;
        }
        const std::string stamp = std::to_string(info.st_mtim.tv_sec) + "." +
                                  std::to_string(info.st_mtim.tv_nsec) + "/" +
                                  std::to_string(info.st_size);
        if (stamp == m_controlStamp) {
            return;
        }
        m_controlStamp = stamp;
        const int fd = ::open(m_config.control.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        char text[32] = {};
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        RealClose()(fd);
        long long value = 0;
        std::string_view number(text, got > 0 ? static_cast<std::size_t>(got) : 0);
        while (!number.empty() &&
               (number.back() == '\n' || number.back() == '\r' || number.back() == ' ')) {
            number.remove_suffix(1);
        }
        if (ParseNumber(number, value)) {
            m_stallAfter = value;
            Record("control stall_after=" + std::to_string(value));
        }
    }

    void Record(const std::string& event) {
        m_log += event + '\n';
        if (m_logFd >= 0) {
            // The file's lines carry the process and the milliseconds since configuring.
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
            const std::string line =
                std::to_string(::getpid()) + " " + std::to_string(ms.count()) + " " + event + '\n';
            RealWrite()(m_logFd, line.data(), line.size());
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_active{false};
    bool m_stopping = false;
    Config m_config;
    std::deque<std::string> m_queue;
    std::size_t m_queued = 0;
    std::string m_fifo; // what the hardware's buffer holds, beyond the driver's count
    ctcss_emu_counts m_counts{};
    std::set<int> m_seen;
    std::set<int> m_exempt;
    std::string m_log;
    int m_lines = 0;
    bool m_driverOpen = false;
    bool m_gone = false;
    long long m_stallAfter = -1;
    int m_lineFd = -1;
    int m_logFd = -1;
    std::string m_controlStamp;
    termios m_settings{};
    bool m_hasSettings = false;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_busySince{}; // when the last bytes came into an empty queue
    Clock::time_point m_lineLast{};  // the line's last round
    double m_credit = 0.0;           // bytes the line has had time for and not yet carried
    std::thread m_line;
};

// Set before any use, so that calls made while the program starts pass straight through.
std::atomic<bool> g_ready{false};

// Never destroyed: the program's other threads may still write while it exits.
Emulation& TheEmulation() {
    static Emulation* const emulation = new Emulation;
    return *emulation;
}

// Whether this thread is inside one of the calls taken over. A signal handler that runs
// there (Wine's for Ctrl-C writes to its server) must not wait for the lock that the call
// it interrupted holds: in a real driver no handler runs inside the call, and what a
// handler itself does never concerns the device.
thread_local bool t_inside __attribute__((tls_model("initial-exec"))) = false;

class Inside {
public:
    Inside() : m_nested(t_inside) { t_inside = true; }
    ~Inside() { t_inside = m_nested; }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

    // A call made from a handler that interrupted one taken over: straight to the system.
    bool Nested() const { return m_nested; }

private:
    bool m_nested;
};

bool Emulated(int fd) {
    return g_ready && TheEmulation().Emulated(fd);
}

__attribute__((constructor)) void ConfigureFromEnvironment() {
    const char* config = std::getenv("CTCSS_DRIVER_EMULATION");
    TheEmulation();
    g_ready = true;
    if (config != nullptr && *config != '\0') {
        // A program under Wine opens the device through Wine, which does not take it
        // exclusively; and of Wine's processes only the one that uses it needs the line.
        TheEmulation().Configure(config, false);
    }
}

} // namespace

extern "C" {

int ctcss_emu_configure(const char* config) {
    g_ready = true;
    if (config == nullptr || !TheEmulation().Configure(config, true)) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

void ctcss_emu_stop(void) {
    TheEmulation().Stop();
}

void ctcss_emu_stall_after(long long transmitted) {
    TheEmulation().StallAfter(transmitted);
}

void ctcss_emu_get_counts(struct ctcss_emu_counts* counts) {
    *counts = TheEmulation().Counts();
}

void ctcss_emu_get_line(struct ctcss_emu_line* line) {
    *line = TheEmulation().LineSettings();
}

std::size_t ctcss_emu_log(char* buffer, std::size_t size) {
    const std::string log = TheEmulation().Log();
    if (size > 0) {
        const std::size_t copied = std::min(size - 1, log.size());
        std::memcpy(buffer, log.data(), copied);
        buffer[copied] = '\0';
    }
    return log.size();
}

// The calls taken over. Each passes a descriptor that is not the emulated device through.

ssize_t write(int fd, const void* data, size_t size) {
    const Inside inside;
    if (inside.Nested() || !Emulated(fd)) {
        return RealWrite()(fd, data, size);
    }
    return TheEmulation().Write(fd, data, size);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const Inside inside;
    if (!inside.Nested() && Emulated(fd)) {
        switch (request) {
        case TIOCOUTQ:
            return TheEmulation().OutputQueued(fd, static_cast<int*>(argument));
        case TIOCMGET:
        case TIOCMSET:
        case TIOCMBIS:
        case TIOCMBIC:
            return TheEmulation().Modem(fd, request, static_cast<int*>(argument));
        case TCFLSH: {
            const int queue = static_cast<int>(reinterpret_cast<std::intptr_t>(argument));
            if (queue == TCOFLUSH || queue == TCIOFLUSH) {
                TheEmulation().FlushOutput(fd);
                return queue == TCIOFLUSH ? RealIoctl()(fd, TCFLSH, TCIFLUSH) : 0;
            }
            break;
        }
        case TCSBRK:
            // A non-zero argument is tcdrain(); zero sends a break.
            if (reinterpret_cast<std::intptr_t>(argument) != 0) {
                return TheEmulation().Drain(fd);
            }
            break;
        default:
            break;
        }
    }
    return RealIoctl()(fd, request, argument);
}

int tcflush(int fd, int queue) noexcept {
    const Inside inside;
    if (!inside.Nested() && Emulated(fd) && (queue == TCOFLUSH || queue == TCIOFLUSH)) {
        TheEmulation().FlushOutput(fd);
        return queue == TCIOFLUSH ? RealTcflush()(fd, TCIFLUSH) : 0;
    }
    return RealTcflush()(fd, queue);
}

int tcsetattr(int fd, int when, const termios* settings) noexcept {
    const Inside inside;
    if (inside.Nested() || !Emulated(fd) || settings == nullptr) {
        return RealTcsetattr()(fd, when, settings);
    }
    TheEmulation().SetLine(fd, *settings);
    return 0;
}

int tcgetattr(int fd, termios* settings) noexcept {
    const Inside inside;
    if (!inside.Nested() && Emulated(fd) && settings != nullptr &&
        TheEmulation().GetLine(fd, *settings)) {
        return 0;
    }
    return RealTcgetattr()(fd, settings);
}

int tcdrain(int fd) {
    const Inside inside;
    if (inside.Nested() || !Emulated(fd)) {
        return RealTcdrain()(fd);
    }
    return TheEmulation().Drain(fd);
}

int poll(pollfd* fds, nfds_t count, int timeout) {
    const Inside inside;
    if (inside.Nested()) {
        return RealPoll()(fds, count, timeout);
    }
    bool any = false;
    for (nfds_t i = 0; i < count && !any; ++i) {
        any = (fds[i].events & POLLOUT) != 0 && Emulated(fds[i].fd);
    }
    if (!any) {
        return RealPoll()(fds, count, timeout);
    }
    return TheEmulation().Poll(fds, count, timeout);
}

// The fortified poll() of programs built with _FORTIFY_SOURCE.
int __poll_chk(pollfd* fds, nfds_t count, int timeout, size_t) {
    return poll(fds, count, timeout);
}

ssize_t readlink(const char* path, char* buffer, size_t size) noexcept {
    static const auto real = Next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    const Inside inside;
    std::string target;
    if (inside.Nested() || !g_ready || !TheEmulation().DriverLink(path, target)) {
        return real(path, buffer, size);
    }
    const std::size_t copied = std::min(size, target.size());
    std::memcpy(buffer, target.data(), copied);
    return static_cast<ssize_t>(copied);
}

// The fortified readlink() of programs built with _FORTIFY_SOURCE.
ssize_t __readlink_chk(const char* path, char* buffer, size_t size, size_t) noexcept {
    return readlink(path, buffer, size);
}

int close(int fd) {
    const Inside inside;
    if (inside.Nested()) {
        return RealClose()(fd);
    }
    if (Emulated(fd)) {
        TheEmulation().Close(fd);
    } else if (g_ready && TheEmulation().Active()) {
        TheEmulation().Forget(fd);
    }
    return RealClose()(fd);
}

} // extern "C"
