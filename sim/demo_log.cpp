// SPDX-License-Identifier: GPL-3.0-or-later
// The demo window's lines (see demo_log.h), in the window's words (core/texts_hu.h).

#include "demo_log.h"

#include "coder_parser.h"
#include "core/texts_hu.h"

#include <cstdio>

namespace {

// Both flags are tested together first, since a test of either one alone would hide the pair.
DemoFlowControl Flow(const SimLine& line) {
    if (line.rtsCts && line.xonXoff) {
        return DemoFlowControl::Both;
    }
    if (line.rtsCts) {
        return DemoFlowControl::RtsCts;
    }
    return line.xonXoff ? DemoFlowControl::XonXoff : DemoFlowControl::None;
}

DemoCut Cut(SimEvent::Cut cut) {
    switch (cut) {
    case SimEvent::Cut::None:
        return DemoCut::None;
    case SimEvent::Cut::LineGone:
        return DemoCut::LineGone;
    case SimEvent::Cut::LineSetAgain:
        return DemoCut::LineSetAgain;
    case SimEvent::Cut::Silence:
        // Silence leaves the switch for the return below it, so every path yields a value.
        break;
    }
    return DemoCut::Silence;
}

std::string Hex(const std::string& data) {
    char hex[8];
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended where char is
    // signed: 0xE1 prints as "0xE1", not as a cut-off "0xFFFFFF...". Empty data gives "0x00".
    std::snprintf(hex, sizeof hex, "0x%02X",
                  data.empty() ? 0u : static_cast<unsigned char>(data.front()));
    return hex;
}

std::string Category(const SimEvent& event) {
    return event.category ? CoderCategoryName(*event.category) : std::string();
}

// What the coder noticed on its bytes, and whether the settings they went out at are known.
std::string ByteText(const SimEvent& event, std::string text) {
    return event.lineKnown ? text : text + DemoLineUnknownText;
}

} // namespace

std::string DemoLog::PortLine(const std::string& port) {
    return DemoPortText(port);
}

std::optional<std::string> DemoLog::Event(const SimEvent& event) {
    switch (event.kind) {
    case SimEvent::Kind::Line:
        // PortOpened(true) has to come before the Line event of that opening, or the new settings
        // are taken for a close and not listed.
        if (!m_open) {
            return Closed();
        }
        return DemoLineText(event.line.baudRate, event.line.dataBits, event.line.parity,
                            event.line.stopBits, Flow(event.line));
    case SimEvent::Kind::Upload:
        return ByteText(event, DemoUploadText(Category(event), event.data.size(), Cut(event.cut),
                                              event.silence.count()));
    case SimEvent::Kind::CloseMark:
        return ByteText(event, DemoCloseMarkText);
    case SimEvent::Kind::Violation:
        return ByteText(event, DemoViolationText(Hex(event.data), Category(event)));
    case SimEvent::Kind::RecordClosed:
        return ByteText(event, DemoRecordClosedText(Category(event)));
    case SimEvent::Kind::PortClosed:
        // m_open is not consulted, so the close is listed even if PortOpened(false) has yet to be
        // told.
        return Closed();
    }
    return std::nullopt;
}

void DemoLog::PortOpened(bool open) {
    m_open = open;
    if (open) {
        // Only an opening re-arms the close line; PortOpened(false) lists nothing itself and
        // leaves that to the next event.
        m_closeSaid = false;
    }
}

// Gives the text once per opening, so a settings change followed by PortClosed makes one line.
std::optional<std::string> DemoLog::Closed() {
    if (m_closeSaid) {
        return std::nullopt;
    }
    m_closeSaid = true;
    return DemoPortClosedText;
}
