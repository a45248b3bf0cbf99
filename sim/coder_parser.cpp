// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated coder's parser: turns the bytes read from the line into events, byte by byte,
// and words the text of each.

#include "coder_parser.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

constexpr char Terminator = '$';
constexpr char CloseMarkByte = '#';

struct CoderMark {
    char mark;
    CategoryId category;
    const char* name;
};

// Start marks and names share this table, so the lookups in both directions below cannot disagree.
constexpr auto Marks = std::to_array<CoderMark>({
    {'<', CategoryId::VHF, "VHF"},
    {'>', CategoryId::UHF, "UHF"},
    {'[', CategoryId::RH, "RH"},
    {']', CategoryId::DV, "DV"},
});
static_assert(OneRowPerCategory(Marks, &CoderMark::category));

// The cast keeps a byte above 0x7F from being sign-extended where char is signed: 0xE9 prints as
// "0xE9", not "0xFFFFFFE9".
std::string Hex(char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(byte));
    return hex;
}

std::string CutReason(SimEvent::Cut why, std::chrono::milliseconds silence) {
    switch (why) {
    case SimEvent::Cut::None:
        break;
    case SimEvent::Cut::LineGone:
        return "the line closed before the $";
    case SimEvent::Cut::LineSetAgain:
        return "the line settings were set again before the $";
    case SimEvent::Cut::Silence:
        return "nothing arrived for " + std::to_string(silence.count()) + " ms before the $";
    }
    return "ended with $";
}

} // namespace

// Speed, data bits, parity and stop bits, then flow control: 9600, 8, 'N', 1 with neither kind
// gives "9600 8N1, no flow control". A speed of 0 is worded as unknown.
std::string DescribeLine(const SimLine& line) {
    std::string text =
        line.baudRate ? std::to_string(line.baudRate) : std::string("(unknown speed)");
    text += ' ';
    text += std::to_string(line.dataBits);
    text += line.parity;
    text += std::to_string(line.stopBits);
    if (line.rtsCts && line.xonXoff) {
        text += ", RTS/CTS and XON/XOFF flow control";
    } else if (line.rtsCts) {
        text += ", RTS/CTS flow control";
    } else if (line.xonXoff) {
        text += ", XON/XOFF flow control";
    } else {
        text += ", no flow control";
    }
    return text;
}

SimEvent LineEvent(const SimLine& line) {
    SimEvent ev;
    ev.kind = SimEvent::Kind::Line;
    ev.line = line;
    ev.text = "line: " + DescribeLine(line);
    return ev;
}

std::optional<CategoryId> CategoryOfStartMark(char byte) {
    for (const auto& m : Marks) {
        if (m.mark == byte) {
            return m.category;
        }
    }
    return std::nullopt;
}

const char* CoderCategoryName(CategoryId category) {
    for (const auto& m : Marks) {
        if (m.category == category) {
            return m.name;
        }
    }
    return "?";
}

