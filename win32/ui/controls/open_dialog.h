// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The open-file dialog on Win32 (TOpenDialog); its Qt twin is qt/ui/controls/open_dialog.h.

#include "core/control_interfaces.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <commdlg.h>

#include <filesystem>
#include <string>

// The system's open-file dialog with the designed options: no read-only check box, a
// resizable dialog, no check that a typed name exists; the system's own title.
class TOpenDialog : public IOpenDialog {
public:
    explicit TOpenDialog(HWND owner = nullptr) : m_owner(owner) {}
    void SetOwner(HWND owner) { m_owner = owner; }

    void SetFilter(const std::string& filter) override;
    void SetFileName(const std::filesystem::path& name) override;
    // The folder the dialog starts in while no file has been chosen yet.
    void SetInitialDir(const std::filesystem::path& folder) { m_initialDir = folder; }
    bool Execute() override;
    std::filesystem::path FileName() const override { return m_fileName; }

    static constexpr DWORD Options = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;

private:
    HWND m_owner;
    std::wstring m_filter; // pairs of NUL-terminated strings, ended by one more NUL
    std::filesystem::path m_fileName;
    std::filesystem::path m_initialDir;
};

// "description|pattern|description|pattern" as the system's filter: each part ended by a
// NUL, the whole by a second NUL.
std::wstring SystemFilter(const std::string& filter);
