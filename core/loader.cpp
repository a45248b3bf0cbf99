// SPDX-License-Identifier: GPL-3.0-or-later
// The data-file loader: reads a file into the buffer byte by byte, and refuses what is not
// a regular file or breaks the rules.

#include "loader.h"

#include "control_interfaces.h"
#include "system_file.h"
#include "system_reason.h"
#include "texts_en.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

} // namespace

LoadResult ReadDataFile(const std::filesystem::path& file, LoadState& state) {
    state.DataCount = 0;

    // Only a regular file: reading a pipe or a terminal would wait for ever for a writer or
    // a typist, and a device such as /dev/urandom never ends.
    int error = 0;
    const std::filesystem::file_type kind = FileKind(file, error);
    if (error != 0) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReasonText(error));
    }
    if (kind == std::filesystem::file_type::directory) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReasonText(EISDIR));
    }
    if (kind != std::filesystem::file_type::regular) {
        LoadResult refused = Refuse(state, LoadStatus::CannotOpen, file, NotAFileEnglishText(kind));
        refused.notAFile = kind;
        return refused;
    }

    errno = 0;
    // Read-only and binary: line ends and Ctrl-Z are handled here, the same on every system,
    // and a file the user may only read loads as well as any other. C's streams, not
    // iostreams: the program has no other use for those, nor for their locales.
#ifdef _WIN32
    std::FILE* opened = _wfopen(file.c_str(), L"rb");
#else
    std::FILE* opened = std::fopen(file.c_str(), "rb");
#endif
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> DataFile(opened, &std::fclose);
    if (!DataFile) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReasonText(errno));
    }

    const LoadStatus read = ReadData(
        [&](char* buffer, std::size_t size) -> std::optional<std::size_t> {
            const std::size_t got = std::fread(buffer, 1, size, DataFile.get());
            if (got == 0 && std::ferror(DataFile.get()) != 0) {
                return std::nullopt;
            }
            return got;
        },
        state);
    if (read == LoadStatus::ReadError) {
        return Refuse(state, read, file, SystemReasonText(errno));
    }
    return LoadResult{read, file, {}};
}

LoadStatus ReadData(const ReadSomeFn& readSome, LoadState& state) {
    state.DataCount = 0;
    std::size_t raw = 0;
    std::array<char, 4096> chunk{};
    for (;;) {
        const std::optional<std::size_t> got = readSome(chunk.data(), chunk.size());
        if (!got) {
            state.DataCount = 0;
            return LoadStatus::ReadError;
        }
        if (*got == 0) {
            break;
        }
        for (std::size_t i = 0; i < *got; ++i) {
            const char byte = chunk[i];
            if (++raw > MaxRawBytes) {
                // Line ends alone could make a file of any size hold fewer than 1900 bytes.
                state.DataCount = 0;
                return LoadStatus::TooLarge;
            }
            if (byte == EndOfFileMark) {
                state.DataCount = 0;
                return LoadStatus::NoTerminator;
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
    }
    state.DataCount = 0;
    return LoadStatus::NoTerminator;
}

LoadResult LoadCategory(CategoryId category, IOpenDialog& dialog, LoadState& state) {
    dialog.SetFilter(std::string(CategoryOf(category).filter));
    dialog.SetFileName({});
    if (!dialog.Execute()) {
        return LoadResult{LoadStatus::Cancelled, {}, {}};
    }
    return ReadDataFile(dialog.FileName(), state);
}
