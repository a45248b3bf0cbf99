// SPDX-License-Identifier: GPL-3.0-or-later
// The resources built into the Windows programs, read back from the .exe files the way
// Windows reads them, the pictures the way the window reads them. Arguments: the programs to
// check; a program whose name starts with "ctcss-coder" must also carry the two background
// pictures.

#include "ctcss_version.h"
#include "win32/common/text.h"
#include "win32/res/resource_ids.h"
#include "win32/ui/resources.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Opens each program named on the command line as plain data and compares its icon, version block,
// manifest and pictures with fixed expectations or with the source bitmaps. main stores the paths
// here before GoogleTest starts, and each path then becomes the parameter of a Resources test,
// whose fixture holds the module open for the length of that test. Lookups that find nothing give
// an empty string, so the tests check for emptiness before they rely on the content.
std::vector<std::wstring> programs;

// Paths as ctest hands them over: a POSIX path under Wine is on drive Z:.
std::wstring WindowsPath(const char* arg) {
    std::wstring path = Utf8ToWide(arg);
    // The drive prefix must go on before the slashes are turned, since it is the leading forward
    // slash that marks a POSIX path: "/b/x.exe" becomes "Z:\b\x.exe", while "C:/b/x.exe" only has
    // its slashes changed.
    if (!path.empty() && path.front() == L'/') {
        path = L"Z:" + path;
    }
    for (auto& c : path) {
        c = c == L'/' ? L'\\' : c;
    }
    return path;
}

#pragma pack(push, 2)
// One entry of the icon directory as it lies in the resource. Packed to 2 it takes 14 bytes; with
// default alignment it would be padded to 16, and both the size check and the step from entry to
// entry would go wrong.
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

class Resources : public ::testing::TestWithParam<std::wstring> {
protected:
    void SetUp() override {
        // Loading as a data file maps the program without running any of its code. A failure here
        // is fatal, so the test body is skipped, but TearDown still runs and therefore checks for
        // null.
        m_module = LoadLibraryExW(GetParam().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr)
            << WideToUtf8(GetParam()) << ": " << SystemErrorText(GetLastError());
    }
    void TearDown() override {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }

    // Copies the whole resource, zero bytes included, because the length comes from SizeofResource
    // and not from a terminator. The copy stays valid without the module. The loaded resource
    // needs no release of its own.
    std::string Bytes(const wchar_t* type, const wchar_t* name) const {
        HRSRC found = FindResourceW(m_module, name, type);
        if (found == nullptr) {
            return {};
        }
        const HGLOBAL loaded = LoadResource(m_module, found);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return data ? std::string(data, SizeofResource(m_module, found)) : std::string();
    }

    // A value of the English (040904B0) or the Hungarian (040E04B0) block.
    std::string VersionString(const std::string& info, const wchar_t* key,
                              const wchar_t* block = L"040904B0") const {
        std::string copy = info; // VerQueryValueW may write into the block
        void* value = nullptr;
        UINT length = 0;
        // For FileVersion in the default block this gives \StringFileInfo\040904B0\FileVersion.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + key;
        if (!VerQueryValueW(copy.data(), path.c_str(), &value, &length) || length == 0) {
            return {};
        }
        // For a string value the length counts characters with the closing zero, so "1.2" is
        // reported as 4 and 3 are kept. The check for 0 above keeps the subtraction from wrapping
        // round.
        return WideToUtf8(std::wstring(static_cast<const wchar_t*>(value), length - 1));
    }

    HMODULE m_module = nullptr;
};

