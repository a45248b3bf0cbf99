// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt open-file dialog: the designed options on QFileDialog, the filter in Qt's form, and
// file names turned into paths in this platform's encoding and back.

#include "open_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <type_traits>

// Takes the pieces two at a time: "A|*.a;*.b|B (*.c)|*.c" becomes "A (*.a *.b);;B (*.c)".
QString QtNameFilter(const QString& designFilter) {
    const QStringList pieces = designFilter.split(QLatin1Char('|'));
    QStringList filters;
    // A last description with no pattern after it is left out; an empty filter splits into one
    // empty piece and so gives an empty string.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString description = pieces[i].trimmed();
        QString patterns = pieces[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The parentheses already in the description are what Qt filters by, so the pattern piece
        // goes unused here.
        if (description.contains(QLatin1Char('(')) && description.endsWith(QLatin1Char(')'))) {
            filters << description;
        } else {
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
        }
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

// Templates so that only the branch of this platform's path encoding is compiled.
template <typename Path> Path PathOf(const QString& name) {
    // value_type is wchar_t on Windows and char on POSIX systems, where the bytes must be in the
    // encoding Qt uses for file names.
    if constexpr (std::is_same_v<typename Path::value_type, wchar_t>) {
        return Path(name.toStdWString());
    } else {
        const QByteArray encoded = QFile::encodeName(name);
        return Path(std::string(encoded.constData(), static_cast<std::size_t>(encoded.size())));
    }
}

template <typename Path> QString TextOf(const Path& path) {
    if constexpr (std::is_same_v<typename Path::value_type, wchar_t>) {
        return QString::fromStdWString(path.native());
    } else {
        return QFile::decodeName(QByteArray::fromStdString(path.native()));
    }
}

} // namespace

std::filesystem::path ToPath(const QString& name) {
    return PathOf<std::filesystem::path>(name);
}

QString FromPath(const std::filesystem::path& path) {
    return TextOf(path);
}

TOpenDialog::TOpenDialog(QWidget* parent) : m_parent(parent) {}

void TOpenDialog::SetFilter(const std::string& filter) {
    m_nameFilter = QtNameFilter(QString::fromStdString(filter));
}

void TOpenDialog::SetFileName(const std::filesystem::path& name) {
    m_fileName = FromPath(name);
}

bool TOpenDialog::Execute() {
    // A runner set with SetRunner stands in for the real dialog and gets the same two values.
    const std::optional<QString> chosen =
        m_runner ? m_runner(m_nameFilter, m_fileName) : RunFileDialog(m_nameFilter, m_fileName);
    // Cancelling leaves m_fileName as it was, so FileName() still gives the earlier name; an empty
    // choice counts as cancelled.
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    m_fileName = *chosen;
    return true;
}

std::filesystem::path TOpenDialog::FileName() const {
    return ToPath(m_fileName);
}

std::optional<QString> TOpenDialog::RunFileDialog(const QString& nameFilter,
                                                  const QString& fileName) {
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile: a typed name need not exist; the load says what is wrong with it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    dialog.setSizeGripEnabled(true);
    if (!m_initialDir.isEmpty()) {
        dialog.setDirectory(m_initialDir);
    }
    // Comes after setDirectory, because a name with a folder of its own moves the dialog there; in
    // the other order the initial folder would win.
    if (!fileName.isEmpty()) {
        dialog.selectFile(fileName);
    }
    // exec() returns once the dialog is closed. The check for an empty list also guards
    // constFirst(), which needs an element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}
