// SPDX-License-Identifier: GPL-3.0-or-later
// The info window on Qt (TForm2), made from res/info.ui; its Win32 twin is win32/ui/info.h.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm2;
}

class TApplication;

// The info window: the program's name, where the data files can be downloaded, and the
// makers' greeting. Hidden at start; it never keeps the program running on its own.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TApplication& app, QWidget* parent = nullptr);
    ~TForm2() override;

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitAddress();

    std::unique_ptr<Ui::TForm2> m_ui;
};
