// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX side of the Qt serial port: why an open failed, the bounded write, the driver's
// queue, its flush and its bounded drain, all on the descriptor QSerialPort opened.
#include "qt/serial/serial_platform.h"

#include "core/drain.h"
#include "core/line_settings.h"
#include "core/printable.h"
#include "core/texts_en.h"
#include "qt/serial/device_list.h"
#include "qt/serial/helper_call.h"
#include "qt/serial/lock_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace serial_platform {

namespace {

// QSerialPort takes a bare name ("ttyS0") as a device under /dev, and a name that starts
// with "/", "./" or "../" as a path as it stands.
std::string DevicePath(const std::string& name) {
    const std::string_view view(name);
    const bool path = view.starts_with('/') || view.starts_with("./") || view.starts_with("../");
    return path ? name : "/dev/" + name;
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

std::string FileKind(mode_t mode) {
    if (S_ISREG(mode)) {
        return "a regular file";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    return "not a character device";
}

// What lies under the lock's name QSerialPort takes ("LCK..ttyS0"), where one is found in
// the usual lock folders.
std::string LockHolder(const std::string& path) {
    for (const fs::path& folder : LockFolders()) {
        const fs::path file = folder / LockFileName(path);
        const LockFileReading lock = ReadLockFile(file);
        switch (lock.state) {
        case LockFileReading::State::Absent:
            continue;
        case LockFileReading::State::Process:
            return "; the lock " + PrintableName(file.string()) + " names process " +
                   std::to_string(lock.pid);
        case LockFileReading::State::NotALock:
            return "; " + LockTroubleEnglishText(lock.trouble);
        }
    }
    return {};
}

// The port is held by another program: which one, where it can be found. QSerialPort's own
// sentence for a lock it could not take is no reason of the system's and is not shown; the
// system's text for the refused open (EBUSY) is.
OpenFailure InUse(const std::string& path, const std::string& qt) {
    const auto holder = ChooseHolder(LinuxDeviceSource().Holders(path));
    const bool systemText =
        qt == std::strerror(EBUSY) || qt == std::strerror(EACCES) || qt == std::strerror(EPERM);
    std::string reason = "another program holds the port";
    if (holder) {
        reason += ": " + HolderEnglishText(*holder);
    } else if (systemText) {
        reason += " (" + qt + ")";
    }
    reason += LockHolder(path);
    return {EComPort::Kind::InUse, reason, systemText ? qt : std::string(), {}, holder};
}

} // namespace

OpenFailure ExplainOpenFailure(const std::string& name, QSerialPort::SerialPortError error,
                               const QString& qtReason) {
    using Kind = EComPort::Kind;
    const std::string path = DevicePath(name);
    const std::string qt = qtReason.toStdString();
    // The message names the port already; a bare name is worth showing as the device path.
    const std::string device = path == name ? std::string("the device") : path;

    struct stat info {};
    if (::stat(path.c_str(), &info) == -1) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) {
            return {Kind::NotFound, device + " does not exist (" + std::strerror(code) + ")",
                    std::strerror(code)};
        }
        return {Kind::Other, "cannot look at " + device + " (" + std::strerror(code) + ")",
                std::strerror(code)};
    }
    if (!S_ISCHR(info.st_mode)) {
        return {Kind::NotASerialPort,
                path + " is not a serial device (it is " + FileKind(info.st_mode) + ")"};
    }

    switch (error) {
    case QSerialPort::UnsupportedOperationError:
        // The terminal requests were refused: a device such as /dev/null.
        return {Kind::NotASerialPort, device + " is not a serial device (" + qt + ")", qt};
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::ResourceError:
        // The device file is there, but no hardware answers behind it.
        return {Kind::NotFound, "no device answers behind " + device + " (" + qt + ")", qt};
    case QSerialPort::PermissionError:
        if (::access(path.c_str(), W_OK) == -1 && errno == EACCES) {
            const std::string group = GroupName(info.st_gid);
            return {Kind::PermissionDenied,
                    "permission denied; " + path + " belongs to the group \"" + group +
                        "\": join it with \"sudo usermod -aG " + group +
                        " $USER\", then log in again",
                    std::strerror(EACCES), group};
        }
        // The user may open it, so the lock or the exclusive open was refused: the port
        // is taken.
        return InUse(path, qt);
    default:
        return {Kind::Other, qt, qt};
    }
}

void CheckLocks(const std::string& name, const std::vector<fs::path>& folders) {
    using Kind = EComPort::Kind;
    using Action = EComPort::Action;
    const std::string path = DevicePath(name);
    // Another program may have locked the device under its own node's name ("LCK..ttyUSB0"
    // for /dev/serial/by-id/... or a link of the user's).
    std::vector<std::string> nodes{path};
    std::error_code error;
    const fs::path node = fs::weakly_canonical(path, error);
    if (!error && node.string() != path) {
        nodes.push_back(node.string());
    }
    for (const std::string& reached : nodes) {
        const LockCheck check = CheckLockFiles(reached, folders);
        switch (check.state) {
        case LockCheck::State::Free:
            continue;
        case LockCheck::State::Held: {
            const PortHolder holder{check.pid, LinuxDeviceSource().ProgramOf(check.pid),
                                    PortHolder::Evidence::LockFile};
            throw EComPort(Kind::InUse, name, Action::Open,
                           "another program holds the port: " + HolderEnglishText(holder) + " (" +
                               PrintableName(check.file.string()) + ")")
                .WithHolder(holder);
        }
        case LockCheck::State::InTheWay:
            throw EComPort(Kind::InUse, name, Action::Open, LockTroubleEnglishText(check.trouble))
                .WithLockTrouble(check.trouble)
                .WithSystemReason(check.trouble.reason);
        }
    }
}