TEST_P(Resources, IconHasEverySizeFromOurPictures) {
    const std::string group = Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_PROGRAM));
    ASSERT_GE(group.size(), 6u);
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    // The header is three 16-bit words, the last being the count at offset 4. Six entries make 6 +
    // 6 * 14 = 90 bytes.
    ASSERT_EQ(group.size(), 6u + count * sizeof(GroupIconEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupIconEntry), sizeof(entry));
        // The width is a single byte and cannot hold 256, which the icon format writes as 0.
        sizes.insert(entry.width == 0 ? 256 : entry.width);
        EXPECT_EQ(entry.bitCount, 32) << "size " << int(entry.width);
        // The directory only describes the images; each one is a separate RT_ICON resource found
        // by this id.
        EXPECT_FALSE(Bytes(RT_ICON, MAKEINTRESOURCEW(entry.id)).empty());
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));

    // Windows can make an icon of it at the sizes the window asks for, and of the large
    // sizes, which are PNG.
    for (int size : {16, 32, 128, 256}) {
        const HANDLE icon = LoadImageW(m_module, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, size,
                                       size, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << size;
        if (icon) {
            DestroyIcon(static_cast<HICON>(icon));
        }
    }
}

TEST_P(Resources, VersionIsTheProjectsAndNamesTheProgram) {
    const std::string info = Bytes(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO));
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(VersionString(info, L"FileVersion"), CTCSS_VERSION);
    EXPECT_EQ(VersionString(info, L"ProductVersion"), CTCSS_VERSION);
    EXPECT_EQ(VersionString(info, L"ProductName"), "CTCSS - DTMF coder");
    const std::string file = WideToUtf8(GetParam());
    const std::string original = VersionString(info, L"OriginalFilename");
    // An empty name would match the end of any path, so the comparison below needs this check.
    EXPECT_FALSE(original.empty());
    // Compares only the end of the path: with "Z:\b\x.exe" and "x.exe" it starts at 10 - 5 = 5.
    // The min keeps the start from wrapping when the path is the shorter one.
    EXPECT_EQ(file.substr(file.size() - std::min(file.size(), original.size())), original);
    EXPECT_FALSE(VersionString(info, L"CompanyName").empty());

    // The Hungarian block, listed among the translations, says the same in Hungarian.
    constexpr const wchar_t* hu = L"040E04B0";
    EXPECT_EQ(VersionString(info, L"FileVersion", hu), CTCSS_VERSION);
    EXPECT_EQ(VersionString(info, L"ProductName", hu), "CTCSS - DTMF coder");
    EXPECT_EQ(VersionString(info, L"OriginalFilename", hu), original);
    const std::string description = VersionString(info, L"FileDescription", hu);
    // Every path without "ctcss-upload" is held to the second text, so a program with another
    // description needs its own case.
    EXPECT_EQ(description, file.find("ctcss-upload") != std::string::npos
                               ? "CTCSS - DTMF coder parancssori feltöltőprogram"
                               : "CTCSS - DTMF coder adatfrissítő program");
    std::string copy = info;
    void* translations = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(copy.data(), L"\\VarFileInfo\\Translation", &translations, &length));
    std::vector<DWORD> languages;
    // Here the length is in bytes, and each translation takes four: the language in the low word,
    // the code page in the high one. Block 040E04B0 is thus listed as 0x04B0040E, 1200 being
    // 0x04B0.
    for (UINT i = 0; i + sizeof(DWORD) <= length; i += sizeof(DWORD)) {
        DWORD pair = 0;
        std::memcpy(&pair, static_cast<const char*>(translations) + i, sizeof(pair));
        languages.push_back(pair);
    }
    // Hungarian first: the program's own language.
    EXPECT_EQ(languages, (std::vector<DWORD>{MAKELONG(0x40E, 1200), MAKELONG(0x409, 1200)}));
}

TEST_P(Resources, ManifestAsksForCommonControls6AndPerMonitorDpi) {
    const std::string manifest = Bytes(RT_MANIFEST, MAKEINTRESOURCEW(1)); // the process's own
    ASSERT_FALSE(manifest.empty());
    // These are plain substring searches, so spacing and quotes in the manifest must match
    // exactly.
    for (const char* text : {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"",
                             ">PerMonitorV2<", ">true</dpiAware>", "level=\"asInvoker\""}) {
        EXPECT_NE(manifest.find(text), std::string::npos) << text;
    }
}

