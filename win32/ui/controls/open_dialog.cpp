// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 open-file dialog: GetOpenFileNameW with the designed options, and the filter in
// the system's form.

#include "open_dialog.h"

#include "core/texts_hu.h"
#include "core/window_messages.h"
#include "win32/common/text.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

std::wstring SystemFilter(const std::string& filter) {
    std::wstring wide = Utf8ToWide(filter);
    for (wchar_t& c : wide) {
        if (c == L'|') {
            c = L'\0';
        }
    }
    wide.push_back(L'\0');
    wide.push_back(L'\0');
    return wide;
}

void TOpenDialog::SetFilter(const std::string& filter) {
    m_filter = SystemFilter(filter);
}

void TOpenDialog::SetFileName(const std::filesystem::path& name) {
    m_fileName = name;
}

namespace {

// The common dialogs' error code, in the words of texts_hu.h, with the number for whoever
// looks it up.
std::string DialogErrorText(DWORD error) {
    FileDialogFailure kind = FileDialogFailure::Other;
    switch (error) {
    case CDERR_MEMALLOCFAILURE:
    case CDERR_MEMLOCKFAILURE:
        kind = FileDialogFailure::OutOfMemory;
        break;
    case CDERR_INITIALIZATION:
        kind = FileDialogFailure::Initialization;
        break;
    case FNERR_INVALIDFILENAME:
        kind = FileDialogFailure::InvalidFileName;
        break;
    case FNERR_BUFFERTOOSMALL:
        kind = FileDialogFailure::FileNameTooLong;
        break;
    default:
        break;
    }
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04lX", static_cast<unsigned long>(error));
    return FileDialogFailureText(kind, code);
}

} // namespace

bool TOpenDialog::Execute() {
    // Long enough for any path the system allows.
    std::vector<wchar_t> buffer(32768, L'\0');
    const std::wstring& initial = m_fileName.native();
    if (initial.size() < buffer.size()) {
        std::copy(initial.begin(), initial.end(), buffer.begin());
    }
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_owner;
    ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = m_initialDir.empty() ? nullptr : m_initialDir.c_str();
    ofn.Flags = Options;
    if (GetOpenFileNameW(&ofn) == FALSE) {
        if (const DWORD error = CommDlgExtendedError(); error != 0) {
            // The dialog's own error code: the system has no text for it, so say it here.
            throw EWindowSystem(EWindowSystem::Subject::OpenDialog, {}, DialogErrorText(error));
        }
        return false; // cancelled
    }
    m_fileName = std::filesystem::path(std::wstring(buffer.data()));
    return !m_fileName.empty();
}
