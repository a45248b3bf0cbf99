// SPDX-License-Identifier: GPL-3.0-or-later
// Asks a serial driver what it reports while bytes go out, for the table of what each real
// driver did. Run inside the test machine, with the line's far end told by the caller.
//
//   ctcss-vm-probe write DEVICE N    N bytes, one per write, onto a line read at its pace:
//                                    the queue count while writing and after, when it first
//                                    read 0, and how long tcdrain took
//   ctcss-vm-probe flush DEVICE N    N bytes onto a stalled line: the count before and after
//                                    tcflush(TCOFLUSH), closing_wait, and how long a close
//                                    with bytes queued blocked (closing_wait set to 3 s
//                                    for it; the driver's own is printed)
//   ctcss-vm-probe gone DEVICE N     N bytes, then tcdrain while the caller removes the
//                                    device (it is told by "draining" on standard output):
//                                    what tcdrain, a write and the count then gave
//
// Prints one line of name=value pairs.

#include <linux/serial.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

int OutQueue(int fd) {
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) < 0) {
        return -errno - 1000;
    }
    return n;
}

int Open(const char* device) {
    const int fd = open(device, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::printf("error=open:%s\n", std::strerror(errno));
        std::exit(1);
    }
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B19200);
    t.c_cflag &= ~CRTSCTS;
    t.c_cflag |= CLOCAL;
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Writes n bytes one per write; returns the largest count seen.
int WriteBytes(int fd, int n) {
    int most = 0;
    for (int i = 0; i < n; ++i) {
        const char c = static_cast<char>('A' + i % 26);
        if (write(fd, &c, 1) != 1) {
            std::printf("write_error_at=%d:%s ", i, std::strerror(errno));
            return most;
        }
        const int q = OutQueue(fd);
        if (q > most) {
            most = q;
        }
    }
    return most;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s write|flush|gone DEVICE N\n", argv[0]);
        return 2;
    }
    const std::string what = argv[1];
    const int n = std::atoi(argv[3]);
    const int fd = Open(argv[2]);
    const auto start = Clock::now();
    if (what == "write") {
        const int most = WriteBytes(fd, n);
        std::printf("write_ms=%.1f outq_max=%d outq_after_writes=%d ", Ms(start), most,
                    OutQueue(fd));
        double zero = -1;
        int nonzero_samples = 0;
        while (Ms(start) < 3000.0 + n * 10000.0 / 19200.0) {
            const int q = OutQueue(fd);
            if (q <= 0) {
                zero = Ms(start);
                break;
            }
            ++nonzero_samples;
            usleep(1000);
        }
        const auto drain = Clock::now();
        const int rc = tcdrain(fd);
        const double done = Ms(start);
        const double took = Ms(drain);
        const auto closing = Clock::now();
        close(fd);
        // The caller times this process's exit: what came after tcdrain is said with it.
        std::printf("outq_zero_ms=%.1f tcdrain_rc=%d tcdrain_done_ms=%.1f tcdrain_took_ms=%.1f "
                    "line_ms=%.1f close_ms=%.1f\n",
                    zero, rc, done, took, n * 10000.0 / 19200.0, Ms(closing));
        std::fflush(stdout);
        return 0;
    }
    if (what == "flush") {
        WriteBytes(fd, n);
        usleep(500000);
        const int before = OutQueue(fd);
        tcflush(fd, TCOFLUSH);
        const int after = OutQueue(fd);
        usleep(200000);
        serial_struct ss{};
        int closing_wait = -1;
        bool set = false;
        if (ioctl(fd, TIOCGSERIAL, &ss) == 0) {
            closing_wait = ss.closing_wait;
            ss.closing_wait = 300;
            set = ioctl(fd, TIOCSSERIAL, &ss) == 0;
        }
        std::printf("outq_before_flush=%d outq_after_flush=%d outq_200ms_later=%d "
                    "closing_wait_cs=%d closing_wait_set=%d ",
                    before, after, OutQueue(fd), closing_wait, set ? 1 : 0);
        const auto closing = Clock::now();
        const int rc = close(fd);
        std::printf("close_rc=%d close_ms=%.1f\n", rc, Ms(closing));
        std::fflush(stdout);
        return 0;
    }
    if (what == "gone") {
        WriteBytes(fd, n);
        std::printf("draining\n");
        std::fflush(stdout);
        const auto drain = Clock::now();
        const int rc = tcdrain(fd);
        const int err = errno;
        std::printf("tcdrain_rc=%d tcdrain_errno=%s tcdrain_ms=%.1f ", rc,
                    rc < 0 ? std::strerror(err) : "-", Ms(drain));
        const char c = 'x';
        const ssize_t w = write(fd, &c, 1);
        std::printf("write_after=%s outq_after=%d\n", w < 0 ? std::strerror(errno) : "1",
                    OutQueue(fd));
        std::fflush(stdout);
        close(fd);
        return 0;
    }
    return 2;
}
