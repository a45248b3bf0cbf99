// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "button.h"
#include "com_combo_box.h"
#include "com_led.h"
#include "core/coder_link.h"
#include "core/panel_cycle.h"
#include "core/port_connection.h"
#include "core/upload_runner.h"
#include "form.h"
#include "graphic_control.h"
#include "open_dialog.h"
#include "panel.h"

#include <memory>
#include <vector>

class TForm2;
class IComPort;

// The main window: the four category panels with their count labels, the port list, the
// LED, the port toggle, the exit button and the "i" button.
class TForm1 : public TForm {
public:
    TForm1(TApplication& app, HINSTANCE instance, IComPort& port, TComComboBox::PortList ports);
    ~TForm1() override;

    void SetInfoWindow(TForm2* info) { m_info = info; }
    void Show();

    TComComboBox& ComComboBox1() { return *m_comComboBox1; }

    bool PreTranslate(MSG& message) override;

    void Button5Click();
    void Button6Click();
    void Button7Click();

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Command(int id, int code, HWND control) override;
    void Rescale() override;
    // Hands a function from the upload's worker to this window's thread (PostMessage).
    void Post(std::function<void()> function);
    // After every handler: the LED, the port list and the toggle follow the port.
    void FollowPort();

    IComPort& m_port;
    // Creation order is the design's: picture, LED, labels, panels, buttons and list.
    std::vector<std::unique_ptr<TGraphicControl>> m_graphics;
    std::vector<std::unique_ptr<TPanel>> m_panels;
    TComLed* m_comLed1 = nullptr;
    std::unique_ptr<TButton> m_button5, m_button6, m_button7;
    std::unique_ptr<TComComboBox> m_comComboBox1;
    TOpenDialog m_openDialog1;

    CoderLink m_link;
    std::unique_ptr<ThreadedUploadRunner> m_runner;
    std::unique_ptr<PanelCycle> m_cycle;
    std::unique_ptr<PortConnection> m_connection;
    TForm2* m_info = nullptr;
    // The title bar's close box was used during an upload: the window closes once it ends.
    bool m_closeWanted = false;
};
