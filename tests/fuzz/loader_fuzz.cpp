// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the data-file reader: whatever the bytes, the reader must end, stay inside
// the buffer, and store exactly the bytes a data file means.

#include "core/load_state.h"
#include "core/loader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// What the stored bytes must be: line ends dropped, up to and including the first "$",
// nothing at or after a Ctrl-Z.
LoadStatus Expected(const std::string& input, std::string& stored) {
    stored.clear();
    for (char c : input) {
        if (c == '\x1A') {
            break;
        }
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (stored.size() == static_cast<std::size_t>(DataBufferSize)) {
            return LoadStatus::TooLarge;
        }
        stored += c;
        if (c == '$') {
            return LoadStatus::Loaded;
        }
    }
    return LoadStatus::NoTerminator;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    LoadState state;
    // Handed out in pieces of changing size, as a file's reads may come.
    std::size_t at = 0;
    std::size_t piece = 1;
    const LoadStatus status = ReadData(
        [&](char* buffer, std::size_t size) -> std::optional<std::size_t> {
            const std::size_t n = std::min({size, piece, input.size() - at});
            std::memcpy(buffer, input.data() + at, n);
            at += n;
            piece = piece % 7 + 1;
            return n;
        },
        state);

    std::string stored;
    Check(status == Expected(input, stored));
    if (status == LoadStatus::Loaded) {
        Check(state.DataCount >= 1 && state.DataCount <= DataBufferSize);
        Check(std::string(state.DataBuffer.data(), static_cast<std::size_t>(state.DataCount)) ==
              stored);
    } else {
        Check(state.DataCount == 0);
    }
    return 0;
}