TEST_P(Resources, WindowCarriesBothBackgroundPictures) {
    const std::string file = WideToUtf8(GetParam());
    if (file.find("ctcss-coder") == std::string::npos) {
        // Programs other than the window must not carry the picture at all.
        EXPECT_EQ(LoadPicture(m_module, "main-background.bmp"), nullptr);
        return;
    }
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {{"main-background.bmp", 639, 477}, {"info-background.bmp", 430, 597}};
    for (const auto& p : pictures) {
        const HBITMAP bitmap = LoadPicture(m_module, p.name);
        ASSERT_NE(bitmap, nullptr) << p.name;
        BITMAP info{};
        GetObjectW(bitmap, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, p.width) << p.name;
        EXPECT_EQ(info.bmHeight, p.height) << p.name;
        DeleteObject(bitmap);
    }
}

// The pixels of `bitmap` as 32-bit blue, green, red, unused, top row first.
std::string Pixels(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks for the top row first; a positive one would give the bottom row
    // first.
    format.bmiHeader.biHeight = -info.bmHeight;
    format.bmiHeader.biPlanes = 1;
    // At 32 bits rows need no padding, so the buffer is exactly width * height * 4: 639 x 477
    // gives 1219212 bytes. It also brings bitmaps of different depths to one comparable form.
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::string pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4, '\0');
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(),
                               &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // An incomplete read counts as a failure and gives an empty string.
    return rows == info.bmHeight ? pixels : std::string();
}

// The program keeps its pictures compressed: what it shows are still the pixels of the
// bitmaps in res/, every one of them.
TEST_P(Resources, PicturesDecodeToTheBitmapsOwnPixels) {
    if (WideToUtf8(GetParam()).find("ctcss-coder") == std::string::npos) {
        GTEST_SKIP() << "only the window carries pictures";
    }
    for (const char* name : {"main-background.bmp", "info-background.bmp"}) {
        const std::wstring path = WindowsPath((std::string(CTCSS_RES_DIR) + "/" + name).c_str());
        const auto original = static_cast<HBITMAP>(LoadImageW(
            nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(original, nullptr) << name;
        const HBITMAP stored = LoadPicture(m_module, name);
        ASSERT_NE(stored, nullptr) << name;
        const std::string expected = Pixels(original);
        const std::string shown = Pixels(stored);
        DeleteObject(original);
        DeleteObject(stored);
        // Without this, two failed reads would compare as equal.
        ASSERT_FALSE(expected.empty()) << name;
        // Must be fatal: std::mismatch below takes its length from the first range alone and would
        // read past a shorter second one.
        ASSERT_EQ(shown.size(), expected.size()) << name;
        const auto differs = std::mismatch(shown.begin(), shown.end(), expected.begin());
        // Four bytes make a pixel, so byte 2556 is reported as pixel 639, the first of the second
        // row in a picture 639 wide.
        EXPECT_TRUE(differs.first == shown.end())
            << name << ": pixel " << (differs.first - shown.begin()) / 4 << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Resources, ::testing::ValuesIn(programs));

} // namespace

int main(int argc, char** argv) {
    // The parameters are taken when GoogleTest starts, so they must be known before.
    for (int i = 1; i < argc; ++i) {
        // GoogleTest's own options are left in argv for InitGoogleTest.
        if (std::strncmp(argv[i], "--gtest", 7) != 0) {
            programs.push_back(WindowsPath(argv[i]));
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (programs.empty()) {
        std::fprintf(stderr, "usage: resources_test PROGRAM.exe...\n");
        // Differs from the 1 that RUN_ALL_TESTS returns for failed tests.
        return 2;
    }
    return RUN_ALL_TESTS();
}
