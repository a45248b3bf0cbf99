// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 main window: its controls made from the design and handed to the core's main
// window, and the window's messages turned into the designer-named handlers.

#include "ct1.h"

#include "controls/label.h"
#include "core/categories.h"
#include "core/com_port.h"
#include "info.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// These ids come back as the `id` in Command and as `wParam` in WM_DRAWITEM, so they must stay
// distinct from one another.
constexpr int ComComboBox1Id = 101;
constexpr int Button5Id = 105;
constexpr int Button6Id = 106;
constexpr int Button7Id = 107;

// A function handed over by the upload's worker; lParam owns it.
constexpr UINT WM_RUN_POSTED = WM_APP + 1;

// How long the end of the session waits for an upload to stop and end its record: more than
// the longest write and the purge after it take.
constexpr ULONGLONG SessionEndBound = 10000;

} // namespace

TForm1::TForm1(TApplication& app, HINSTANCE instance, IComPort& port, TComComboBox::PortList ports)
    : TForm(forms::Form1, app, instance), m_port(port), m_darken(*this),
      m_line(port, [this](std::function<void()> function) { Post(std::move(function)); }) {
    Build();
    m_openDialog1.SetOwner(Handle());

    std::array<PanelCycle::Controls, CategoryCount> categories{};
    for (const CategoryControlNames& names : CategoryControls) {
        categories[static_cast<std::size_t>(names.category)].label = &Graphic<TLabel>(names.label);
    }
    m_comLed1 = &Graphic<TComLed>("ComLed1");
    for (const forms::Control& design : Design().controls) {
        const std::string_view name = design.name;
        switch (design.kind) {
        case forms::Kind::TPanel: {
            const std::optional<CategoryId> category = CategoryOfPanel(name);
            if (!category) {
                throw std::logic_error("The panel " + std::string(name) + " has no category");
            }
            auto panel =
                std::make_unique<TPanel>(*this, design, [this, id = *category] { PanelClick(id); });
            categories[static_cast<std::size_t>(*category)].panel = panel.get();
            m_panels.push_back(std::move(panel));
            break;
        }
        case forms::Kind::TButton:
            if (name == "Button5") {
                m_button5 = std::make_unique<TButton>(*this, design, Button5Id);
            } else if (name == "Button6") {
                m_button6 = std::make_unique<TButton>(*this, design, Button6Id);
            } else if (name == "Button7") {
                m_button7 = std::make_unique<TButton>(*this, design, Button7Id);
            }
            break;
        case forms::Kind::TComComboBox:
            m_comComboBox1 =
                std::make_unique<TComComboBox>(*this, design, ComComboBox1Id, std::move(ports));
            break;
        default:
            break;
        }
    }
    for (const auto& c : categories) {
        if (c.panel == nullptr) {
            throw std::logic_error("The main window's design lacks a category's panel");
        }
    }
    if (!m_button5 || !m_button6 || !m_button7 || !m_comComboBox1) {
        throw std::logic_error("The main window's design lacks a control");
    }
    for (const char* name : Design().tabOrder) {
        const std::string_view n = name;
        if (n == "Button5") {
            m_tabOrder.push_back(m_button5->Handle());
        } else if (n == "Button6") {
            m_tabOrder.push_back(m_button6->Handle());
        } else if (n == "Button7") {
            m_tabOrder.push_back(m_button7->Handle());
        } else if (n == "ComComboBox1") {
            m_tabOrder.push_back(m_comComboBox1->Handle());
        }
    }

    m_comComboBox1->SetComPort(m_port);

    m_main = std::make_unique<MainWindow>(m_line.link, m_line.uploads,
                                          MainWindow::Controls{categories, *m_button6,
                                                               static_cast<ILight&>(*this),
                                                               m_darken, m_openDialog1},
                                          static_cast<IMainView&>(*this), app, app);
}

TForm1::~TForm1() = default;

void TForm1::Show() {
    ShowForm();
    SetFocus(m_button5->Handle());
}

