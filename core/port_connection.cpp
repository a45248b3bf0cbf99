// SPDX-License-Identifier: GPL-3.0-or-later
// The port toggle and the exit button: the close mark before a close, a record left open
// ended first, and the port and the toggle kept in agreement whatever fails.

#include "port_connection.h"

#include "window_messages.h"

#include <optional>

PortConnection::PortConnection(CoderLink& link, ICaption& toggle, IMessageBox& messages,
                               IApplication& app)
    : m_link(link), m_port(link.Port()), m_toggle(toggle), m_messages(messages), m_app(app) {}

void PortConnection::Toggle(const std::string& chosenName) {
    if (!m_port.Connected()) {
        m_port.SetPort(chosenName);
        m_port.Open();
        PortChanged();
        m_toggle.SetCaption(CloseCaption);
        AskAboutOpenRecords();
        return;
    }

    // Closing. The "#" is written while the port is still open: reopening it only to say
    // "#" would pulse the modem lines that the coder's line holds inactive.
    m_toggle.SetCaption(OpenCaption);
    std::optional<EComPort> gone;
    try {
        m_link.SendCloseMark();
    } catch (const EComPort& e) {
        // A vanished device is said once, by the close below, not as a close-mark failure.
        if (e.kind() == EComPort::Kind::DeviceGone) {
            gone = e;
        } else {
            m_messages.MessageBox(InvalidPortText, InvalidPortCaption);
        }
    }
    // The toggle reads "Megnyitás" now: the port must agree with it, whatever failed.
    try {
        m_port.Close();
    } catch (const std::exception&) {
        if (m_port.Connected()) {
            m_toggle.SetCaption(CloseCaption);
        }
        throw;
    }
    PortChanged();
    if (gone) {
        throw *gone;
    }
}

void PortConnection::Exit() {
    // A data file is only ever open inside a load, which has always finished by now.
    if (m_port.Connected()) {
        m_link.SendCloseMark();
    }
    m_port.Close();
    PortChanged();
    TellOpenRecords();
    m_app.Terminate();
}

void PortConnection::PortClosed() {
    if (!m_port.Connected()) {
        m_toggle.SetCaption(OpenCaption);
    }
}

void PortConnection::PortLost() {
    try {
        m_port.Close();
    } catch (const std::exception&) {
        // Closing a vanished device says that it has gone, which the user has been told.
    }
    PortClosed();
}

void PortConnection::WindowClosing() {
    try {
        m_link.EndOpenRecord();
    } catch (const std::exception&) {
        // Said below, in words the user can act on.
    }
    TellOpenRecords();
}

void PortConnection::PortChanged() {
    if (m_portChanged) {
        m_portChanged();
    }
}

void PortConnection::TellOpenRecords() {
    const std::vector<std::string> ports = m_link.OpenRecordPorts();
    if (!ports.empty()) {
        m_messages.MessageBox(OpenRecordText(ports), OpenRecordCaption);
    }
}

void PortConnection::AskAboutOpenRecords() {
    if (m_link.RecordOpenHere()) {
        return; // its "$" goes out before anything else anyway
    }
    const std::vector<std::string> others = m_link.OpenRecordsElsewhere();
    if (!others.empty() &&
        m_messages.Ask(OpenRecordQuestion(others, m_port.Port()), OpenRecordCaption)) {
        m_link.AssumeRecordOpenHere();
    }
}

namespace {

std::string PortNames(const std::vector<std::string>& ports) {
    std::string names;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (i > 0) {
            names += i + 1 == ports.size() ? " és " : ", ";
        }
        names += ports[i];
    }
    // The article goes with the first name, as it is read out ("A COM5", "Az LPT1").
    return Article(ports.empty() ? std::string() : ports.front(), true) + " " + names;
}

} // namespace

std::string OpenRecordQuestion(const std::vector<std::string>& others, const std::string& port) {
    return PortNames(others) + (others.size() > 1 ? " portokon" : " porton") +
           " megszakadt felt\u00f6lt\u00e9st a program nem tudta lez\u00e1rni: az "
           "ottani k\u00f3dol\u00f3 m\u00e9g a f\u00e9lbemaradt adatokat v\u00e1rhatja.\n"
           "Ugyanez a k\u00f3dol\u00f3 van most " +
           Article(port) + " " + port +
           " porton?\n"
           "Ha igen, a program egy \u201e$\u201d jellel lez\u00e1rja a f\u00e9lbemaradt "
           "felt\u00f6lt\u00e9st, miel\u0151tt b\u00e1rmi m\u00e1st k\u00fcldene. Ha nem "
           "(vagy a k\u00f3dol\u00f3t az\u00f3ta ki-, majd bekapcsolta), a program nem "
           "k\u00fcld lez\u00e1r\u00e1st.";
}

std::string OpenRecordText(const std::vector<std::string>& ports) {
    return PortNames(ports) + (ports.size() > 1 ? " portokon" : " porton") +
           " megszakadt felt\u00f6lt\u00e9st a program nem tudta lez\u00e1rni: a "
           "k\u00f3dol\u00f3 m\u00e9g a f\u00e9lbemaradt adatokat v\u00e1rhatja.\n"
           "Kapcsolja ki, majd be a k\u00f3dol\u00f3t, \u00e9s t\u00f6ltse fel \u00fajra az "
           "adatf\u00e1jlt.";
}
