// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pseudo-terminal standing in for a serial device: the code under test opens the slave by
// its path, the test reads on the master what the code sent. A pseudo-terminal is not
// hardware: baud rate and modem lines mean nothing there, but the line settings are kept and
// can be read back, and bytes pass exactly.

#include "sim/pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

class PseudoTerminal {
public:
    // Opens a master/slave pair, both raw and non-blocking. Returns nullptr and says why
    // when the system has no pseudo-terminals to give.
    static std::unique_ptr<PseudoTerminal> Open(std::string& whyNot);

    // The path the code under test opens ("/dev/pts/5").
    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master.Get(); }
    // The test's own descriptor on the slave: keeps the slave side alive, and reads and
    // changes the line settings and the output flow the code under test shares.
    int Slave() const { return m_slave.Get(); }

    // What arrives on the master until `count` bytes have come or `within` has passed.
    std::string Read(std::size_t count, std::chrono::milliseconds within);
    // Everything that arrives on the master until nothing more has come for `quiet`.
    std::string ReadUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds{200});

    // The slave's line settings as the system holds them now.
    std::optional<termios> SlaveSettings() const;

    // Writes `filler` on the test's slave descriptor until the pseudo-terminal takes no more
    // (the master is not read meanwhile). Returns how many bytes it took.
    std::size_t FillOutput(char filler);

    // The device vanishes: the slave side is hung up.
    void CloseMaster() { m_master.Reset(); }

private:
    PseudoTerminal(UniqueFd master, UniqueFd slave, std::string path)
        : m_master(std::move(master)), m_slave(std::move(slave)), m_slavePath(std::move(path)) {}

    UniqueFd m_master;
    UniqueFd m_slave;
    std::string m_slavePath;
};

// Gives each test a pseudo-terminal, or skips the test where the system has none.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        pty = OpenPty();
        if (!pty) {
            GTEST_SKIP() << "no pseudo-terminal: " << m_whyNot;
        }
    }

    // A further pseudo-terminal; nullptr (and the reason in the test's log) when none is left.
    std::unique_ptr<PseudoTerminal> OpenPty() {
        auto opened = PseudoTerminal::Open(m_whyNot);
        if (!opened) {
            RecordProperty("pty", m_whyNot);
        }
        return opened;
    }

    std::unique_ptr<PseudoTerminal> pty;

private:
    std::string m_whyNot;
};
