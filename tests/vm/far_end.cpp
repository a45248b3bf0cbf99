// SPDX-License-Identifier: GPL-3.0-or-later
// The coder's end of a serial line inside the test machine, reading at the line's pace
// (19200 baud: 1920 bytes a second), told by its standard input when to stall.
//
//   ctcss-vm-far-end tty DEVICE          the far end of a tty (the USB gadget's /dev/ttyGS0)
//   ctcss-vm-far-end chip ch340|ft232r FFS
//                                        a USB serial chip presented through FunctionFS
//                                        mounted at FFS: the chip's vendor interface and
//                                        endpoints, its requests answered on ep0, and a
//                                        small transmit FIFO that takes a bulk packet only
//                                        when it fits and drains at the line's rate
//
// Words on standard input, one a line; each is answered on standard output with a line
// starting "@ ":
//   arm AFTER SECONDS   forget what arrived; stall for SECONDS once AFTER bytes arrived
//                       (AFTER -1: no stall)
//   hold, release       stop reading until released
//   peek                count=N
//   report              count=N ago_ms=MS wrong=W purged=P settings=S hex=BYTES
//                       (MS: since the last byte arrived, -1 before one; W: bytes that left
//                       the chip under other line settings than the first byte of this
//                       record; P: bytes the chip's FIFO threw away on the driver's word)
//   quit

#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <endian.h>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double LineRate = 1920.0; // bytes a second

// What the coder's end has received, and when it stalls.
struct Record {
    std::mutex mutex;
    std::string data;
    Clock::time_point last{};
    bool any = false;
    long stallAfter = -1;
    double stallSeconds = 0;
    bool stalled = false;
    Clock::time_point stallUntil{};
    bool held = false;
    // The chip's line settings in force, as an opaque number (the driver's divisor
    // registers), for the bytes that leave it.
    std::string settings;
    std::string firstSettings;
    long wrong = 0;
    long purged = 0;

    // How many bytes the line may take now, at most `credit`; 0 while stalled or held.
    long Allowed(long credit, Clock::time_point now) {
        if (held) {
            return 0;
        }
        if (stalled) {
            if (now < stallUntil) {
                return 0;
            }
            stalled = false;
            stallAfter = -1;
        }
        if (stallAfter >= 0) {
            const long left = stallAfter - static_cast<long>(data.size());
            if (left <= 0) {
                stalled = true;
                stallUntil = now + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(stallSeconds));
                return 0;
            }
            return std::min(credit, left);
        }
        return credit;
    }

    void Add(const char* bytes, std::size_t n, Clock::time_point now) {
        if (n == 0) {
            return;
        }
        if (data.empty()) {
            firstSettings = settings;
        }
        if (settings != firstSettings) {
            wrong += static_cast<long>(n);
        }
        data.append(bytes, n);
        last = now;
        any = true;
    }
};

Record record;
std::atomic<bool> quitting{false};

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reads the words on standard input until "quit" or its end.
void CommandLoop() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string answer = "ok";
        char word[32] = {};
        long after = -1;
        double seconds = 0;
        {
            std::lock_guard lock(record.mutex);
            if (std::sscanf(line.c_str(), "%31s %ld %lf", word, &after, &seconds) < 1) {
                continue;
            }
            const std::string w = word;
            if (w == "arm") {
                record.data.clear();
                record.any = false;
                record.stallAfter = after;
                record.stallSeconds = seconds;
                record.stalled = false;
                record.held = false;
                record.wrong = 0;
                record.purged = 0;
            } else if (w == "hold") {
                record.held = true;
            } else if (w == "release") {
                record.held = false;
                record.stalled = false;
                record.stallAfter = -1;
            } else if (w == "peek") {
                char head[64];
                std::snprintf(head, sizeof head, "count=%zu", record.data.size());
                answer = head;
            } else if (w == "report") {
                const double ago =
                    record.any
                        ? std::chrono::duration<double, std::milli>(Clock::now() - record.last)
                              .count()
                        : -1.0;
                char head[160];
                std::snprintf(head, sizeof head, "count=%zu ago_ms=%.3f wrong=%ld purged=%ld ",
                              record.data.size(), ago, record.wrong, record.purged);
                answer = std::string(head) +
                         "settings=" + (record.settings.empty() ? "-" : record.settings) +
                         " hex=" + Hex(record.data);
            } else if (w == "quit") {
                quitting = true;
            } else {
                answer = "error unknown word " + w;
            }
        }
        std::cout << "@ " << answer << std::endl;
        if (quitting) {
            break;
        }
    }
    quitting = true;
}

// --- the far end of a tty -------------------------------------------------------------

