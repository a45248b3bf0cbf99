// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on Qt.
#pragma once

#include "core/main_window.h"
#include "qt/serial/serial_port.h"
#include "vcl/open_dialog.h"
#include "vcl/timer.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

class TApplication;
class TComComboBox;
class TForm2;

// The main window: the four category panels with their count labels, the port list, the
// LED, the port toggle, the exit button and the "i" button. It owns the serial port; what it
// does with them is MainWindow's.
//
// While an upload runs, clicks and keys on the window's controls are dropped, and closing
// the window waits until the upload has ended.
class TForm1 : public QWidget, private IMainView {
    Q_OBJECT
public:
    explicit TForm1(TApplication& app, QWidget* parent = nullptr);
    // Talks to the coder through `line` instead of its own serial port (the port list, the
    // LED and ComPort1() stay on its own): for tests that put a driver emulation beneath
    // the window. `line` must outlive the window.
    TForm1(TApplication& app, IComPort& line, QWidget* parent = nullptr);
    ~TForm1() override;

    // The window the "i" button shows.
    void SetInfoWindow(TForm2* info) { m_info = info; }

    TComPort& ComPort1() { return m_comPort1; }
    TOpenDialog& OpenDialog1() { return m_openDialog1; }
    TComComboBox& ComComboBox1();
    const PanelCycle& Cycle() const { return m_main->Cycle(); }

    void Panel1Click();
    void Panel2Click();
    void Panel3Click();
    void Panel4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void ComLed1Change(bool lit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void EnablePortList(bool enabled) override;
    void CloseWindow() override;

    TApplication& m_app;
    // Before the widgets, so that the LED can follow it from the start.
    TComPort m_comPort1;
    std::unique_ptr<Ui::TForm1> m_ui;
    TOpenDialog m_openDialog1;
    TTimer m_darken;
    TForm2* m_info = nullptr;
    // Last, so that it goes first: its upload worker stops before the controls go.
    std::unique_ptr<MainWindow> m_main;
};
