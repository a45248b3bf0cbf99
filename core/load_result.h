// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a load came to: its status, the file and the reason; and the most a file may store.

#include <cstdint>
#include <filesystem>
#include <string>

// Room for the stored bytes of one data file, the terminating "$" included.
inline constexpr std::int32_t DataBufferSize = 1900;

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
