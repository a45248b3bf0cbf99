#pragma once

#include "sim_event.h"

#include <optional>
#include <string_view>
#include <vector>

// The coder's reading of the byte stream. Outside an upload a start mark opens one and "#"
// is a close mark; inside an upload every byte is data until the "$", including "#" and the
// start marks, since the coder has no way of telling them apart from data.
class CoderParser {
public:
    // Takes the next bytes in line order; returns the events they complete, in order.
    std::vector<SimEvent> Feed(std::string_view bytes);

    // The line is gone: an upload still open is reported as not ended; nothing otherwise.
    std::optional<SimEvent> Finish();

    bool InUpload() const { return m_category.has_value(); }

private:
    SimEvent UploadEvent(bool ended);

    std::optional<CategoryId> m_category;
    std::string m_data;
};

// The coder's own start marks, kept apart from the program's table on purpose so that a
// wrong mark in the program shows up as a wrong category or a violation.
std::optional<CategoryId> CategoryOfStartMark(char byte);
// "VHF", "UHF", "RH", "DV"
const char* CoderCategoryName(CategoryId category);
