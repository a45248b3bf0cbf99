#include "serial_port.h"

#include <windows.h>

namespace serial_platform {

OpenFailure ExplainOpenFailure(const std::string& name, QSerialPort::SerialPortError error,
                               const QString& qtReason) {
    using Kind = EComPort::Kind;
    const std::string qt = qtReason.toStdString();
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return {Kind::NotFound, name + " does not exist (" + qt + ")"};
    case QSerialPort::PermissionError:
        // Windows answers "access denied" for a COM port that another program has open.
        return {Kind::InUse, "another program holds the port (" + qt + ")"};
    case QSerialPort::UnsupportedOperationError:
        return {Kind::NotASerialPort, name + " is not a serial device (" + qt + ")"};
    default:
        return {Kind::Other, qt};
    }
}

DrainResult DrainOutput(QSerialPort& port, std::chrono::milliseconds) {
    // FlushFileBuffers returns once the driver has sent everything; the port's own write
    // time-outs bound the wait.
    return FlushFileBuffers(port.handle()) != 0 ? DrainResult::Drained : DrainResult::TimedOut;
}

std::string DefaultPortName() {
    return "COM1";
}

} // namespace serial_platform
