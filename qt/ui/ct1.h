// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on Qt.
#pragma once

#include "core/main_window.h"
#include "controls/open_dialog.h"
#include "controls/timer.h"

#include <QWidget>

#include <memory>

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
    // Last, so that it goes first: its upload worker stops before the controls go.
    std::unique_ptr<MainWindow> m_main;
};
