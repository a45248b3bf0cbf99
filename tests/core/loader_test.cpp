// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the data-file loader: the bytes it stores up to the "$", what it refuses and the
// words it gives for it, and a category's load through the open dialog.

#include "core/loader.h"

#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Takes exactly DataCount bytes instead of stopping at a NUL, so a zero byte in the data takes
// part in the comparison. The count includes the "$": for "AB$" it is 3.
std::string Stored(const LoadState& state) {
    return std::string(state.DataBuffer.data(), static_cast<std::size_t>(state.DataCount));
}

// One row of the table. The content is a std::string because rows may hold NUL bytes, and the
// expected bytes are compared only when the expected status is Loaded.
struct LoaderCase {
    const char* name;
    std::string content;
    LoadStatus status;
    std::string stored; // expected DataBuffer contents when loaded
};

// GoogleTest finds this operator when it prints a parameter, so a failing row shows its short name
// rather than a dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const LoaderCase& c) {
    return os << c.name;
}

class LoaderCases : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderCases, StoresTheBytesUpToTheFirstTerminator) {
    const LoaderCase& c = GetParam();
    TempDir dir;
    LoadState state;
    state.DataCount = 77; // whatever an earlier load left

    const LoadResult result = ReadDataFile(dir.Write("data.vhf", c.content), state);

    EXPECT_EQ(result.status, c.status);
    if (c.status == LoadStatus::Loaded) {
        EXPECT_EQ(Stored(state), c.stored);
        EXPECT_EQ(state.DataBuffer[static_cast<std::size_t>(state.DataCount - 1)], '$');
    } else {
        // A refusal must replace the stale 77 with 0, or the caller would take the count of an
        // earlier load for that of the refused file.
        EXPECT_EQ(state.DataCount, 0);
    }
}

// The largest content that fits: 1899 data bytes and the "$" make 1900 stored bytes.
const std::string Max = std::string(1899, 'A') + "$";

// The size limit applies to what is stored, not to the file's length: "full_with_line_ends" is
// 1904 bytes long but loads, as its two CR LF pairs are dropped, while "one_byte_too_many" would
// store 1901. The NUL row gives its length, 6, because a plain literal would end at the zero byte.
// A Ctrl-Z (0x1A) counts as the end of the file only when it is met before the "$". The row names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, LoaderCases,
    ::testing::Values(
        LoaderCase{"crlf_dropped_rest_unread", "AB\r\nCD$XYZ", LoadStatus::Loaded, "ABCD$"},
        LoaderCase{"lf_only_same_as_crlf", "AB\nCD$XYZ", LoadStatus::Loaded, "ABCD$"},
        LoaderCase{"lone_cr_dropped", "A\rB$", LoadStatus::Loaded, "AB$"},
        LoaderCase{"mixed_line_ends", "\r\n\n\rA\n\r\r\nB\r$\n", LoadStatus::Loaded, "AB$"},
        LoaderCase{"terminator_first", "$ABC", LoadStatus::Loaded, "$"},
        LoaderCase{"only_first_terminator", "A$B$", LoadStatus::Loaded, "A$"},
        LoaderCase{"nul_and_ff_kept", std::string("A\0\xFF#<$", 6), LoadStatus::Loaded,
                   std::string("A\0\xFF#<$", 6)},
        LoaderCase{"exactly_full", Max, LoadStatus::Loaded, Max},
        LoaderCase{"full_with_line_ends", "\r\n" + Max.substr(0, 1000) + "\r\n" + Max.substr(1000),
                   LoadStatus::Loaded, Max},
        LoaderCase{"one_byte_too_many", "B" + Max, LoadStatus::TooLarge, ""},
        LoaderCase{"huge_file", std::string(100000, 'Z') + "$", LoadStatus::TooLarge, ""},
        LoaderCase{"empty", "", LoadStatus::NoTerminator, ""},
        LoaderCase{"no_terminator", "ABC\r\n", LoadStatus::NoTerminator, ""},
        LoaderCase{"ctrl_z_ends_the_file", "AB\x1A$", LoadStatus::NoTerminator, ""},
        LoaderCase{"ctrl_z_after_terminator", "AB$\x1A", LoadStatus::Loaded, "AB$"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loader, RefusesWhatCannotBeOpenedAndSaysWhy) {
    TempDir dir;
    LoadState state;

    const LoadResult missing = ReadDataFile(dir.path() / "missing.vhf", state);
    EXPECT_EQ(missing.status, LoadStatus::CannotOpen);
    EXPECT_NE(missing.reason, "");
    const std::string text = LoadErrorText(missing);
    EXPECT_NE(text.find("missing.vhf"), std::string::npos) << text;
    EXPECT_NE(text.find(missing.reason), std::string::npos) << text;

    // On POSIX systems a directory can be opened for reading and fails only at the first read, yet
    // the expected status is CannotOpen, not ReadError.
    const LoadResult folder = ReadDataFile(dir.path(), state);
    EXPECT_EQ(folder.status, LoadStatus::CannotOpen);
    EXPECT_NE(folder.reason, "");
}

TEST(Loader, ReadsNoFurtherThanTheBoundOfRawBytes) {
    // Line ends alone store nothing, so only the raw bound stops such a file.
    TempDir dir;
    LoadState state;
    // The "$" lies three bytes past the bound here, so it must not be found.
    const auto endless = dir.Write("ends.vhf", std::string(MaxRawBytes, '\n') + "AB$");
    EXPECT_EQ(ReadDataFile(endless, state).status, LoadStatus::TooLarge);
    EXPECT_EQ(state.DataCount, 0);
    // With three line ends fewer, the file is exactly MaxRawBytes long and its "$" is the last
    // byte that may be read.
    const auto justFits = dir.Write("fits.vhf", std::string(MaxRawBytes - 3, '\n') + "AB$");
    EXPECT_EQ(ReadDataFile(justFits, state).status, LoadStatus::Loaded);
    EXPECT_EQ(Stored(state), "AB$");
}

#ifndef _WIN32
TEST(Loader, RefusesWhatIsNotARegularFileAtOnce) {
    TempDir dir;
    const auto pipe = dir.path() / "pipe.vhf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    LoadState state;

    // A named pipe with no writer: reading it would wait for ever.
    auto load = std::async(std::launch::async, [&] { return ReadDataFile(pipe, state); });
    // The load runs on a second thread so that a blocked read fails the test instead of hanging
    // it. The future's destructor waits for that thread, so returning while the reader is still
    // stuck would never finish.
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the stuck reader go before failing.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing succeeds only if a reader holds the pipe. Closing the
        // writer again gives that reader its end of file.
        if (writer != -1) {
            ::close(writer);
        }
        FAIL() << "the load waited on the pipe";
    }
    const LoadResult fromPipe = load.get();
    EXPECT_EQ(fromPipe.status, LoadStatus::CannotOpen);
    EXPECT_NE(fromPipe.reason.find("named pipe"), std::string::npos) << fromPipe.reason;
    // The result carries the file type as a value beside the English reason, so a caller need not
    // search the text for it.
    EXPECT_EQ(fromPipe.notAFile, std::filesystem::file_type::fifo);
    // The window says it in its own words, without the English reason.
    EXPECT_EQ(LoadErrorText(fromPipe), "A kiválasztott „" + pipe.string() +
                                           "” nem adatfájl, hanem nevesített csővezeték "
                                           "(FIFO): nem tölthető be.");

    // A device that never ends, and a terminal, are no data files either.
    for (const char* device : {"/dev/urandom", "/dev/tty"}) {
        // Random bytes soon include a "$", so reading /dev/urandom could even end as Loaded.
        // Opening /dev/tty fails in a process without a terminal, and the reason must name the
        // device type there too.
        const LoadResult result = ReadDataFile(device, state);
        EXPECT_EQ(result.status, LoadStatus::CannotOpen) << device;
        EXPECT_NE(result.reason.find("character device"), std::string::npos) << result.reason;
        EXPECT_NE(LoadErrorText(result).find(device), std::string::npos);
        EXPECT_NE(LoadErrorText(result).find("karakteres eszköz"), std::string::npos);
        EXPECT_EQ(state.DataCount, 0);
    }
}
#endif

