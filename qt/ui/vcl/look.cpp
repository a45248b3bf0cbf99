// SPDX-License-Identifier: GPL-3.0-or-later
#include "look.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <array>
#include <utility>

namespace {

// Liberation is metric-compatible with the Microsoft core fonts, so text keeps the width
// the windows were laid out for; Verdana has no such twin and DejaVu Sans is the closest.
constexpr std::array<std::pair<const char*, const char*>, 5> FamilyMap{{
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Serif", "Liberation Serif"},
    {"Verdana", "DejaVu Sans"},
}};

} // namespace

// The comparison ignores case, so "arial" also gives "Liberation Sans". A family without a row
// comes back unchanged, which also lets an already mapped name pass through a second time
// unharmed.
QString InstalledFamily(const QString& designedFamily) {
    for (const auto& [designed, installed] : FamilyMap) {
        if (designedFamily.compare(QLatin1String(designed), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(installed);
        }
    }
    return designedFamily;
}

// Builds a fresh font from these four values alone, so other attributes of a designed font, such
// as underline, are not carried over. The height is in pixels and must be above zero, as Qt
// refuses other sizes.
QFont VclFont(const QString& family, int pixelHeight, bool bold, bool italic) {
    QFont font(InstalledFamily(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QColor ToQColor(TColor color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

// Names match with their exact case, fixed colours first. An unknown name, or the text of a
// property that was never set, gives nullopt, which callers take as "leave the colour alone".
std::optional<QColor> NamedColor(const QString& name) {
    static const std::array<std::pair<const char*, TColor>, 4> fixed{{
        {"clGray", clGray},
        {"clMaroon", clMaroon},
        {"clNavy", clNavy},
        {"clWhite", clWhite},
    }};
    for (const auto& [n, c] : fixed) {
        if (name == QLatin1String(n)) {
            return ToQColor(c);
        }
    }
    // Scheme colours follow the desktop's palette, as they followed the Windows scheme.
    const QPalette palette = QApplication::palette();
    // Only the roles are kept between calls; the colours are read from the palette each time, so a
    // later call sees a changed scheme.
    static const std::array<std::pair<const char*, QPalette::ColorRole>, 5> scheme{{
        {"clBtnFace", QPalette::Button},
        {"clInfoBk", QPalette::ToolTipBase},
        {"clBtnShadow", QPalette::Dark},
        {"clBtnHighlight", QPalette::Light},
        {"clWindowText", QPalette::WindowText},
    }};
    for (const auto& [n, role] : scheme) {
        if (name == QLatin1String(n)) {
            return palette.color(QPalette::Active, role);
        }
    }
    return std::nullopt;
}

namespace {

void ApplyTo(QWidget* widget) {
    const QVariant height = widget->property("fontHeight");
    if (height.isValid()) {
        const QFont designed = widget->font();
        widget->setFont(
            VclFont(designed.family(), height.toInt(), designed.bold(), designed.italic()));
    }
    if (const auto color = NamedColor(widget->property("fontColor").toString())) {
        QPalette palette = widget->palette();
        // Labels draw with WindowText and buttons with ButtonText, so both are set whatever the
        // widget is.
        palette.setColor(QPalette::WindowText, *color);
        palette.setColor(QPalette::ButtonText, *color);
        widget->setPalette(palette);
    }
    if (const auto color = NamedColor(widget->property("color").toString())) {
        // Read again here, so that a font colour set just above is kept.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, *color);
        widget->setPalette(palette);
        // A child widget does not fill its background by default; without this the Window colour
        // would not show.
        widget->setAutoFillBackground(true);
    }
}

} // namespace

// Needs the designer form's properties and children in place, so it comes after setupUi. The
// search goes through all levels below the root.
void ApplyDesignedLook(QWidget* root) {
    ApplyTo(root);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        ApplyTo(child);
    }
}
