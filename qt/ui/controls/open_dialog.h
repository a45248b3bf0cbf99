// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The open-file dialog on Qt Widgets (TOpenDialog), with the filter and path conversions it
// needs; its Win32 twin is win32/ui/controls/open_dialog.h.

#include "core/control_interfaces.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The open-file dialog of a load. No read-only box, resizable, and a typed name of a file
// that does not exist is accepted (the load then reports it).
class TOpenDialog : public IOpenDialog {
public:
    // Runs a dialog with the Qt name filter and starting file name; the chosen file, or
    // nothing when the user cancelled.
    using Runner =
        std::function<std::optional<QString>(const QString& nameFilter, const QString& fileName)>;

    explicit TOpenDialog(QWidget* parent = nullptr);

    void SetFilter(const std::string& filter) override;
    void SetFileName(const std::filesystem::path& name) override;
    bool Execute() override;
    std::filesystem::path FileName() const override;

    // The folder the dialog starts in; empty (the default) leaves it to Qt, which starts in
    // the working folder. A file name with a folder of its own still takes precedence.
    void SetInitialDir(const QString& folder) { m_initialDir = folder; }
    const QString& InitialDir() const { return m_initialDir; }

    // The Qt name filter made of the designed "description|pattern|..." filter.
    QString NameFilter() const { return m_nameFilter; }

    // Replaces the file dialog, for scripted runs (tests).
    void SetRunner(Runner runner) { m_runner = std::move(runner); }

private:
    std::optional<QString> RunFileDialog(const QString& nameFilter, const QString& fileName);

    QWidget* m_parent;
    Runner m_runner;
    QString m_nameFilter;
    QString m_fileName;
    QString m_initialDir;
};

// "VHF files (*.vhf)|*.vhf" -> "VHF files (*.vhf)". Pairs of description and pattern
// become Qt filters separated by ";;"; a description without its patterns in parentheses
// gets them appended, since Qt reads the patterns from there.
QString QtNameFilter(const QString& designFilter);

// A path from the dialog as the file system spells it.
std::filesystem::path ToPath(const QString& name);
QString FromPath(const std::filesystem::path& path);
