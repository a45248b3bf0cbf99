// SPDX-License-Identifier: GPL-3.0-or-later
// The info window on Win32 (TForm2), made from res/info.ui; its Qt twin is qt/ui/info.h.
#pragma once

#include "controls/bevel.h"
#include "controls/button.h"
#include "controls/form.h"
#include "controls/graphic_control.h"
#include "controls/label.h"

#include <memory>
#include <string>
#include <vector>

// The info window: the program's name, where the data files can be downloaded, and the
// makers' greeting. Made hidden; "i" shows it, OK or its close box hides it.
class TForm2 : public TForm {
public:
    TForm2(TApplication& app, HINSTANCE instance);

    // Shows the window and brings it to the front, also when it is already shown; OK takes
    // the focus.
    void Show();
    void Button1Click();

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Command(int id, int code, HWND control) override;
    void Rescale() override;
    // The address's box as wide as its text needs (see ::FitAddress).
    void FitAddress();

    TLabel* m_label4 = nullptr;
    TBevel* m_bevel1 = nullptr;
    std::unique_ptr<TButton> m_button1;
};
