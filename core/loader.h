// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading a data file into the load buffer: the reading rules, what can go wrong, the load of
// a category through the open dialog. A refusal is worded by LoadErrorText (texts_hu.h).

#include "categories.h"
#include "control_interfaces.h"
#include "load_result.h"
#include "load_state.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// At most this many bytes of a file are read before its "$"; past it the file is refused as
// too large. Far more than 1900 stored bytes and their line ends can take.
inline constexpr std::size_t MaxRawBytes = 1024 * 1024;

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
