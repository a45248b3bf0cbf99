// SPDX-License-Identifier: GPL-3.0-or-later
// The data-file loader: reads a file into the buffer byte by byte, refuses what is not a
// regular file or breaks the rules, and words why in English and in Hungarian.

#include "loader.h"

#include "control_interfaces.h"
#include "system_file.h"
#include "system_reason.h"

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

std::string SystemReason(int error) {
    return SystemReasonText(error);
}

std::string KindOf(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
    case file_type::fifo:
        return "a named pipe";
    case file_type::character:
        return "a character device";
    case file_type::block:
        return "a block device";
    case file_type::socket:
        return "a socket";
    default:
        return "not a file";
    }
}

// What it is instead, in Hungarian, for the window: "… nem adatfájl, hanem <this>".
std::string HungarianKindOf(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
    case file_type::fifo:
        return "nevesített csővezeték (FIFO)";
    case file_type::character:
        return "karakteres eszköz";
    case file_type::block:
        return "blokkos eszköz";
    case file_type::socket:
        return "socket";
    default:
        return "különleges fájl";
    }
}

std::string Quoted(const std::filesystem::path& file) {
    const auto text = file.u8string();
    return "\xE2\x80\x9E" + std::string(text.begin(), text.end()) + "\xE2\x80\x9D";
}

} // namespace

LoadResult ReadDataFile(const std::filesystem::path& file, LoadState& state) {
    state.DataCount = 0;

    // Only a regular file: reading a pipe or a terminal would wait for ever for a writer or
    // a typist, and a device such as /dev/urandom never ends.
    int error = 0;
    const std::filesystem::file_type kind = FileKind(file, error);
    if (error != 0) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReason(error));
    }
    if (kind == std::filesystem::file_type::directory) {
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReason(EISDIR));
    }
    if (kind != std::filesystem::file_type::regular) {
        LoadResult refused = Refuse(state, LoadStatus::CannotOpen, file,
                                    "not a regular file (" + KindOf(kind) + ")");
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
        return Refuse(state, LoadStatus::CannotOpen, file, SystemReason(errno));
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
        return Refuse(state, read, file, SystemReason(errno));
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

std::string LoadErrorText(const LoadResult& result) {
    std::string text;
    switch (result.status) {
    case LoadStatus::CannotOpen:
        if (result.notAFile != std::filesystem::file_type::none) {
            // The English reason says the same for ctcss-upload; the window says it itself.
            return "A kiválasztott " + Quoted(result.file) + " nem adatfájl, hanem " +
                   HungarianKindOf(result.notAFile) + ": nem tölthető be.";
        }
        text = "Az adatfájl nem nyitható meg: " + Quoted(result.file);
        break;
    case LoadStatus::NoTerminator:
        text = "Az adatfájl " + Quoted(result.file) + " hiányos: nincs benne a záró „$” jel.";
        break;
    case LoadStatus::TooLarge:
        text = "Az adatfájl " + Quoted(result.file) + " túl nagy: a kódoló legfeljebb " +
               std::to_string(DataBufferSize) +
               " bájtot fogad a „$” jellel együtt (a sorvégek nem számítanak bele).";
        break;
    case LoadStatus::ReadError:
        text = "Az adatfájl nem olvasható: " + Quoted(result.file);
        break;
    case LoadStatus::Loaded:
    case LoadStatus::Cancelled:
        return {};
    }
    if (!result.reason.empty()) {
        // The system's words end with a full stop, as in every other box.
        text += '\n';
        text += ErrorDisplayText(result.reason);
    }
    return text;
}
