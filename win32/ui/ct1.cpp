// SPDX-License-Identifier: GPL-3.0-or-later
#include "ct1.h"

#include "core/categories.h"
#include "core/com_port.h"
#include "image.h"
#include "info.h"
#include "label.h"
#include "resources.h"

#include <array>
#include <stdexcept>

namespace {

constexpr int ComComboBox1Id = 101;
constexpr int Button5Id = 105;
constexpr int Button6Id = 106;
constexpr int Button7Id = 107;

// Each category's panel and count label, by their names in the design.
struct CategoryControls {
    CategoryId category;
    std::string_view panel;
    std::string_view label;
};
constexpr std::array<CategoryControls, CategoryCount> CategoryNames{{
    {CategoryId::VHF, "Panel3", "Label1"},
    {CategoryId::UHF, "Panel4", "Label2"},
    {CategoryId::RH, "Panel2", "Label3"},
    {CategoryId::DV, "Panel1", "Label4"},
}};

// A function handed over by the upload's worker; lParam owns it.
constexpr UINT WM_RUN_POSTED = WM_APP + 1;
// The LED goes dark a moment after the port has closed.
constexpr UINT_PTR DarkenTimer = 1;
constexpr UINT DarkenDelayMs = 100;

} // namespace

TForm1::TForm1(TApplication& app, HINSTANCE instance, IComPort& port, TComComboBox::PortList ports)
    : TForm(forms::Form1, app, instance), m_port(port), m_link(port) {
    CreateWindowOf();
    SetIcon(ProgramIconId);
    m_openDialog1.SetOwner(Handle());

    std::array<PanelCycle::Controls, CategoryCount> controls{};
    for (const forms::Control& design : Design().controls) {
        const std::string_view name = design.name;
        switch (design.kind) {
        case forms::Kind::TImage:
            m_graphics.push_back(
                std::make_unique<TImage>(*this, design, LoadPicture(instance, design.picture)));
            break;
        case forms::Kind::TComLed: {
            auto led = std::make_unique<TComLed>(*this, design);
            m_comLed1 = led.get();
            m_graphics.push_back(std::move(led));
            break;
        }
        case forms::Kind::TLabel: {
            auto label = std::make_unique<TLabel>(*this, design);
            for (const CategoryControls& names : CategoryNames) {
                if (names.label == name) {
                    controls[static_cast<std::size_t>(names.category)].label = label.get();
                }
            }
            m_graphics.push_back(std::move(label));
            break;
        }
        case forms::Kind::TPanel: {
            const CategoryControls* owner = nullptr;
            for (const CategoryControls& names : CategoryNames) {
                if (names.panel == name) {
                    owner = &names;
                }
            }
            if (owner == nullptr) {
                throw std::logic_error("The panel " + std::string(name) + " has no category");
            }
            const CategoryId id = owner->category;
            auto panel = std::make_unique<TPanel>(*this, design, [this, id] {
                m_cycle->Click(id);
                FollowPort();
            });
            controls[static_cast<std::size_t>(id)].panel = panel.get();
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
    for (const auto& c : controls) {
        if (c.panel == nullptr || c.label == nullptr) {
            throw std::logic_error("The main window's design lacks a panel or a count label");
        }
    }
    if (!m_button5 || !m_button6 || !m_button7 || !m_comComboBox1 || m_comLed1 == nullptr) {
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

    // The port starts as "COM1", and the list shows it when the system has such a port.
    m_port.SetPort("COM1");
    m_comComboBox1->Select(m_port.Port());

    m_runner = std::make_unique<ThreadedUploadRunner>(
        m_link, [this](std::function<void()> function) { Post(std::move(function)); });
    m_cycle = std::make_unique<PanelCycle>(controls, m_openDialog1, m_link, *m_runner, app, app);
    m_connection = std::make_unique<PortConnection>(m_link, *m_button6, app, app);
    m_cycle->SetPortLostHandler([this] {
        m_connection->PortLost();
        FollowPort();
    });
    m_cycle->SetUploadEndedHandler([this] {
        FollowPort();
        if (m_closeWanted) {
            // The title bar's close box was used while the upload ran.
            PostMessageW(Handle(), WM_CLOSE, 0, 0);
        }
    });
}

TForm1::~TForm1() {
    // The worker must be done before the window that receives its calls goes.
    m_cycle.reset();
    m_runner.reset();
}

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

void TForm1::Post(std::function<void()> function) {
    auto* owned = new std::function<void()>(std::move(function));
    if (!PostMessageW(Handle(), WM_RUN_POSTED, 0, reinterpret_cast<LPARAM>(owned))) {
        delete owned; // the window has gone; nobody is left to see it
    }
}

void TForm1::FollowPort() {
    const bool open = m_port.Connected();
    EnableWindow(m_comComboBox1->Handle(), open ? FALSE : TRUE);
    if (open) {
        KillTimer(Handle(), DarkenTimer);
        m_comLed1->SetLit(true);
    } else if (m_comLed1->Lit()) {
        // Dark a moment after the close; a reopen before then keeps it lit.
        SetTimer(Handle(), DarkenTimer, DarkenDelayMs, nullptr);
    }
    m_connection->PortClosed();
}

bool TForm1::PreTranslate(MSG& message) {
    // While an upload runs, no click or key on the window's controls acts: it is dropped,
    // not kept for later. The title bar still works.
    if (m_cycle && m_cycle->Busy() &&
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
    case WM_TIMER:
        if (wParam == DarkenTimer) {
            KillTimer(Handle(), DarkenTimer);
            m_comLed1->SetLit(m_port.Connected());
            return 0;
        }
        break;
    case WM_CLOSE:
        if (m_cycle->Busy()) {
            // Closed when the upload has ended, without a close mark.
            m_closeWanted = true;
            return 0;
        }
        m_connection->WindowClosing();
        DestroyWindow(Handle());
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
    if (code != BN_CLICKED || m_cycle->Busy()) {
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

void TForm1::Button5Click() {
    // A failing "#" leaves the program running with the port open.
    struct Follow {
        TForm1& form;
        ~Follow() { form.FollowPort(); }
    } follow{*this};
    m_connection->Button5Click();
}

void TForm1::Button6Click() {
    struct Follow {
        TForm1& form;
        ~Follow() { form.FollowPort(); }
    } follow{*this};
    m_connection->Button6Click(m_comComboBox1->Text());
}

void TForm1::Button7Click() {
    if (m_info != nullptr) {
        m_info->Show();
    }
}
