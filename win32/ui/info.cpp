// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 info window: made from the design, with the download address fitted into its box,
// shown by "i" and hidden by OK or its close box.

#include "info.h"

#include "core/info_address.h"

#include <stdexcept>

#ifndef CTCSS_DOWNLOAD_HOST
#error "CTCSS_DOWNLOAD_HOST names the host of the download page (a setting of the build)"
#endif

namespace {

constexpr int Button1Id = 101;

} // namespace

TForm2::TForm2(TApplication& app, HINSTANCE instance) : TForm(forms::Form2, app, instance) {
    Build();
    m_label4 = &Graphic<TLabel>("Label4");
    m_bevel1 = &Graphic<TBevel>("Bevel1");
    for (const forms::Control& design : Design().controls) {
        if (design.kind == forms::Kind::TButton) {
            m_button1 = std::make_unique<TButton>(*this, design, Button1Id);
        }
    }
    if (!m_button1) {
        throw std::logic_error("The info window's design lacks a control");
    }
    m_tabOrder.push_back(m_button1->Handle());
    m_label4->SetCaption(DownloadAddress(CTCSS_DOWNLOAD_HOST));
    FitAddress();
}

void TForm2::FitAddress() {
    RECT box = m_label4->Bounds();
    RECT inside = m_bevel1->Bounds();
    InflateRect(&inside, -1, -1);
    const Edges fitted =
        ::FitAddress({static_cast<int>(box.left), static_cast<int>(box.right)},
                     {static_cast<int>(inside.left), static_cast<int>(inside.right)},
                     m_label4->TextWidth() + Scaled(4, Dpi()), RightEdge::PastLastPixel);
    if (fitted.left != box.left || fitted.right != box.right) {
        box.left = fitted.left;
        box.right = fitted.right;
        m_label4->SetBounds(box);
    }
}

void TForm2::Rescale() {
    TForm::Rescale();
    m_button1->Rescale();
    FitAddress();
}

void TForm2::Show() {
    ShowForm();
    SetFocus(m_button1->Handle());
}

void TForm2::Button1Click() {
    ShowWindow(Handle(), SW_HIDE);
}

LRESULT TForm2::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // Closing only hides it; it lives as long as the program.
        Button1Click();
        return 0;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

void TForm2::Command(int id, int code, HWND) {
    if (id == Button1Id && code == BN_CLICKED) {
        Button1Click();
    }
}