int OpenRaw(const char* device) {
    const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

int RunTty(const char* device) {
    int fd = OpenRaw(device);
    if (fd < 0) {
        std::fprintf(stderr, "far end: cannot open %s: %s\n", device, std::strerror(errno));
        return 1;
    }
    std::thread commands(CommandLoop);
    double credit = 0;
    auto tick = Clock::now();
    char buf[64];
    while (!quitting) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        credit =
            std::min(credit + std::chrono::duration<double>(now - tick).count() * LineRate, 64.0);
        tick = now;
        long want;
        {
            std::lock_guard lock(record.mutex);
            want = record.Allowed(static_cast<long>(credit), now);
            if (want == 0 && (record.held || record.stalled)) {
                credit = 0;
            }
        }
        if (want <= 0) {
            continue;
        }
        const ssize_t n = read(fd, buf, static_cast<std::size_t>(want));
        if (n > 0) {
            std::lock_guard lock(record.mutex);
            record.Add(buf, static_cast<std::size_t>(n), now);
            credit -= static_cast<double>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // Hung up: the gadget was disconnected. Open it again once it is back.
            close(fd);
            while (!quitting && (fd = OpenRaw(device)) < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } else {
            credit = std::min(credit, 1.0);
        }
    }
    commands.join();
    close(fd);
    return 0;
}

// --- a USB serial chip through FunctionFS ---------------------------------------------

struct Chip {
    std::string kind;  // "ch340" or "ft232r"
    unsigned fifoSize; // the chip's own transmit buffer
    unsigned packet;   // bulk max packet size
    std::mutex mutex;  // guards fifo
    std::condition_variable room;
    std::deque<char> fifo;
};

template <typename T> void Put(std::vector<std::uint8_t>& out, const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// The descriptors and strings FunctionFS wants on ep0 before the endpoints appear.
std::vector<std::uint8_t> Descriptors(const Chip& chip) {
    std::vector<std::uint8_t> body;
    usb_interface_descriptor intf{};
    intf.bLength = USB_DT_INTERFACE_SIZE;
    intf.bDescriptorType = USB_DT_INTERFACE;
    intf.bInterfaceClass = USB_CLASS_VENDOR_SPEC;
    const bool ch340 = chip.kind == "ch340";
    intf.bNumEndpoints = ch340 ? 3 : 2;
    intf.bInterfaceSubClass = ch340 ? 1 : 0xff;
    intf.bInterfaceProtocol = ch340 ? 2 : 0xff;
    Put(body, intf);
    auto endpoint = [&body](std::uint8_t address, std::uint8_t attributes, std::uint16_t size,
                            std::uint8_t interval) {
        usb_endpoint_descriptor_no_audio ep{};
        ep.bLength = USB_DT_ENDPOINT_SIZE;
        ep.bDescriptorType = USB_DT_ENDPOINT;
        ep.bEndpointAddress = address;
        ep.bmAttributes = attributes;
        ep.wMaxPacketSize = htole16(size);
        ep.bInterval = interval;
        Put(body, ep);
    };
    // ep1: bulk OUT (the bytes to send), ep2: bulk IN, ep3 (CH340): interrupt IN.
    endpoint(USB_DIR_OUT | 2, USB_ENDPOINT_XFER_BULK, static_cast<std::uint16_t>(chip.packet), 0);
    endpoint(USB_DIR_IN | 2, USB_ENDPOINT_XFER_BULK, static_cast<std::uint16_t>(chip.packet), 0);
    if (ch340) {
        endpoint(USB_DIR_IN | 1, USB_ENDPOINT_XFER_INT, 8, 1);
    }
    std::vector<std::uint8_t> out;
    Put(out, htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2));
    Put(out, htole32(static_cast<std::uint32_t>(16 + body.size())));
    Put(out, htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_ALL_CTRL_RECIP));
    Put(out, htole32(static_cast<std::uint32_t>(intf.bNumEndpoints + 1)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> Strings() {
    std::vector<std::uint8_t> out;
    Put(out, htole32(FUNCTIONFS_STRINGS_MAGIC));
    Put(out, htole32(16));
    Put(out, htole32(0));
    Put(out, htole32(0));
    return out;
}

std::string HexWord(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04x", v & 0xffff);
    return s;
}

// Answers one vendor request on ep0, as the chip would.
void Setup(Chip& chip, int ep0, const usb_ctrlrequest& setup) {
    const unsigned request = setup.bRequest;
    const unsigned value = le16toh(setup.wValue);
    const unsigned index = le16toh(setup.wIndex);
    const unsigned length = le16toh(setup.wLength);
    if (setup.bRequestType & USB_DIR_IN) {
        std::vector<std::uint8_t> answer(length, 0);
        if (chip.kind == "ch340") {
            if (request == 0x5f && length >= 2) { // version
                answer[0] = 0x31;
            } else if (request == 0x95 && length >= 2) { // register read
                answer[0] = 0xff; // modem status inputs, inverted: none asserted
                answer[1] = 0xee;
            }
        } else {
            if (request == 0x05 && length >= 1) { // modem and line status
                std::lock_guard lock(chip.mutex);
                answer[0] = 0x01 | 0x10 | 0x20; // CTS, DSR
                if (length >= 2) {
                    answer[1] = chip.fifo.empty() ? 0x60 : 0x00; // THRE | TEMT when empty
                }
            } else if (request == 0x0a && length >= 1) { // latency timer
                answer[0] = 16;
            }
        }
        if (write(ep0, answer.data(), answer.size()) < 0) {
            std::fprintf(stderr, "far end: ep0 answer to %02x: %s\n", request,
                         std::strerror(errno));
        }
        return;
    }
    std::vector<std::uint8_t> data(length);
    if (read(ep0, data.data(), length) < 0) {
        std::fprintf(stderr, "far end: ep0 ack of %02x: %s\n", request, std::strerror(errno));
    }
    if (chip.kind == "ch340" && request == 0x9a && value == 0x1312) {
        std::lock_guard lock(record.mutex);
        record.settings = "ch341:" + HexWord(index);
    } else if (chip.kind == "ft232r" && request == 0x03) {
        std::lock_guard lock(record.mutex);
        record.settings = "ftdi:" + HexWord(value) + HexWord(index);
    } else if (chip.kind == "ft232r" && request == 0x00 && (value == 2 || value == 0)) {
        // Reset or purge of the transmit side: the FIFO is thrown away.
        std::size_t n;
        {
            std::lock_guard lock(chip.mutex);
            n = chip.fifo.size();
            chip.fifo.clear();
        }
        chip.room.notify_all();
        std::lock_guard lock(record.mutex);
        record.purged += static_cast<long>(n);
    }
}

void Ep0Loop(Chip& chip, int ep0) {
    usb_functionfs_event events[4];
    while (!quitting) {
        const ssize_t n = read(ep0, events, sizeof events);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof events[0]); ++i) {
            if (events[i].type == FUNCTIONFS_SETUP) {
                Setup(chip, ep0, events[i].u.setup);
            } else if (events[i].type == FUNCTIONFS_DISABLE ||
                       events[i].type == FUNCTIONFS_UNBIND) {
                // The cable is out: what the chip held is gone with its power.
                std::lock_guard lock(chip.mutex);
                chip.fifo.clear();
            }
        }
    }
}

// Takes a bulk packet only when the FIFO has room for a whole one.
void OutLoop(Chip& chip, int ep) {
    std::vector<char> buf(chip.packet);
    while (!quitting) {
        {
            std::unique_lock lock(chip.mutex);
            chip.room.wait_for(lock, std::chrono::milliseconds(50),
                               [&] { return chip.fifo.size() + chip.packet <= chip.fifoSize; });
            if (chip.fifo.size() + chip.packet > chip.fifoSize) {
                continue;
            }
        }
        const ssize_t n = read(ep, buf.data(), buf.size());
        if (n < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::lock_guard lock(chip.mutex);
        chip.fifo.insert(chip.fifo.end(), buf.begin(), buf.begin() + n);
    }
}

int RunChip(const std::string& kind, const std::string& ffs) {
    Chip chip;
    chip.kind = kind;
    if (kind == "ch340") {
        chip.fifoSize = 64;
        chip.packet = 32;
    } else if (kind == "ft232r") {
        chip.fifoSize = 128;
        chip.packet = 64;
    } else {
        std::fprintf(stderr, "far end: unknown chip %s\n", kind.c_str());
        return 2;
    }
    const int ep0 = open((ffs + "/ep0").c_str(), O_RDWR);
    if (ep0 < 0) {
        std::fprintf(stderr, "far end: cannot open %s/ep0: %s\n", ffs.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const auto desc = Descriptors(chip);
    const auto strings = Strings();
    if (write(ep0, desc.data(), desc.size()) < 0 ||
        write(ep0, strings.data(), strings.size()) < 0) {
        std::fprintf(stderr, "far end: FunctionFS refused the descriptors: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const int out = open((ffs + "/ep1").c_str(), O_RDWR);
    if (out < 0) {
        std::fprintf(stderr, "far end: cannot open %s/ep1: %s\n", ffs.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::printf("@ ready\n");
    std::fflush(stdout);
    std::thread(Ep0Loop, std::ref(chip), ep0).detach();
    std::thread(OutLoop, std::ref(chip), out).detach();
    std::thread commands(CommandLoop);
    double credit = 0;
    auto tick = Clock::now();
    while (!quitting) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = Clock::now();
        credit =
            std::min(credit + std::chrono::duration<double>(now - tick).count() * LineRate, 64.0);
        tick = now;
        std::string moved;
        {
            std::lock_guard rlock(record.mutex);
            long want = record.Allowed(static_cast<long>(credit), now);
            if (want == 0 && (record.held || record.stalled)) {
                credit = 0;
            }
            std::lock_guard lock(chip.mutex);
            while (want-- > 0 && !chip.fifo.empty()) {
                moved += chip.fifo.front();
                chip.fifo.pop_front();
            }
            if (chip.fifo.empty()) {
                credit = std::min(credit, 1.0);
            }
            record.Add(moved.data(), moved.size(), now);
        }
        credit -= static_cast<double>(moved.size());
        if (!moved.empty()) {
            chip.room.notify_all();
        }
    }
    commands.join();
    _exit(0); // the endpoint threads sit in reads that only the gadget's end ends
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(true);
    if (argc == 3 && std::string(argv[1]) == "tty") {
        return RunTty(argv[2]);
    }
    if (argc == 4 && std::string(argv[1]) == "chip") {
        return RunChip(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: %s tty DEVICE | chip ch340|ft232r FFS\n", argv[0]);
    return 2;
}
