// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on Win32.
#pragma once

#include "controls/button.h"
#include "controls/com_combo_box.h"
#include "controls/com_led.h"
#include "core/main_window.h"
#include "controls/form.h"
#include "controls/graphic_control.h"
#include "controls/open_dialog.h"
#include "controls/panel.h"
#include "controls/timer.h"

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
    // Last, so that it goes first: its upload worker stops before the window's controls go.
    std::unique_ptr<MainWindow> m_main;
};
