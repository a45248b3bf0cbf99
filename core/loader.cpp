// SPDX-License-Identifier: GPL-3.0-or-later
// The data-file loader: reads a file byte by byte into the buffer, refuses what is not a
// regular file or breaks the rules.

#include "loader.h"

#include "control_interfaces.h"
#include "system_reason.h"
#include "texts_en.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <string>
#include <system_error>

namespace {

constexpr char CarriageReturn = '\x0D';
constexpr char LineFeed = '\x0A';
// The old text-mode reading of these files ended them at a Ctrl-Z; keep that.
constexpr char EndOfFileMark = '\x1A';

LoadResult Refuse(LoadState& state, LoadStatus status, const std::filesystem::path& file,
                  std::string reason = {}) {
    state.DataCount = 0;
    return LoadResult{status, file, std::move(reason)};
}

std::string SystemReason(int error) {
    return SystemReasonText(error);
}

} // namespace

LoadResult ReadDataFile(const std::filesystem::path& file, LoadState& state) {
    state.DataCount = 0;

    // Only a regular file: reading a pipe or a terminal would wait for ever for a writer or
    // a typist, and a device such as /dev/urandom never ends.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReason(ec.value()));
    }
    if (std::filesystem::is_directory(status)) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReason(EISDIR));
    }
    if (!std::filesystem::is_regular_file(status)) {
        LoadResult refused =
            Refuse(state, LoadStatus::CannotOpen, file, NotAFileEnglishText(status.type()));
        refused.notAFile = status.type();
        return refused;
    }

    errno = 0;
    // Read-only and binary: line ends and Ctrl-Z are handled here, the same on every system,
    // and a file the user may only read loads as well as any other.
    std::ifstream DataFile(file, std::ios::in | std::ios::binary);
    if (!DataFile.is_open()) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReason(errno));
    }

    const LoadStatus read = ReadData(DataFile, state);
    if (read == LoadStatus::ReadError) {
        return Refuse(state, read, file, SystemReason(errno));
    }
    return LoadResult{read, file, {}};
}

LoadStatus ReadData(std::istream& in, LoadState& state) {
    state.DataCount = 0;
    std::size_t raw = 0;
    char byte = 0;
    while (in.get(byte)) {
        if (++raw > MaxRawBytes) {
            // Line ends alone could make a file of any size hold fewer than 1900 bytes.
            state.DataCount = 0;
            return LoadStatus::TooLarge;
        }
        if (byte == EndOfFileMark) {
            break;
        }
        if (byte == CarriageReturn || byte == LineFeed) {
            continue;
        }
        if (state.DataCount >= DataBufferSize) {
            state.DataCount = 0;
            return LoadStatus::TooLarge;
        }
        state.DataBuffer[static_cast<std::size_t>(state.DataCount)] = byte;
        ++state.DataCount;
        if (byte == DataTerminator) {
            return LoadStatus::Loaded;
        }
    }
    state.DataCount = 0;
    return in.bad() ? LoadStatus::ReadError : LoadStatus::NoTerminator;
}

LoadResult LoadCategory(CategoryId category, IOpenDialog& dialog, LoadState& state) {
    dialog.SetFilter(std::string(CategoryOf(category).filter));
    dialog.SetFileName({});
    if (!dialog.Execute()) {
        return LoadResult{LoadStatus::Cancelled, {}, {}};
    }
    return ReadDataFile(dialog.FileName(), state);
}
