// SPDX-License-Identifier: GPL-3.0-or-later
// Opening pseudo-terminal pairs with posix_openpt.
#include "pty.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The default argument reads errno afresh at each call, so nothing that may change errno should
// run between the failed call and this one.
[[noreturn]] void ThrowErrno(const std::string& what, int code = errno) {
    throw std::system_error(code, std::generic_category(), what);
}

} // namespace

bool UniqueFd::Reset(int fd) {
    bool closed = true;
    if (m_fd >= 0) {
        closed = ::close(m_fd) == 0;
    }
    // Replaced even when close failed, so the old number is not closed a second time; with nothing
    // held, the result is true.
    m_fd = fd;
    return closed;
}

PtyPair OpenPtyPair(PtyOptions options) {
    PtyPair pair;
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal.
    const int masterFlags =
        O_RDWR | O_NOCTTY | O_CLOEXEC | (options.nonBlockingMaster ? O_NONBLOCK : 0);
    pair.master = UniqueFd(::posix_openpt(masterFlags));
    if (!pair.master) {
        ThrowErrno("cannot open a pseudo-terminal (posix_openpt)");
    }
    if (::grantpt(pair.master.Get()) != 0) {
        ThrowErrno("cannot grant the pseudo-terminal (grantpt)");
    }
    // The slave cannot be opened until the master has been unlocked.
    if (::unlockpt(pair.master.Get()) != 0) {
        ThrowErrno("cannot unlock the pseudo-terminal (unlockpt)");
    }
    std::array<char, 128> name{};
    // ptsname_r returns its error number, hence the explicit `code`.
    if (const int code = ::ptsname_r(pair.master.Get(), name.data(), name.size()); code != 0) {
        ThrowErrno("cannot get the name of the pseudo-terminal (ptsname_r)", code);
    }
    pair.slavePath = name.data();
    const int slaveFlags =
        O_RDWR | O_NOCTTY | O_CLOEXEC | (options.nonBlockingSlave ? O_NONBLOCK : 0);
    // From here a throw closes both ends through the destructors of `pair`.
    pair.slave = UniqueFd(::open(pair.slavePath.c_str(), slaveFlags));
    if (!pair.slave) {
        ThrowErrno("cannot open " + pair.slavePath);
    }
    // Starts from the current settings, as cfmakeraw changes only some of the fields.
    termios settings{};
    if (::tcgetattr(pair.slave.Get(), &settings) != 0) {
        ThrowErrno("cannot read the line settings of " + pair.slavePath);
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(pair.slave.Get(), TCSANOW, &settings) != 0) {
        ThrowErrno("cannot set raw mode on " + pair.slavePath);
    }
    return pair;
}
