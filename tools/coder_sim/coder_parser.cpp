/*
 * Turns the bytes of the line into events with a two-state machine: m_category is empty between
 * uploads and set inside one. That state and the data gathered so far outlast a call, so an upload
 * may be split over several Feed calls. Feed and Finish both end an upload through UploadEvent,
 * which makes the parser idle again.
 */
#include "coder_parser.h"

#include <array>
#include <cstdio>

namespace {

constexpr char Terminator = '$';
constexpr char CloseMarkByte = '#';

struct CoderMark {
    char mark;
    CategoryId category;
    const char* name;
};

constexpr std::array<CoderMark, 4> Marks{{
    {'<', CategoryId::VHF, "VHF"},
    {'>', CategoryId::UHF, "UHF"},
    {'[', CategoryId::RH, "RH"},
    {']', CategoryId::DV, "DV"},
}};

} // namespace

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

std::vector<SimEvent> CoderParser::Feed(std::string_view bytes) {
    std::vector<SimEvent> events;
    for (char byte : bytes) {
        // Tested before the marks: "<A#$" yields one VHF upload with data "A#" and no close mark.
        if (m_category) {
            if (byte == Terminator) {
                events.push_back(UploadEvent(true));
            } else {
                m_data += byte;
            }
        } else if (auto category = CategoryOfStartMark(byte)) {
            m_category = category;
        } else if (byte == CloseMarkByte) {
            SimEvent ev;
            ev.kind = SimEvent::Kind::CloseMark;
            ev.text = "close mark: #";
            events.push_back(std::move(ev));
        } else {
            SimEvent ev;
            ev.kind = SimEvent::Kind::Violation;
            ev.data.assign(1, byte);
            char hex[8];
            // Where char is signed, 0xC5 without the cast would widen to a negative int and print
            // as FFFFFFC5, cut off by the buffer.
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(byte));
            ev.text = std::string("violation: unexpected byte ") + hex + " outside an upload";
            events.push_back(std::move(ev));
        }
    }
    return events;
}

// A second call returns nothing, since the first one cleared m_category.
std::optional<SimEvent> CoderParser::Finish() {
    if (!m_category) {
        return std::nullopt;
    }
    return UploadEvent(false);
}

// Needs m_category set, as it is dereferenced for the text.
SimEvent CoderParser::UploadEvent(bool ended) {
    SimEvent ev;
    ev.kind = SimEvent::Kind::Upload;
    ev.category = m_category;
    ev.data = std::move(m_data);
    ev.endedWithTerminator = ended;
    ev.text = std::string("upload: ") + CoderCategoryName(*m_category) + ", " +
              std::to_string(ev.data.size()) +
              (ev.data.size() == 1 ? " data byte, " : " data bytes, ") +
              (ended ? "ended with $" : "not ended (the line closed before the $)");
    m_category.reset();
    // A moved-from string has an unspecified value, so it is emptied before the next upload
    // appends to it.
    m_data.clear();
    return ev;
}