TEST(Loader, LoadsAFileThatMayOnlyBeRead) {
    TempDir dir;
    const auto file = dir.Write("readonly.uhf", "XY$");
    // This replaces the whole mode, leaving no write bit, so a load that asked for write access
    // would be denied to an ordinary user.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read);
    LoadState state;
    EXPECT_EQ(ReadDataFile(file, state).status, LoadStatus::Loaded);
    EXPECT_EQ(Stored(state), "XY$");
}

TEST(Loader, RefusesAFileWithoutReadRights) {
#ifdef _WIN32
    GTEST_SKIP() << "file modes do not deny reading on Windows";
#else
    // Root passes the permission check whatever the mode says, so the load below would succeed and
    // the expectations would fail.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
#endif
    TempDir dir;
    const auto file = dir.Write("secret.uhf", "XY$");
    std::filesystem::permissions(file, std::filesystem::perms::owner_write);
    LoadState state;
    const LoadResult result = ReadDataFile(file, state);
    EXPECT_EQ(result.status, LoadStatus::CannotOpen);
    EXPECT_NE(LoadErrorText(result).find("Permission denied"), std::string::npos);
}

TEST(Loader, RefusalMessagesNameTheFile) {
    for (LoadStatus status : {LoadStatus::CannotOpen, LoadStatus::NoTerminator,
                              LoadStatus::TooLarge, LoadStatus::ReadError}) {
        // The result is built by hand with an empty reason, so the path must come from the message
        // itself for each status.
        const std::string text = LoadErrorText({status, "/data/repeaters.rhx", ""});
        EXPECT_NE(text.find("/data/repeaters.rhx"), std::string::npos) << text;
    }
    // The message gives the limit in stored bytes, the "$" included.
    EXPECT_NE(LoadErrorText({LoadStatus::TooLarge, "f", ""}).find("1900"), std::string::npos);
}

TEST(LoadCategory, SetsTheFilterAndAnEmptyNameBeforeRunningTheDialog) {
    TempDir dir;
    FakeOpenDialog dialog;
    dialog.answers = {dir.Write("a.rhx", "Q$")};
    LoadState state;

    // The category picks the filter, the dialog's answer picks the file, and the result is that of
    // reading it.
    const LoadResult result = LoadCategory(CategoryId::RH, dialog, state);

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(dialog.filter, "RH files (*.rhx)|*.rhx");
    EXPECT_EQ(dialog.fileNameWhenRun, std::filesystem::path());
    EXPECT_EQ(Stored(state), "Q$");
}

TEST(LoadCategory, CancelLeavesTheBufferAlone) {
    FakeOpenDialog dialog;
    dialog.answers = {std::nullopt};
    LoadState state;
    // These values stand for an earlier load. A refused file sets the count to 0, but a cancelled
    // dialog must leave both the count and the bytes, so the buffer may not be reset before a file
    // has been chosen.
    state.DataBuffer[0] = 'K';
    state.DataCount = 9;

    EXPECT_EQ(LoadCategory(CategoryId::DV, dialog, state).status, LoadStatus::Cancelled);
    EXPECT_EQ(dialog.filter, "DIGIT files (*.dvs)|*.dvs");
    EXPECT_EQ(state.DataCount, 9);
    EXPECT_EQ(state.DataBuffer[0], 'K');
}

} // namespace
