// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors 0, 1 and 2 opened on /dev/null where they are closed.
#include "standard_streams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

bool OpenStandardStreams() {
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
