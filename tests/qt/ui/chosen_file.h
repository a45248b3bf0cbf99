// SPDX-License-Identifier: GPL-3.0-or-later
// A data file written for a window test and chosen in the window's open dialog.
#pragma once

#include "controls/open_dialog.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Writes `content` as `name` in `dir`, and from now on the dialog chooses it whatever it is
// asked. false when the file could not be written whole: the caller fails its test with
// QVERIFY, which returns from the test function itself.
[[nodiscard]] inline bool ChooseWrittenFile(TOpenDialog& dialog, const QTemporaryDir& dir,
                                            const QByteArray& content,
                                            const QString& name = QStringLiteral("data.vhf")) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.flush()) {
        return false;
    }
    dialog.SetRunner(
        [path](const QString&, const QString&) { return std::optional<QString>(path); });
    return true;
}