namespace {

// The signal that cuts a blocking tcdrain() short on its helper thread: a real-time signal
// nobody else handles, with a handler that does nothing, installed without SA_RESTART so that
// the interrupted call returns EINTR. -1 when every one is taken.
int InterruptSignal() {
    static const int chosen = [] {
        for (int candidate = SIGRTMIN + 1; candidate <= SIGRTMAX; ++candidate) {
            struct sigaction current {};
            if (::sigaction(candidate, nullptr, &current) == -1 ||
                (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction wake {};
            wake.sa_handler = +[](int) {};
            ::sigemptyset(&wake.sa_mask);
            if (::sigaction(candidate, &wake, nullptr) == 0) {
                return candidate;
            }
        }
        return -1;
    }();
    return chosen;
}

} // namespace

int WaitUntilSent(QSerialPort& port, std::chrono::milliseconds bound) {
    const int fd = port.handle();
    const int signal = InterruptSignal();
    if (signal < 0) {
        // Nothing could cut tcdrain() short, so only the driver's count is asked.
        int code = 0;
        const bool empty = PollUntil(SystemClock(), bound, [&] {
            int queued = 0;
            code = OutputQueued(port, queued);
            return code != 0 || queued <= 0;
        });
        return code != 0 ? code : empty ? 0 : ETIMEDOUT;
    }
    // The driver's own wait (the kernel's wait_until_sent) has no time-out of its own.
    HelperCall drain([fd](const std::atomic<bool>& abandoned) {
        while (!abandoned) {
            if (::tcdrain(fd) == 0) {
                return 0;
            }
            if (errno != EINTR) {
                return errno;
            }
        }
        return EINTR;
    });
    if (const auto result = drain.WaitFor(bound)) {
        return *result;
    }
    drain.Abandon([signal](pthread_t helper) { ::pthread_kill(helper, signal); },
                  std::chrono::milliseconds(500));
    return ETIMEDOUT;
}

int WriteBounded(QSerialPort& port, std::string_view bytes, std::chrono::milliseconds timeout,
                 std::size_t& written) {
    using Clock = std::chrono::steady_clock;
    written = 0;
    const int fd = port.handle();
    const auto deadline = Clock::now() + timeout;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        const int code = n == 0 ? EAGAIN : errno;
        if (code != EAGAIN && code != EWOULDBLOCK && code != EINTR) {
            // The device's own answer: gone (a hung-up terminal, an unplugged adapter), or
            // another refusal.
            return code;
        }
        // The driver is full (or the line is held off): wait for room, within the time-out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return ETIMEDOUT;
        }
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()) + 1);
        if (ready == -1 && errno != EINTR) {
            return errno;
        }
        if (ready == 1 && (waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
            (waiting.revents & POLLOUT) == 0) {
            // A hung-up terminal answers every further write with EIO: give the system's
            // words for that, in its language, rather than a sentence of our own.
            return EIO;
        }
    }
    return 0;
}

int OutputQueued(QSerialPort& port, int& queued) {
    queued = 0;
    return ::ioctl(port.handle(), TIOCOUTQ, &queued) == -1 ? errno : 0;
}

int PurgeOutput(QSerialPort& port) {
    return ::tcflush(port.handle(), TCOFLUSH) == 0 ? 0 : errno;
}

int LockDevice(QSerialPort& port) {
    return ::flock(port.handle(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

std::string DriverName(QSerialPort& port) {
    struct stat info {};
    if (::fstat(port.handle(), &info) == -1 || !S_ISCHR(info.st_mode)) {
        return {};
    }
    const std::string link = "/sys/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                             std::to_string(minor(info.st_rdev)) + "/device/driver";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return {};
    }
    const std::string_view path(target, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int TakeDescriptor(QSerialPort& port) {
    const int fd = port.handle();
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own == -1) {
        return -1;
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null == -1 || ::dup3(null, fd, O_CLOEXEC) == -1) {
        const int code = errno;
        if (null != -1) {
            ::close(null);
        }
        ::close(own);
        errno = code;
        return -1;
    }
    ::close(null);
    return own;
}

std::string CloseHeldDescriptor(int fd, std::chrono::milliseconds bound) {
    // Nobody else may open it meanwhile: the exclusive open QSerialPort asked for ends with
    // the last close.
    ::ioctl(fd, TIOCNXCL);
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.closing_wait != ASYNC_CLOSING_WAIT_NONE) {
        serial.closing_wait = ASYNC_CLOSING_WAIT_NONE;
        if (::ioctl(fd, TIOCSSERIAL, &serial) == 0) {
            ::close(fd);
            return "the driver's closing wait was turned off, so its close threw away what it "
                   "still held";
        }
    }
    const int signal = InterruptSignal();
    HelperCall close([fd](const std::atomic<bool>&) { return ::close(fd) == 0 ? 0 : errno; });
    if (close.WaitFor(bound)) {
        return {};
    }
    const bool ended =
        signal >= 0 && close.Abandon([signal](pthread_t helper) { ::pthread_kill(helper, signal); },
                                     std::chrono::milliseconds(500));
    const std::string waited = std::to_string(bound.count()) + " ms";
    return ended ? "the driver's close was cut short after " + waited +
                       " and threw away what it still held"
                 : "the driver's close still waited after " + waited +
                       " (its closing wait) and throws away what it holds when that ends";
}

std::string DeviceNumber(QSerialPort& port) {
    struct stat info {};
    if (::fstat(port.handle(), &info) == -1 || !S_ISCHR(info.st_mode)) {
        return {};
    }
    return "char " + std::to_string(major(info.st_rdev)) + ":" +
           std::to_string(minor(info.st_rdev));
}

} // namespace serial_platform
