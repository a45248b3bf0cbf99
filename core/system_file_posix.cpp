// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is on POSIX: std::filesystem's status, which follows links.
#include "core/system_file.h"

#include <system_error>

std::filesystem::file_type FileKind(const std::filesystem::path& file, int& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec) {
        error = ec.value();
        return std::filesystem::file_type::none;
    }
    error = 0;
    return status.type();
}
