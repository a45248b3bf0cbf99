// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The UUCP-style lock files of serial ports ("LCK..ttyUSB0" in /var/lock, /run/lock, /tmp and
// the other usual folders), which serial programs take before they open a port. The folders
// are writable by everyone, so whatever lies under a lock's name is read without trusting
// it: no link is followed, nothing but a regular file is opened, nothing waits, and no more
// is read than a lock file holds.

#include "core/port_diagnosis.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The folders where serial programs keep their locks: those QSerialPort chooses its own from
// (/var/lock first, the system's temporary folder last) and the other usual ones.
std::vector<std::filesystem::path> LockFolders();

// The lock's file name for the node `devicePath`: "LCK.." and its path below /dev, with "_"
// for "/" ("LCK..ttyUSB0", "LCK..serial_by-id_usb-...").
std::string LockFileName(const std::string& devicePath);

// The process id that `bytes`, a lock file's contents, names in one of the ways the
// convention writes it: in ASCII, ten columns wide ("      4711\n") or not, maybe followed
// on its line or the next ones by more (a program's name, as in "4711 minicom\n" or
// QLockFile's "4711\nminicom\nhost\n"); or as the 4 bytes of an int. 0 when it names none.
int LockFilePid(std::string_view bytes);

// What lies under a lock's name.
struct LockFileReading {
    enum class State {
        Absent,   // no such file
        Process,  // a lock of the process `pid`
        NotALock, // something that names no process: `trouble` says what
    };
    State state = State::Absent;
    int pid = 0;
    LockFileTrouble trouble;
};
LockFileReading ReadLockFile(const std::filesystem::path& file);

// Whether the process `pid` exists, also another user's (whose /proc entry may be hidden).
bool ProcessRuns(int pid);

// The port's locks as found before it opens.
struct LockCheck {
    enum class State {
        Free,     // no lock of another process that runs, and nothing in the way
        Held,     // the lock `file` of the process `pid`, which runs
        InTheWay, // a file that names no process that runs: `trouble`
    };
    State state = State::Free;
    std::filesystem::path file;
    int pid = 0;
    LockFileTrouble trouble;
};

// Looks under the lock's name of `devicePath` in each of `folders`, in order: a lock of a
// process that runs (other than this one) holds the port; a lock of a process that has ended
// is removed, as every program of the convention does; anything else is in the way.
LockCheck CheckLockFiles(const std::string& devicePath,
                         const std::vector<std::filesystem::path>& folders);
