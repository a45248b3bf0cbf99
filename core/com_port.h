// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The error of the serial port: which port, what was attempted, and the system's reason.
class EComPort : public std::runtime_error {
public:
    enum class Kind {
        Other,
        NotFound,         // no such device
        PermissionDenied, // the user may not open it
        InUse,            // another program holds it
        NotASerialPort,   // a plain file, /dev/null, ...
        TimedOut,         // a write did not finish within the write time-out
        DeviceGone,       // the device vanished while open
        NotOpen,          // written to while closed
    };

    EComPort(Kind kind, std::string port, std::string action, std::string reason);

    Kind kind() const { return m_kind; }
    const std::string& port() const { return m_port; }
    const std::string& action() const { return m_action; }
    const std::string& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::string m_port;
    std::string m_action;
    std::string m_reason;
};

// The serial port as the program uses it.
//
// Threads: opening, closing and renaming happen on the window's thread. While an upload
// runs, its worker thread is the only user of the port (WriteStr, OutputQueued,
// PurgeOutput); the window touches the port again only after the upload has ended.
// So an implementation needs no locks, but WriteStr must not close the port: a device that
// vanishes is reported (Kind::DeviceGone) and the owner closes the port on its own thread.
class IComPort {
public:
    virtual ~IComPort() = default;

    virtual std::string Port() const = 0;
    // Renames the port. If it is open and the name differs, it is closed (nothing is sent)
    // and opened again under the new name; a failing reopen throws and leaves it closed.
    virtual void SetPort(const std::string& name) = 0;

    virtual bool Connected() const = 0;
    // true opens the port, false closes it; nothing happens when it already is so.
    virtual void SetConnected(bool connected) = 0;
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // Writes the bytes with one call and returns how many were written. A write that
    // does not finish within the write time-out throws EComPort (Kind::TimedOut) and leaves
    // none of its bytes queued to go out later. A device that has gone throws
    // Kind::DeviceGone; the port then still counts as open until it is closed.
    virtual int WriteStr(std::string_view bytes) = 0;

    // How many bytes written so far still wait in the driver's output queue, that is, have
    // not yet left for the line. 0 when the port is closed. Throws EComPort
    // (Kind::DeviceGone) when the device no longer answers.
    virtual int OutputQueued() = 0;

    // Throws away whatever still waits in the driver's output queue.
    virtual void PurgeOutput() = 0;
};
