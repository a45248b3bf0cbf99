// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on Win32 (TForm1), made from res/ct1.ui through the generated forms table;
// its Qt twin is qt/ui/ct1.h. The logic behind it is written once, in core/main_window.h.
//
// What it does:
// - the design's controls at the design's places, fonts and colours, in the colours of the
//   Windows colour scheme where the design says so, and scaled to the screen's DPI; the four
//   panels' load-and-upload cycle, the port toggle with its light, "Kilépés" and the "i"
//   button;
// - Tab order, Enter and Space as designed, a held Enter pressing once;
// - the port list read again each time it is opened, each port named as the Device Manager
//   names it, locked while the port is open;
// - clicks and keys dropped while an upload runs, a double click counting once, a close
//   during an upload put off until it has ended;
// - a logoff or shutdown (WM_ENDSESSION) during an upload: the upload stops before its next
//   byte and its record is ended with its "$" before the message returns, without a box;
// - every failure in the standard error display, in Hungarian.
//
// Only a real Windows machine confirms (the tests run under Wine; docs/testing.md):
// - the look on Windows' own fonts and themes and at high DPI;
// - the input lock during an upload and a double click counting once: under Wine an upload
//   into a pseudo-terminal is over before a click reaches the window;
// - the count following a real driver's queue at 19200 baud;
// - how long Windows waits at a logoff or shutdown before it ends a program still ending
//   its record (about five seconds by default).
#pragma once

#include "controls/button.h"
#include "controls/com_combo_box.h"
#include "controls/com_led.h"
#include "controls/form.h"
#include "controls/graphic_control.h"
#include "controls/open_dialog.h"
#include "controls/panel.h"
#include "controls/timer.h"
#include "core/main_window.h"

#include <functional>
#include <memory>
#include <vector>

class TForm2;
class IComPort;

// The main window: the four category panels with their count labels, the port list, the
// LED, the port toggle, the exit button and the "i" button. What it does with them is
// MainWindow's.
class TForm1 : public TForm, private IMainView, private ILight {
public:
    TForm1(TApplication& app, HINSTANCE instance, IComPort& port, TComComboBox::PortList ports);
    ~TForm1() override;

    void SetInfoWindow(TForm2* info) { m_info = info; }
    void Show();

    TComComboBox& ComComboBox1() { return *m_comComboBox1; }
    TOpenDialog& OpenDialog1() { return m_openDialog1; }

    bool PreTranslate(MSG& message) override;

    // A click on the panel of `category`; each panel's click is bound to its category as the
    // window is wired.
    void PanelClick(CategoryId category);
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void ComLed1Change(bool lit);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The Windows session ends (a logoff, a shutdown): ends the upload under way and the
    // record it leaves, then returns for the system to end the program.
    void EndSession();
    void Command(int id, int code, HWND control) override;
    void Rescale() override;
    // Hands a function from the upload's worker to this window's thread (PostMessage).
    void Post(std::function<void()> function);

    void EnablePortList(bool enabled) override;
    void CloseWindow() override;
    void SetLit(bool lit) override;

    IComPort& m_port;
    // The graphic controls are the form's; these are made in the design's order.
    std::vector<std::unique_ptr<TPanel>> m_panels;
    TComLed* m_comLed1 = nullptr;
    std::unique_ptr<TButton> m_button5, m_button6, m_button7;
    std::unique_ptr<TComComboBox> m_comComboBox1;
    TOpenDialog m_openDialog1;
    TForm2* m_info = nullptr;
    // The LED's darkening (PortLight).
    TTimer m_darken;
    std::unique_ptr<MainWindow> m_main;
    // Last, so that it goes first: its upload worker stops before the window's logic and
    // controls go.
    WindowLine m_line;
};
