// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every Qt window of the program shares: the program's icon, and the frame of a
// fixed-size form with its title bar, centred on the desktop. On Win32 the form class does
// the same (TForm, win32/ui/controls/form.h).

#include <QIcon>

class QWidget;

// The program's icon in every size it comes in.
QIcon ProgramIcon();

// A form of fixed size (its designed client size) with a title bar that offers the system
// menu, minimise and close but no maximise; centred on the desktop, with the program icon.
void SetUpFixedForm(QWidget* form);
