// SPDX-License-Identifier: GPL-3.0-or-later
// Lock files read without trusting them (see lock_files.h).
#include "qt/serial/lock_files.h"

#include "core/system_reason.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lock files of every format are a line or four; QLockFile's, the longest, hold a process
// id, a program name, a host name and an id of the machine.
constexpr std::size_t LockFileCap = 1024;

constexpr int PidLimit = 1 << 22;

bool LineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::vector<fs::path> LockFolders() {
    std::vector<fs::path> folders = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                     "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                     "/var/lock/lockdev", "/run/lock"};
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (!error && std::find(folders.begin(), folders.end(), temporary) == folders.end()) {
        folders.push_back(temporary);
    }
    return folders;
}

std::string LockFileName(const std::string& devicePath) {
    std::string name = devicePath;
    if (name.rfind("/dev/", 0) == 0) {
        name = name.substr(5);
    }
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

int LockFilePid(std::string_view bytes) {
    const std::size_t at = bytes.find_first_not_of(" \t");
    if (at != std::string_view::npos && bytes[at] >= '0' && bytes[at] <= '9') {
        long pid = 0;
        const char* end = bytes.data() + bytes.size();
        const auto [next, error] = std::from_chars(bytes.data() + at, end, pid);
        if (error == std::errc() && (next == end || LineSpace(*next)) && pid > 0 &&
            pid <= INT_MAX) {
            return static_cast<int>(pid);
        }
    }
    if (bytes.size() == sizeof(int)) {
        // Only what can be a process id (Linux's pid_max is at most 2^22): four bytes of text
        // such as "zzz\n" are none.
        int pid = 0;
        std::memcpy(&pid, bytes.data(), sizeof(pid));
        return pid > 0 && pid <= PidLimit ? pid : 0;
    }
    return 0;
}

namespace {

// ReadLockFile, with the file's identity (device and inode) as it was read.
LockFileReading Read(const fs::path& file, struct stat& seen) {
    using What = LockFileTrouble::What;
    LockFileReading reading;
    const auto notALock = [&](What what, std::string reason = {}) {
        reading.state = LockFileReading::State::NotALock;
        reading.trouble = {file.string(), what, 0, std::move(reason)};
        return reading;
    };
    // Looked at before it is opened: a named pipe or a device is never opened at all.
    if (::lstat(file.c_str(), &seen) == -1) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return reading;
        }
        return notALock(What::Unreadable, SystemReasonText(errno));
    }
    if (S_ISLNK(seen.st_mode)) {
        return notALock(What::Link);
    }
    if (!S_ISREG(seen.st_mode)) {
        return notALock(What::NotAFile);
    }
    // Whatever took its place since is refused by the open (a link) or by its kind.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) {
        if (errno == ENOENT) {
            return reading;
        }
        return notALock(errno == ELOOP ? What::Link : What::Unreadable, SystemReasonText(errno));
    }
    struct stat opened {};
    std::string bytes(LockFileCap + 1, '\0');
    std::size_t got = 0;
    bool readFailed = false;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n == 0 || errno != EINTR) {
                readFailed = n < 0;
                break;
            }
        }
    } else {
        opened.st_mode = 0;
    }
    const int readError = errno;
    ::close(fd);
    if (!S_ISREG(opened.st_mode)) {
        return notALock(What::NotAFile);
    }
    if (readFailed) {
        return notALock(What::Unreadable, SystemReasonText(readError));
    }
    bytes.resize(got);
    if (bytes.size() > LockFileCap) {
        return notALock(What::TooLarge);
    }
    if (bytes.empty()) {
        return notALock(What::Empty);
    }
    reading.pid = LockFilePid(bytes);
    if (reading.pid == 0) {
        return notALock(What::NoProcessId);
    }
    reading.state = LockFileReading::State::Process;
    seen = opened;
    return reading;
}

} // namespace

LockFileReading ReadLockFile(const fs::path& file) {
    struct stat seen {};
    return Read(file, seen);
}

bool ProcessRuns(int pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

LockCheck CheckLockFiles(const std::string& devicePath, const std::vector<fs::path>& folders) {
    LockCheck check;
    const std::string name = LockFileName(devicePath);
    const int self = static_cast<int>(::getpid());
    for (const fs::path& folder : folders) {
        const fs::path file = folder / name;
        // A stale lock replaced while it was looked at is looked at again, a few times.
        for (int attempt = 0; attempt < 3; ++attempt) {
            struct stat seen {};
            const LockFileReading reading = Read(file, seen);
            if (reading.state == LockFileReading::State::Absent) {
                break;
            }
            check.file = file;
            if (reading.state == LockFileReading::State::NotALock) {
                check.state = LockCheck::State::InTheWay;
                check.trouble = reading.trouble;
                return check;
            }
            if (reading.pid == self) {
                // This program's own lock: the open itself tells whether it holds the port.
                break;
            }
            if (ProcessRuns(reading.pid)) {
                check.state = LockCheck::State::Held;
                check.pid = reading.pid;
                return check;
            }
            // Stale: removed, but only while it is still the file that was read (another
            // program may have removed it and taken the port in the meantime).
            struct stat now {};
            if (::lstat(file.c_str(), &now) == -1) {
                break;
            }
            if (now.st_dev != seen.st_dev || now.st_ino != seen.st_ino ||
                now.st_mtim.tv_sec != seen.st_mtim.tv_sec ||
                now.st_mtim.tv_nsec != seen.st_mtim.tv_nsec) {
                continue;
            }
            if (::unlink(file.c_str()) == -1 && errno != ENOENT) {
                check.state = LockCheck::State::InTheWay;
                check.trouble = {file.string(), LockFileTrouble::What::Unremovable, reading.pid,
                                 SystemReasonText(errno)};
                return check;
            }
            break;
        }
    }
    check.file.clear();
    return check;
}
