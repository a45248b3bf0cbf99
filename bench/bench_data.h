// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The data file every benchmark uploads: a full buffer of 1899 data bytes and the "$",
// written in lines as the downloaded files are.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

inline constexpr std::size_t BenchDataBytes = 1899;
// Start mark, data bytes, "$".
inline constexpr std::size_t BenchUploadBytes = BenchDataBytes + 2;

// The stored bytes (no line ends), the "$" last.
inline std::string BenchStoredBytes() {
    constexpr std::string_view Pattern = "145.7250 R1 HG1RVB -0.600 88.5 Budapest;";
    std::string stored;
    while (stored.size() < BenchDataBytes) {
        stored += Pattern[stored.size() % Pattern.size()];
    }
    return stored + '$';
}

// Writes the file as lines of 40 stored bytes ended by CR LF, which the loader drops.
inline std::filesystem::path WriteBenchFile(const std::filesystem::path& directory) {
    const std::string stored = BenchStoredBytes();
    std::string text;
    for (std::size_t i = 0; i < stored.size(); i += 40) {
        text += stored.substr(i, 40) + "\r\n";
    }
    const auto path = directory / "bench.vhf";
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}
