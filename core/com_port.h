// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port as the core sees it: the interface IComPort that each platform's port
// implements, and EComPort, the error every port throws.

#include "core/device_identity.h"
#include "core/failure_kinds.h"
#include "core/port_diagnosis.h"
#include "core/serial_driver.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The error of the serial port: which port, what was attempted, and the system's reason.
class EComPort : public std::runtime_error {
public:
    using Kind = PortFailureKind;
    using Action = PortAction;

    EComPort(Kind kind, std::string port, Action action, std::string reason);

    Kind kind() const { return m_kind; }
    const std::string& port() const { return m_port; }
    Action action() const { return m_action; }
    // The whole reason in English words, as what() ends with it.
    const std::string& reason() const { return m_reason; }

    // What the system itself said (strerror, FormatMessageW, QSerialPort's text), exactly as
    // it said it and in its language; empty when the failure is no answer of the system (a
    // time-out, a missing name). Each program puts its own words around it.
    const std::string& systemReason() const { return m_systemReason; }
    EComPort& WithSystemReason(std::string reason) {
        m_systemReason = std::move(reason);
        return *this;
    }
    // PermissionDenied: the group that owns the device, which the user may join.
    const std::string& ownerGroup() const { return m_ownerGroup; }
    EComPort& WithOwnerGroup(std::string group) {
        m_ownerGroup = std::move(group);
        return *this;
    }

    // TimedOut on a write: the driver kept the bytes of the write, which may still go out;
    // they count as written.
    bool bytesStillHeld() const { return m_bytesStillHeld; }
    EComPort& WithBytesStillHeld() {
        m_bytesStillHeld = true;
        return *this;
    }
    // InUse: the program that holds the port, where one could be found.
    const std::optional<PortHolder>& holder() const { return m_holder; }
    EComPort& WithHolder(std::optional<PortHolder> holder) {
        m_holder = std::move(holder);
        return *this;
    }

    // InUse: a file under the port's lock name that names no process that runs.
    const std::optional<LockFileTrouble>& lockTrouble() const { return m_lockTrouble; }
    EComPort& WithLockTrouble(std::optional<LockFileTrouble> trouble) {
        m_lockTrouble = std::move(trouble);
        return *this;
    }

private:
    Kind m_kind;
    std::string m_port;
    Action m_action;
    std::string m_reason;
    std::string m_systemReason;
    std::string m_ownerGroup;
    std::optional<PortHolder> m_holder;
    std::optional<LockFileTrouble> m_lockTrouble;
    bool m_bytesStillHeld = false;
};

// The serial port as the program uses it.
//
// Threads: opening, closing and renaming happen on the window's thread. While an upload
// runs, its worker thread is the only user of the port (WriteStr, OutputQueued,
// PurgeOutput, WaitUntilSent); the window touches the port again only after the upload has
// ended. So an implementation needs no locks, but WriteStr must not close the port: a device
// that vanishes is reported (Kind::DeviceGone) and the owner closes the port on its own
// thread.
//
// Flushing: only the upload engine (CoderLink) decides when queued bytes are thrown away,
// because only it knows which of them ended a record. Nothing here flushes on its own,
// except a close that could not drain (see SetConnected).
class IComPort {
public:
    virtual ~IComPort() = default;

    virtual std::string Port() const = 0;
    // The device the open port reaches, taken when it opened (see DeviceIdentity). A port
    // that knows no more of its device gives its name.
    virtual DeviceIdentity Identity() const { return NameIdentity(Port()); }
    // The driver of the open port, as far as the program knows it (see SerialDriver):
    // nothing outside its count when it is not known or the port is closed.
    virtual SerialDriver Driver() const { return {}; }
    // Renames the port. If it is open and the name differs, it is closed (nothing is sent)
    // and opened again under the new name; a failing reopen throws and leaves it closed.
    virtual void SetPort(const std::string& name) = 0;

    virtual bool Connected() const = 0;
    // true opens the port, false closes it; nothing happens when it already is so.
    // A close first waits for the output queue to empty, for at most DrainTimeout without
    // a change of the queue (the clock restarts at each change), and for the bytes the
    // driver's hardware may still hold where its drain does not see them. If bytes remain
    // then, it reads how many, throws them away, closes all the same and throws EComPort
    // (Kind::TimedOut, Action::Close) saying how many bytes were discarded, or that the
    // driver's flush discarded nothing. Only a close whose every byte is known to have left
    // may set the device back as it was found: otherwise it stays on the coder's line, so
    // that a byte still queued never leaves at another rate, and the driver's own close
    // holds the program for at most ClosingBound.
    virtual void SetConnected(bool connected) = 0;
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // Writes the bytes with one call, bounded by the write time-out, and returns how many
    // the driver took. A write that does not finish in time throws EComPort
    // (Kind::TimedOut) and discards nothing: what the driver took, of this call and of
    // earlier ones, stays queued, and the caller decides whether to purge it. A device that
    // has gone throws Kind::DeviceGone; the port then still counts as open until it is
    // closed.
    virtual int WriteStr(std::string_view bytes) = 0;

    // The driver's own count of written bytes that have not yet left for the line, exactly
    // as the driver reports it. Drivers differ: the count may always read 0, move in whole
    // buffers, or never reach 0; callers may trust it only to say that bytes are still
    // waiting. 0 when the port is closed. Throws EComPort (Kind::DeviceGone) when the
    // device no longer answers.
    virtual int OutputQueued() = 0;

    // Throws away whatever still waits in the driver's output queue.
    virtual void PurgeOutput() = 0;

    // Asks the driver to wait until everything written has been transmitted, for at most
    // `bound`; the call may block that long. true: the driver said so and the device still
    // answers afterwards (a driver's drain also ends when its device is removed); false:
    // the bound ran out first (nothing is discarded). true when the port is closed. Throws
    // EComPort (Kind::DeviceGone) when the device no longer answers.
    virtual bool WaitUntilSent(std::chrono::milliseconds bound) = 0;
};
