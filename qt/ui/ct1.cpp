// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt main window: its controls found in the Designer form by name and handed to the
// core's main window; the designer-named handlers, the input filter and the close.

#include "ct1.h"

#include "controls/application.h"
#include "controls/look.h"
#include "controls/window_frame.h"
#include "info.h"
#include "qt/serial/port_list.h"
#include "resources.h"
#include "ui_ct1.h"

#include <QCloseEvent>

#include <array>
#include <stdexcept>
#include <utility>

namespace {

// Searches nested children too, by object name and class; a control of the right name but another
// class also counts as lacking.
template <typename Control> Control* Named(QWidget* form, std::string_view name) {
    auto* control = form->findChild<Control*>(
        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    if (control == nullptr) {
        throw std::logic_error("The main window's design lacks " + std::string(name));
    }
    return control;
}

} // namespace

TForm1::TForm1(TApplication& app, IComPort& port, QWidget* parent)
    : QWidget(parent), m_app(app), m_port(port), m_ui(std::make_unique<Ui::TForm1>()),
      m_openDialog1(this), m_line(port, [this](std::function<void()> call) {
          // Queued, so the call runs from the event loop of the window's thread, whichever thread
          // hands it over, and is dropped if the window is gone by then.
          QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      }) {
    InitResources();
    m_ui->setupUi(this);
    ApplyDesignedLook(this);
    // Fixes the form at the size it has now, so the design must have been applied before.
    SetUpFixedForm(this);

    m_ui->ComComboBox1->SetPortSource(SystemPorts);
    m_ui->ComComboBox1->SetComPort(m_port);

    std::array<PanelCycle::Controls, CategoryCount> categories{};
    for (const CategoryControlNames& names : CategoryControls) {
        auto* panel = Named<TPanel>(this, names.panel);
        // Placed by the category's value, so the order of the CategoryControls table does not
        // matter.
        categories[static_cast<std::size_t>(names.category)] = {panel,
                                                                Named<TLabel>(this, names.label)};
        // The signal carries no category, so each lambda keeps a copy of its own.
        connect(panel, &TPanel::clicked, this,
                [this, category = names.category] { m_app.Guard([&] { PanelClick(category); }); });
    }
    // Needs the panels and labels found above. IMainView is a private base, so the cast has to be
    // made here, inside the class; make_unique could not convert to it.
    m_main = std::make_unique<MainWindow>(
        m_line.link, m_line.uploads,
        MainWindow::Controls{categories, *m_ui->Button6, *m_ui->ComLed1, m_darken, m_openDialog1},
        static_cast<IMainView&>(*this), m_app, m_app);

    Connect(m_app, m_ui->Button5, &TButton::clicked, this, &TForm1::Button5Click);
    Connect(m_app, m_ui->Button6, &TButton::clicked, this, &TForm1::Button6Click);
    Connect(m_app, m_ui->Button7, &TButton::clicked, this, &TForm1::Button7Click);
    Connect(m_app, m_ui->ComLed1, &TComLed::OnChange, this, &TForm1::ComLed1Change);

    // Every control's input passes the lock of a running upload.
    for (QWidget* control : findChildren<QWidget*>()) {
        // Reaches just the controls that exist now; one created later would need the filter
        // installed too. The window itself is not among them.
        control->installEventFilter(this);
    }

    m_ui->Button5->setFocus();
}

// Defined here, where ui_ct1.h makes Ui::TForm1 complete, as unique_ptr needs to delete it.
TForm1::~TForm1() = default;

TComComboBox& TForm1::ComComboBox1() {
    return *m_ui->ComComboBox1;
}

void TForm1::PanelClick(CategoryId category) {
    m_main->PanelClick(category);
}

void TForm1::Button5Click() {
    m_main->Exit();
}

void TForm1::Button6Click() {
    m_main->Toggle(m_ui->ComComboBox1->Chosen());
}

void TForm1::Button7Click() {
    // Does nothing until SetInfoWindow has been called. show() alone would not bring forward a
    // window that is already open.
    if (m_info != nullptr) {
        m_info->show();
        m_info->raise();
        m_info->activateWindow();
    }
}

void TForm1::ComLed1Change(bool) {
    m_ui->ComLed1->update();
}

void TForm1::EnablePortList(bool enabled) {
    m_ui->ComComboBox1->setEnabled(enabled);
}

void TForm1::CloseWindow() {
    close();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (m_main && m_main->DropsInput()) {
        // Returning true keeps the event from the control. Shortcuts arrive as events of their own
        // besides the key presses, so they are listed too; painting and the rest pass.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::EndProgram(const std::string& reason, std::function<void(bool)> closed) {
    m_main->StopUploads(reason);
    // Stored before close(), which calls closeEvent at once. If that close is put off, the
    // function stays here until a later one is accepted.
    m_closed = std::move(closed);
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Read before CloseRequested(), which may end the record: open before and not after reports
    // true, while still open, or not open to begin with, reports false.
    const bool recordWasOpen = !m_main->Cycle().Busy() && m_main->RecordOpenHere();
    if (m_main->CloseRequested()) {
        event->accept();
        // Emptied before the call, so a further close event cannot report a second time.
        if (auto closed = std::exchange(m_closed, nullptr)) {
            closed(recordWasOpen && !m_main->RecordOpenHere());
        }
    } else {
        event->ignore();
    }
}
