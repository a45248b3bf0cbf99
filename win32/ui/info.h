// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bevel.h"
#include "button.h"
#include "form.h"
#include "graphic_control.h"
#include "label.h"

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

    // The download page of the data files: the build's host name and "/ctcssdata".
    static std::string DownloadAddress();

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Command(int id, int code, HWND control) override;
    void Rescale() override;
    // The host name may be longer than the designed box: the box then grows about its
    // centre, as far as the frame around the texts allows.
    void FitAddress();

    std::vector<std::unique_ptr<TGraphicControl>> m_graphics;
    TLabel* m_label4 = nullptr;
    TBevel* m_bevel1 = nullptr;
    std::unique_ptr<TButton> m_button1;
};