// The state outlives the call, so records may be split anywhere: "<AB" gives no event, and a
// following "C$" gives one VHF upload with the data "ABC". With m_category set a record is open;
// with m_cutCategory set a cut record awaits its $; with neither, a start mark or close mark is
// expected. `line` holds the settings for all of `bytes`.
std::vector<SimEvent> CoderParser::Feed(std::string_view bytes,
                                        const std::optional<SimLine>& line) {
    std::vector<SimEvent> events;
    for (char byte : bytes) {
        if (m_category) {
            // A record keeps its settings only if they are known and the same from start mark to
            // $. Once reset they stay unknown until the record ends, even if the first settings
            // return.
            if (m_recordLine != line || !line) {
                m_recordLine.reset();
            }
            if (byte == Terminator) {
                events.push_back(RecordEvent(SimEvent::Cut::None, {}));
            } else {
                // Inside a record only $ has a meaning; start marks and # are stored as data like
                // other bytes.
                m_data += byte;
            }
            continue;
        }
        if (m_cutCategory) {
            // Cleared at once, so just the first byte after the cut is tested for the late $.
            const CategoryId cut = *std::exchange(m_cutCategory, std::nullopt);
            SimEvent ev;
            ev.category = cut;
            if (byte == Terminator) {
                ev.kind = SimEvent::Kind::RecordClosed;
                ev.text = std::string("record closed: $ after the cut-short ") +
                          CoderCategoryName(cut) + " record";
                ByteEvent(ev, line);
                events.push_back(std::move(ev));
                continue;
            }
            // Not closed: the coder would go on filling the old record. Reported, then the
            // byte is read as the program meant it.
            ev.kind = SimEvent::Kind::Violation;
            ev.data.assign(1, byte);
            ev.text = "violation: unexpected byte " + Hex(byte) + " after the cut-short " +
                      CoderCategoryName(cut) + " record, before its closing $";
            ByteEvent(ev, line);
            events.push_back(std::move(ev));
        }
        // Also reached by the byte reported just above, so one byte can give two events: after a
        // cut record, # gives a violation and then a close mark.
        if (auto category = CategoryOfStartMark(byte)) {
            m_category = category;
            m_recordLine = line;
        } else if (byte == CloseMarkByte) {
            SimEvent ev;
            ev.kind = SimEvent::Kind::CloseMark;
            ev.text = "close mark: #";
            ByteEvent(ev, line);
            events.push_back(std::move(ev));
        } else {
            SimEvent ev;
            ev.kind = SimEvent::Kind::Violation;
            ev.data.assign(1, byte);
            ev.text = "violation: unexpected byte " + Hex(byte) + " outside an upload";
            ByteEvent(ev, line);
            events.push_back(std::move(ev));
        }
    }
    return events;
}

// Ends an open record without its $ and returns its event, or nullopt when no record is open. A
// repeated call therefore reports nothing more and leaves the wait for the late $ as it was.
std::optional<SimEvent> CoderParser::CutShort(SimEvent::Cut why,
                                              std::chrono::milliseconds silence) {
    if (!m_category || why == SimEvent::Cut::None) {
        return std::nullopt;
    }
    // Copied first because RecordEvent clears m_category.
    const CategoryId category = *m_category;
    SimEvent ev = RecordEvent(why, silence);
    m_cutCategory = category;
    return ev;
}

// Shared end of complete and cut records; m_category must be set. It hands the data over to the
// event and leaves the parser outside a record. "<AB$" is worded "upload: VHF, 2 data bytes, ended
// with $".
SimEvent CoderParser::RecordEvent(SimEvent::Cut cut, std::chrono::milliseconds silence) {
    SimEvent ev;
    ev.kind = SimEvent::Kind::Upload;
    ev.category = m_category;
    ev.data = std::move(m_data);
    ev.endedWithTerminator = cut == SimEvent::Cut::None;
    ev.cut = cut;
    ev.silence = cut == SimEvent::Cut::Silence ? silence : std::chrono::milliseconds{0};
    ev.text = std::string("upload: ") + CoderCategoryName(*m_category) + ", " +
              std::to_string(ev.data.size()) +
              (ev.data.size() == 1 ? " data byte, " : " data bytes, ") +
              (cut == SimEvent::Cut::None ? "ended with $"
                                          : "cut short (" + CutReason(cut, silence) + ")");
    // Comes after the text is set, as it may append to it, and before m_recordLine is cleared.
    ByteEvent(ev, m_recordLine);
    m_category.reset();
    m_data.clear();
    m_recordLine.reset();
    return ev;
}

// When the settings are unknown, ev.line keeps its default value, so readers must check lineKnown
// first.
void CoderParser::ByteEvent(SimEvent& ev, const std::optional<SimLine>& line) const {
    ev.lineKnown = line.has_value();
    if (line) {
        ev.line = *line;
    } else {
        ev.text += ", line settings unknown";
    }
}
