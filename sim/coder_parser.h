// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated coder's reading of the bytes it receives: records, close marks, records cut
// short and violations, as the real coder would take them, and the coder's own start marks.

#include "sim_event.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

// The coder's reading of the byte stream. Outside an upload a start mark opens one and "#"
// is a close mark; inside an upload every byte is data until the "$", including "#" and the
// start marks, since the coder has no way of telling them apart from data.
//
// A record can also end early (CutShort(): the line vanished, was set again, or stayed
// silent). It is reported then, once. The program ends such a record with "$" before it
// sends anything else; that "$" is reported as RecordClosed, never as the end of a whole
// upload. Any other byte in its place is a Violation (the real coder would take it as data
// of the old record) and is then read afresh.
class CoderParser {
public:
    // Takes the next bytes in line order, with the settings they were written at (nullopt:
    // not known); returns the events they complete, in order.
    std::vector<SimEvent> Feed(std::string_view bytes, const std::optional<SimLine>& line);

    // Ends an open record early and reports it; nothing when no record is open. `silence`
    // is named in the text of Cut::Silence.
    std::optional<SimEvent>
    CutShort(SimEvent::Cut why, std::chrono::milliseconds silence = std::chrono::milliseconds{0});
    // The line is gone: CutShort(Cut::LineGone).
    std::optional<SimEvent> Finish() { return CutShort(SimEvent::Cut::LineGone); }

    // A record has begun and has neither ended nor been cut short.
    bool InUpload() const { return m_category.has_value(); }
    // A record was cut short and its closing "$" has not come yet.
    bool AwaitingClose() const { return m_cutCategory.has_value(); }

private:
    SimEvent RecordEvent(SimEvent::Cut cut, std::chrono::milliseconds silence);
    void ByteEvent(SimEvent& ev, const std::optional<SimLine>& line) const;

    std::optional<CategoryId> m_category;
    std::string m_data;
    std::optional<SimLine> m_recordLine; // the settings of every byte of the record so far
    std::optional<CategoryId> m_cutCategory;
};

// The coder's own start marks, kept apart from the program's table on purpose so that a
// wrong mark in the program shows up as a wrong category or a violation.
std::optional<CategoryId> CategoryOfStartMark(char byte);
// "VHF", "UHF", "RH", "DV"
const char* CoderCategoryName(CategoryId category);