void TForm1::Rescale() {
    TForm::Rescale();
    for (const auto& panel : m_panels) {
        panel->Rescale();
    }
    m_button5->Rescale();
    m_button6->Rescale();
    m_button7->Rescale();
    m_comComboBox1->Rescale();
}

// The function is moved to the heap because it must outlive this call: PostMessageW returns before
// the window's thread handles the message. After a successful post the WM_RUN_POSTED handler owns
// it; after a failed one no handler will ever run, so it is deleted here.
void TForm1::Post(std::function<void()> function) {
    auto* owned = new std::function<void()>(std::move(function));
    if (!PostMessageW(Handle(), WM_RUN_POSTED, 0, reinterpret_cast<LPARAM>(owned))) {
        delete owned; // the window has gone; nobody is left to see it
    }
}

void TForm1::EnablePortList(bool enabled) {
    EnableWindow(m_comComboBox1->Handle(), enabled ? TRUE : FALSE);
}

// Posted, not sent, so the caller returns before the window is destroyed. The message then takes
// the same path as the title bar's close button, including the CloseRequested question.
void TForm1::CloseWindow() {
    PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TForm1::SetLit(bool lit) {
    ComLed1Change(lit);
}

bool TForm1::PreTranslate(MSG& message) {
    // While an upload runs, no click or key on the window's controls acts: it is dropped,
    // not kept for later. The title bar still works.
    if (m_main && m_main->DropsInput() &&
        (message.hwnd == Handle() || IsChild(Handle(), message.hwnd))) {
        switch (message.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
            return true;
        default:
            break;
        }
    }
    return TForm::PreTranslate(message);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RUN_POSTED: {
        std::unique_ptr<std::function<void()>> function(
            reinterpret_cast<std::function<void()>*>(lParam));
        (*function)();
        return 0;
    }
    case WM_DRAWITEM:
        if (wParam == ComComboBox1Id && m_comComboBox1) {
            m_comComboBox1->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        if (m_main->CloseRequested()) {
            DestroyWindow(Handle());
        }
        return 0;
    case WM_QUERYENDSESSION:
        // Yes: what runs is ended in order if the session does end (WM_ENDSESSION).
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            EndSession();
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

void TForm1::Command(int id, int code, HWND) {
    if (id == ComComboBox1Id) {
        if (code == CBN_DROPDOWN) {
            // An adapter plugged in since the last look is offered now.
            m_comComboBox1->Refresh();
        }
        return;
    }
    // PreTranslate sees only messages taken from the queue. A click notification that is sent
    // directly to the window bypasses it, so the same condition is tested again here.
    if (code != BN_CLICKED || m_main->DropsInput()) {
        return;
    }
    switch (id) {
    case Button5Id:
        Button5Click();
        break;
    case Button6Id:
        Button6Click();
        break;
    case Button7Id:
        Button7Click();
        break;
    default:
        break;
    }
}

void TForm1::EndSession() {
    // Windows ends the program as soon as this returns. The upload under way stops before
    // its next byte; its end comes to this thread as a posted message, so messages are let
    // through meanwhile (input is dropped while it runs). Then the window closes as by its
    // title bar: a record left open is ended with its "$", and no close mark goes out.
    // Nobody is left to answer a box.
    App().SilenceBoxes();
    m_main->StopUploads("the end of the Windows session");
    const ULONGLONG deadline = GetTickCount64() + SessionEndBound;
    while (m_main->DropsInput() && GetTickCount64() < deadline) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT && !PreTranslate(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    if (!m_main->DropsInput()) {
        m_main->CloseRequested();
    }
}

void TForm1::PanelClick(CategoryId category) {
    m_main->PanelClick(category);
}

void TForm1::Button5Click() {
    m_main->Exit();
}

void TForm1::Button6Click() {
    m_main->Toggle(m_comComboBox1->Chosen());
}

void TForm1::Button7Click() {
    // Null until SetInfoWindow has been called; the button does nothing before that.
    if (m_info != nullptr) {
        m_info->Show();
    }
}

void TForm1::ComLed1Change(bool lit) {
    m_comLed1->SetLit(lit);
}
