// SPDX-License-Identifier: GPL-3.0-or-later
// The port toggle and the exit button: the close mark before a close, a record left open
// ended first, and the port and the toggle kept in agreement whatever fails.

#include "port_connection.h"

#include "texts_hu.h"

#include <optional>
#include <utility>

PortConnection::PortConnection(CoderLink& link, ICaption& toggle, IMessageBox& messages,
                               IApplication& app, std::function<void()> portChanged)
    : m_link(link), m_toggle(toggle), m_messages(messages), m_app(app),
      m_portChanged(std::move(portChanged)) {}

void PortConnection::Toggle(const std::string& chosenName) {
    if (!m_link.Port().Connected()) {
        m_link.Port().SetPort(chosenName);
        m_link.Port().Open();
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
        m_link.Port().Close();
    } catch (const std::exception&) {
        if (m_link.Port().Connected()) {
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
    if (m_link.Port().Connected()) {
        m_link.SendCloseMark();
    }
    m_link.Port().Close();
    PortChanged();
    TellOpenRecords();
    m_app.Terminate();
}

void PortConnection::PortClosed() {
    if (!m_link.Port().Connected()) {
        m_toggle.SetCaption(OpenCaption);
    }
}

void PortConnection::PortLost() {
    try {
        m_link.Port().Close();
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
        m_messages.Ask(OpenRecordQuestion(others, m_link.Port().Port()), OpenRecordCaption)) {
        m_link.AssumeRecordOpenHere();
    }
}
