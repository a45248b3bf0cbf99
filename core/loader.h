// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading a data file into the load buffer: the reading rules, what can go wrong, the load of
// a category through the open dialog, and the Hungarian text of a refusal.

#include "categories.h"
#include "control_interfaces.h"
#include "load_state.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// At most this many bytes of a file are read before its "$"; past it the file is refused as
// too large. Far more than 1900 stored bytes and their line ends can take.
inline constexpr std::size_t MaxRawBytes = 1024 * 1024;

enum class LoadStatus {
    Loaded,       // DataBuffer and DataCount hold the file
    Cancelled,    // the dialog was left without a file; nothing changed
    CannotOpen,   // missing, a directory, not a regular file, no rights, ...
    NoTerminator, // the file (or a Ctrl-Z in it) ends before a "$"
    TooLarge,     // more than DataBufferSize bytes to store, or MaxRawBytes read before "$"
    ReadError,    // the system failed while reading
};

struct LoadResult {
    LoadStatus status = LoadStatus::Cancelled;
    std::filesystem::path file;
    std::string reason; // the system's own reason where there is one, or why the file is none
    // CannotOpen because the name is no regular file: what it is instead (a named pipe, a
    // device, ...); none otherwise.
    std::filesystem::file_type notAFile = std::filesystem::file_type::none;

    bool ok() const { return status == LoadStatus::Loaded; }
};

// Reads `file` into state.DataBuffer: carriage returns and line feeds are dropped, a
// Ctrl-Z byte ends the file, and reading stops right after the first "$", which is stored.
// Only regular files are read, opened read-only. On any status but Loaded, DataCount is 0 and no
// Loaded flag is touched.
LoadResult ReadDataFile(const std::filesystem::path& file, LoadState& state);

// Reads at most `size` more bytes into `buffer`: how many (0 at the end), or nothing when the
// reading failed.
using ReadSomeFn = std::function<std::optional<std::size_t>(char* buffer, std::size_t size)>;

// The reading itself, on any source of bytes: the same rules as ReadDataFile. Returns Loaded,
// NoTerminator, TooLarge or ReadError (the source failed).
LoadStatus ReadData(const ReadSomeFn& readSome, LoadState& state);

// The whole load of a category: sets the dialog's filter and an empty file name, runs it,
// and reads the chosen file. Loaded flags are left to the caller.
LoadResult LoadCategory(CategoryId category, IOpenDialog& dialog, LoadState& state);

// The Hungarian message box text for a refused load (status other than Loaded/Cancelled),
// naming the file and the reason.
std::string LoadErrorText(const LoadResult& result);

// Caption of the refused-load message box.
inline constexpr const char* LoadErrorCaption = "Bet\u00f6lt\u00e9si hiba";
