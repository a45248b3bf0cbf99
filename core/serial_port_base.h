// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial port's skeleton, written once for every platform: the port's name and its
// rename-and-reopen, the open/closed state, the bounded write's time-out, and the close that
// lets the driver's queue drain before it goes and flushes what could not leave. Each
// platform's TComPort (qt/serial, win32/serial) derives from SerialPortBase and supplies
// only an open SerialDevice: the few calls that differ between the systems.

#include "clock.h"
#include "com_port.h"
#include "line_settings.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// One open serial device, as a platform reaches it. Every call throws EComPort for a
// failure of the system, naming the port and the action, with Kind::DeviceGone when the
// device no longer answers. Nothing here discards bytes except PurgeOutput().
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    struct Written {
        std::size_t taken = 0; // bytes the driver took
        bool timedOut = false; // the time-out ran out before it took them all
        // With timedOut: the driver kept the write and did not give it back when it was
        // cancelled, so it may yet send all of it, at any time.
        bool held = false;
    };
    // One write of `bytes`, waiting at most `timeout` for the driver to take them. What it
    // took stays queued, also when the time-out ran out.
    virtual Written Write(std::string_view bytes, std::chrono::milliseconds timeout) = 0;

    // The driver's own count of bytes written but not yet sent, as the driver reports it.
    virtual int OutputQueued() = 0;

    // Throws away what waits in the driver's output queue.
    virtual void PurgeOutput() = 0;

    // Asks the driver to wait until everything written has been sent, for at most `bound`;
    // false when the bound ran out first. Nothing is discarded.
    virtual bool WaitUntilSent(std::chrono::milliseconds bound) = 0;

    // Closes the device once every byte written is known to have left; it may set the
    // device back as it was found. It is closed even when this throws.
    virtual void Close() = 0;

    // Closes the device while bytes written may still be queued in it: it stays on the
    // coder's line (set back now, they would leave at another rate), and the driver's own
    // close may hold the call for at most `bound`, after which what it holds is thrown away.
    // Returns, in words for the caller's message, what the driver still held or did; empty
    // when there is nothing to say. It is closed even when this throws.
    virtual std::string CloseUnsent(std::chrono::milliseconds bound) {
        (void)bound;
        Close();
        return {};
    }

    // The device behind the name it was opened under, as far as the system tells it: set by
    // whoever opened it. Empty when it tells nothing (the name then stands for the device).
    const DeviceIdentity& Identity() const { return m_identity; }
    void SetIdentity(DeviceIdentity identity) { m_identity = std::move(identity); }

    // The device's driver, as far as the system names it: set by whoever opened it.
    const SerialDriver& Driver() const { return m_driver; }
    void SetDriver(SerialDriver driver) { m_driver = std::move(driver); }

private:
    DeviceIdentity m_identity;
    SerialDriver m_driver;
};

// Throws EComPort (Action::Configure) for a line no port sets: data bits outside 5 to 8,
// stop bits other than 1 or 2, or both kinds of flow control at once. Each platform's
// OpenDevice asks before it sets the device.
void RefuseUnsupportedLine(const std::string& port, const LineSettings& line);

class SerialPortBase : public IComPort {
public:
    ~SerialPortBase() override;
    SerialPortBase(const SerialPortBase&) = delete;
    SerialPortBase& operator=(const SerialPortBase&) = delete;

    std::string Port() const override;
    DeviceIdentity Identity() const override;
    SerialDriver Driver() const override;
    void SetPort(const std::string& name) override;
    bool Connected() const override;
    void SetConnected(bool connected) override;
    int WriteStr(std::string_view bytes) override;
    int OutputQueued() override;
    void PurgeOutput() override;
    bool WaitUntilSent(std::chrono::milliseconds bound) override;

    // Told after the port has opened (true) or closed (false), on the thread that opened or
    // closed it; not when it closes because it is destroyed. One listener at a time (the
    // demo's window); an empty one tells no one.
    using ConnectionListener = std::function<void(bool connected)>;
    void SetConnectionListener(ConnectionListener listener);

protected:
    SerialPortBase(std::string initialName, IClock& clock);

    // Opens `name` exclusively with the line `line` (the port opens every device with
    // CoderLine). Throws EComPort (Action::Open, or Action::Configure when the line cannot
    // be set) and leaves nothing open when it fails.
    virtual std::unique_ptr<SerialDevice> OpenDevice(const std::string& name,
                                                     const LineSettings& line) = 0;

    // The clock the port was made with, for the devices it opens.
    IClock& Clock() const { return m_clock; }

private:
    void OpenPort();
    // Waits for the driver's queue to empty, for at most DrainTimeout without a change of
    // the count (the clock starts again at each change), then lets the driver confirm; what
    // remains after that is counted, discarded and reported. Closes in every case.
    void ClosePort(bool announce);
    // true once every byte is known to have left; false when the drain gave up (and threw
    // away what the driver held), with the reason in `failure`.
    bool DrainForClose(std::optional<EComPort>& failure);
    // The device still answers after its driver said that everything was sent.
    void CheckStillThere(EComPort::Action action);
    // The driver has said that everything written was sent: what its hardware may still
    // hold beyond its drain's sight is at most its buffer, or what was written since.
    void Confirmed();
    void TellConnection(bool connected);

    std::string m_name;
    IClock& m_clock;
    std::unique_ptr<SerialDevice> m_device;
    std::size_t m_writtenSinceConfirmed = 0;
    // Bytes the hardware may still have held at m_confirmedAt, where its driver's drain
    // does not see them.
    std::size_t m_hardwareMayHold = 0;
    std::chrono::steady_clock::time_point m_confirmedAt{};
    ConnectionListener m_connectionListener;
};
