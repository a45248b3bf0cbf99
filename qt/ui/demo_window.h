// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window of --demo (TDemoWindow): a simulated coder inside the program, and the list
// of what it receives; its Win32 twin is win32/ui/demo_window.h (docs/hacking.md says why
// the two coders differ).

#include "sim/demo_log.h"
#include "sim/simulated_coder.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

class QListWidget;
class TComPort;
class TOpenDialog;

// The --demo companion: a simulated coder on a pseudo-terminal and a small window listing
// what it receives (uploads, close marks, line settings). The coder runs as long as the
// window exists.
class TDemoWindow : public QWidget {
    Q_OBJECT
public:
    // Starts the coder; throws std::system_error when no pseudo-terminal can be had.
    explicit TDemoWindow(QWidget* parent = nullptr);
    ~TDemoWindow() override;

    // The port the program is to open.
    std::string PortPath() const { return m_coder.PortPath(); }

    // Joins the shown main window: its load dialog starts in the sample files' folder (see
    // SamplesFolder; `programDir` is the program's folder, this program's when empty), and
    // this window is shown on the same screen, beside it where there is room.
    void Attach(QWidget& mainWindow, TOpenDialog& dialog, const QString& programDir = {});

    // Follows the program's port as it opens and closes: a change of the line settings while
    // it is closed is the close, not a line the coder is on. Until then every change of the
    // settings counts as the port's close.
    void FollowPort(TComPort& port);

    // The lines listed so far.
    QStringList Lines() const;

private:
    void Append(const QString& line);

    DemoLog m_log;
    SimulatedCoder m_coder;
    QListWidget* m_list;
};

// Where a window of `size` (frame included) goes so that it is whole on the screen's
// `available` area: right of `main` (the main window's frame), else left of it, else below,
// else above, `gap` pixels apart; where none of these has room, in the corner of the area
// where it covers the least of the main window. A window larger than the area is cut down
// to it.
QRect PlaceBeside(const QRect& available, const QRect& main, const QSize& size, int gap = 8);

// The folder of the sample data files for a program in `programDir`: installed, it is
// ../share/ctcss-coder/samples; run from its build tree, the source tree's res/samples
// (found from the build folder of the program). Empty when neither exists.
QString SamplesFolder(const QString& programDir);
