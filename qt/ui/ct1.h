// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on Qt (TForm1), made from res/ct1.ui; its Win32 twin is win32/ui/ct1.h. The
// logic behind it is written once, in core/main_window.h.
//
// What it does:
// - the design's controls at the design's places, fonts and colours; the four panels'
//   load-and-upload cycle, the port toggle with its light, "Kilépés" and the "i" button;
// - Tab order, Enter and Space as designed;
// - the port list read again each time it is opened, the device behind each port named,
//   locked while the port is open;
// - clicks and keys dropped while an upload runs, a double click counting once, a close
//   during an upload put off until it has ended;
// - every failure in the standard error display, in Hungarian.
//
// Only a real desktop and a real adapter confirm (the tests run on Qt's offscreen platform,
// on pseudo-terminals and beneath the driver emulation):
// - the look under a desktop's own fonts, theme and scaling;
// - the count following a real driver's queue at 19200 baud;
// - the box for an adapter pulled out during an upload.
#pragma once

#include "controls/open_dialog.h"
#include "controls/timer.h"
#include "core/main_window.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

class TApplication;
class TComComboBox;
class TForm2;

// The main window: the four category panels with their count labels, the port list, the
// LED, the port toggle, the exit button and the "i" button. What it does with them is
// MainWindow's.
//
// While an upload runs, clicks and keys on the window's controls are dropped, and closing
// the window waits until the upload has ended.
class TForm1 : public QWidget, private IMainView {
    Q_OBJECT
public:
    // Talks to the coder through `port`, which must outlive the window; the port list starts
    // on its name.
    TForm1(TApplication& app, IComPort& port, QWidget* parent = nullptr);
    ~TForm1() override;

    // The window the "i" button shows.
    void SetInfoWindow(TForm2* info) { m_info = info; }

    IComPort& ComPort1() { return m_port; }
    TOpenDialog& OpenDialog1() { return m_openDialog1; }
    TComComboBox& ComComboBox1();
    const PanelCycle& Cycle() const { return m_main->Cycle(); }

    // A click on the panel of `category`; each panel's click is bound to its category as the
    // window is wired.
    void PanelClick(CategoryId category);
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void ComLed1Change(bool lit);

    // The program is asked to end (a signal: the session ends): an upload under way stops
    // before its next byte with `reason`, and the window closes as by its title bar, once
    // that upload has ended; `closed` is called as it closes, with whether the close ended a
    // record that was open with its "$".
    void EndProgram(const std::string& reason, std::function<void(bool recordEnded)> closed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void EnablePortList(bool enabled) override;
    void CloseWindow() override;

    TApplication& m_app;
    IComPort& m_port;
    std::unique_ptr<Ui::TForm1> m_ui;
    TOpenDialog m_openDialog1;
    TTimer m_darken;
    TForm2* m_info = nullptr;
    std::function<void(bool)> m_closed;
    std::unique_ptr<MainWindow> m_main;
    // Last, so that it goes first: its upload worker stops before the window's logic and
    // controls go.
    WindowLine m_line;
};
