// SPDX-License-Identifier: GPL-3.0-or-later
// The --demo window: the simulated coder's events, reported on its reader thread, listed on
// the window's thread.

#include "demo_window.h"

#include "controls/open_dialog.h"
#include "controls/window_frame.h"
#include "core/texts_hu.h"
#include "qt/serial/serial_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TDemoWindow::TDemoWindow(QWidget* parent) : QWidget(parent), m_list(new QListWidget(this)) {
    setWindowTitle(QString::fromUtf8(DemoTitle));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    resize(440, 260);

    // The coder reports on its reader thread; the list is filled on the GUI thread.
    m_coder.SetEventCallback([this](const SimEvent& event) {
        QMetaObject::invokeMethod(
            this,
            [this, event] {
                if (const auto line = m_log.Event(event)) {
                    Append(QString::fromStdString(*line));
                }
            },
            Qt::QueuedConnection);
    });
    m_coder.Start();
    Append(QString::fromStdString(DemoLog::PortLine(m_coder.PortPath())));
}

TDemoWindow::~TDemoWindow() {
    // No callback may arrive once the window starts going away.
    m_coder.Stop();
}

void TDemoWindow::Append(const QString& line) {
    m_list->addItem(line);
    m_list->scrollToBottom();
}

void TDemoWindow::FollowPort(TComPort& port) {
    // The port may outlive this window (or this window the port): a window gone hears nothing.
    port.SetConnectionListener([window = QPointer<TDemoWindow>(this)](bool open) {
        if (window) {
            window->m_log.PortOpened(open);
        }
    });
}

QStringList TDemoWindow::Lines() const {
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i) {
        lines << m_list->item(i)->text();
    }
    return lines;
}

void TDemoWindow::Attach(QWidget& mainWindow, TOpenDialog& dialog, const QString& programDir) {
    dialog.SetInitialDir(
        SamplesFolder(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir));

    // This window's frame is not known before it is shown; the main window's borders stand
    // in for its own.
    const QRect mainFrame = mainWindow.frameGeometry();
    const QSize borders = mainFrame.size() - mainWindow.size();
    const QScreen* screen = mainWindow.screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : mainFrame;
    const QRect place = PlaceBeside(available, mainFrame, size() + borders);
    resize(place.size() - borders);
    move(place.topLeft());
    show();
}

QRect PlaceBeside(const QRect& available, const QRect& main, const QSize& size, int gap) {
    const QSize fitted = size.boundedTo(available.size());
    const int w = fitted.width();
    const int h = fitted.height();
    // The free coordinate follows the main window's edge but stays on the area.
    auto clampX = [&](int x) { return std::clamp(x, available.left(), available.right() + 1 - w); };
    auto clampY = [&](int y) { return std::clamp(y, available.top(), available.bottom() + 1 - h); };

    const int right = main.right() + 1 + gap;
    if (right + w <= available.right() + 1) {
        return {QPoint(right, clampY(main.top())), fitted};
    }
    const int left = main.left() - gap - w;
    if (left >= available.left()) {
        return {QPoint(left, clampY(main.top())), fitted};
    }
    const int below = main.bottom() + 1 + gap;
    if (below + h <= available.bottom() + 1) {
        return {QPoint(clampX(main.left()), below), fitted};
    }
    const int above = main.top() - gap - h;
    if (above >= available.top()) {
        return {QPoint(clampX(main.left()), above), fitted};
    }
    // No side has room: the corner of the area where the least of the main window is covered.
    const int farX = available.right() + 1 - w;
    const int farY = available.bottom() + 1 - h;
    const QPoint corners[] = {
        {farX, available.top()}, {farX, farY}, available.topLeft(), {available.left(), farY}};
    QRect best;
    qint64 bestCovered = -1;
    for (const QPoint& corner : corners) {
        const QRect place(corner, fitted);
        const QRect covered = place.intersected(main);
        const qint64 area = qint64(covered.width()) * covered.height();
        if (bestCovered < 0 || area < bestCovered) {
            best = place;
            bestCovered = area;
        }
    }
    return best;
}

QString SamplesFolder(const QString& programDir) {
    QStringList candidates{
        QDir(programDir).filePath(QStringLiteral("../share/ctcss-coder/samples"))};
    // In the build tree, a note beside the program names the source tree's samples.
    QFile note(QDir(programDir).filePath(QStringLiteral("ctcss-coder-samples.path")));
    if (note.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString named = QString::fromUtf8(note.readAll()).trimmed();
        if (QDir::isAbsolutePath(named)) {
            candidates << named;
        }
    }
    for (const QString& folder : candidates) {
        const QFileInfo info(folder);
        if (info.isDir()) {
            return info.canonicalFilePath();
        }
    }
    return {};
}
