// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input, output and error that are really there before a program opens anything,
// for the programs on POSIX systems.
#pragma once

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// A program started with a standard stream closed (">&- 2>&-", as a script or a service may
// start it) would otherwise hand that descriptor to the next file it opens: a lock file, or
// the port itself, and its messages would go into the coder. Each of descriptors 0, 1 and 2
// that is closed is opened on /dev/null. Called first thing in main, before any other file
// or thread. false when a closed one could not be opened: the program must then open
// nothing and end.
inline bool OpenStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one: those below it are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) {
                ::close(opened);
            }
            return false;
        }
    }
    return true;
}
