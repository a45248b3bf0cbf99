// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The designed look on Qt: fonts, colours and the designer's named colours, turned into what
// this machine has; its Win32 twin is win32/ui/controls/look.h.

#include "core/colors.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QWidget;

// The windows were designed with Windows fonts and colours. This is the one place where
// those designs become what this machine has.

// A font of the design: family as designed ("Verdana", "MS Sans Serif", ...), character
// height in pixels. The family is replaced by an installed, metric-alike one.
QFont VclFont(const QString& family, int pixelHeight, bool bold = false, bool italic = false);

// The installed family that stands in for a designed one; unknown families pass through.
QString InstalledFamily(const QString& designedFamily);

// 0x00BBGGRR, red in the lowest byte.
QColor ToQColor(TColor color);

// A colour of the design by name: "clMaroon", "clNavy", "clWhite", "clGray" and the
// scheme colours "clBtnFace", "clInfoBk", "clBtnShadow", "clBtnHighlight", "clWindowText".
std::optional<QColor> NamedColor(const QString& name);

// Applies what the designer files say through dynamic properties, on `root` and all its
// children: "fontHeight" (pixels; the designed family, bold and italic come from the
// widget's font), "fontColor" and "color" (a named colour; "color" fills the background).
void ApplyDesignedLook(QWidget* root);
