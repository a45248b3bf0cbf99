// SPDX-License-Identifier: GPL-3.0-or-later
// The sample data files load as docs/using.md says, and are shaped like real data files.

#include "core/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path SourceDir = CTCSS_SOURCE_DIR;
const fs::path SamplesDir = SourceDir / "res" / "samples";

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table of samples in docs/using.md: file name -> the count the window shows once it is loaded.
std::map<std::string, int> CountsInUsingGuide() {
    std::istringstream guide(Contents(SourceDir / "docs" / "using.md"));
    const std::regex row(R"(^\| `(sample-[^`]+)` +\|[^|]*\| +(\d+) +\|)");
    std::map<std::string, int> counts;
    std::smatch match;
    for (std::string line; std::getline(guide, line);) {
        if (std::regex_search(line, match, row)) {
            counts[match[1]] = std::stoi(match[2]);
        }
    }
    return counts;
}

TEST(Samples, UsingGuideListsEverySampleFileOnce) {
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(SamplesDir)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
            files.insert(entry.path().filename().string());
        }
    }
    std::set<std::string> listed;
    for (const auto& [name, count] : CountsInUsingGuide()) {
        listed.insert(name);
    }
    EXPECT_EQ(files, listed);
    // One per category, named after it.
    EXPECT_EQ(files, (std::set<std::string>{"sample-repeaters.dvs", "sample-repeaters.rhx",
                                            "sample-repeaters.uhf", "sample-repeaters.vhf"}));
}

TEST(Samples, LoadToTheCountsInTheUsingGuide) {
    const std::map<std::string, int> counts = CountsInUsingGuide();
    ASSERT_FALSE(counts.empty()) << "no sample table found in docs/using.md";
    for (const auto& [name, count] : counts) {
        SCOPED_TRACE(name);
        LoadState state;
        const LoadResult result = ReadDataFile(SamplesDir / name, state);
        ASSERT_EQ(result.status, LoadStatus::Loaded) << LoadErrorText(result);
        // The window counts the bytes before the "$".
        EXPECT_EQ(state.DataCount - 1, count);
        // Long enough to watch the count run, with room to spare in the coder's buffer.
        EXPECT_GE(state.DataCount, 300);
        EXPECT_LT(state.DataCount, DataBufferSize);

        const std::string stored(state.DataBuffer.data(),
                                 static_cast<std::size_t>(state.DataCount));
        EXPECT_NE(stored.find("SAMPLE DATA"), std::string::npos) << "not marked as a sample";
    }
}

TEST(Samples, AreTextWithCrLfLineEnds) {
    for (const auto& [name, count] : CountsInUsingGuide()) {
        SCOPED_TRACE(name);
        const std::string text = Contents(SamplesDir / name);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(text.ends_with("\r\n"));
        std::size_t lineEnds = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
                ++lineEnds;
            } else if (c == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
            } else {
                EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << i << " is not printable ASCII";
            }
        }
        EXPECT_GT(lineEnds, 5u);
        // The "$" ends the last line: nothing after it is left unread.
        EXPECT_EQ(text.find('$'), text.size() - 3);
    }
}

} // namespace
