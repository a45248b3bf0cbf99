// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is: std::filesystem's status, unless the platform gave its own lookup.
#include "core/system_file.h"

#include <atomic>
#include <system_error>

namespace {

std::atomic<FileKindLookup> platformLookup{nullptr};

} // namespace

void SetFileKindLookup(FileKindLookup lookup) {
    platformLookup.store(lookup);
}

std::filesystem::file_type FileKind(const std::filesystem::path& file, int& error) {
    if (const FileKindLookup lookup = platformLookup.load()) {
        return lookup(file, error);
    }
#ifdef _WIN32
    // Asking std::filesystem here would put its operations, and the file streams and locales
    // they pull in, into the Windows programs, which hand over their own lookup as they
    // start. Without one the opening decides: Windows refuses a folder as a file.
    (void)file;
    error = 0;
    return std::filesystem::file_type::regular;
#else
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec) {
        error = ec.value();
        return std::filesystem::file_type::none;
    }
    error = 0;
    return status.type();
#endif
}
