// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Data bytes for tests: letters only, so that a filler byte can never be taken for a start
// mark, the "$" or the "#".

#include <cstddef>
#include <string>

inline std::string Letters(std::size_t count) {
    std::string data;
    data.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        data.push_back(static_cast<char>('a' + i % 26));
    }
    return data;
}
