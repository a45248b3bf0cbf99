// SPDX-License-Identifier: GPL-3.0-or-later
// The upload's progress: one redrawn line on a terminal, plain start and end lines elsewhere.

#include "progress.h"

#include "core/texts_en.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A path as UTF-8 text on Windows, its bytes elsewhere.
std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

} // namespace

void ProgressReport::operator()(const UploadFile& file, std::size_t index, std::size_t sent,
                                std::size_t total) {
    const std::string name = PathText(file.path.filename());
    const std::string category(CategoryOf(file.category).name);
    // The count follows the line, so the first report of a file may already be past
    // its first byte.
    const bool first = !m_announced || *m_announced != index;
    m_announced = index;
    if (!m_terminal) {
        if (first) {
            std::fprintf(stderr, "%s\n", SendingFileText(name, category, total).c_str());
        } else if (sent == total) {
            std::fprintf(stderr, "%s\n", SentFileText(name).c_str());
        }
        return;
    }
    const std::size_t filled = sent * Width / total;
    if (sent != total && filled == m_lastFilled && sent % 64 != 0) {
        return;
    }
    m_lastFilled = filled;
    std::fprintf(stderr, "\r%-24.24s %s [%s%s] %5zu/%zu", name.c_str(), category.c_str(),
                 std::string(filled, '#').c_str(), std::string(Width - filled, '.').c_str(), sent,
                 total);
    if (sent == total) {
        std::fputc('\n', stderr);
        m_lastFilled = Width + 1;
    }
    std::fflush(stderr);
}
