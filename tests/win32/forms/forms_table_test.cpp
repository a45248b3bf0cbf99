// SPDX-License-Identifier: GPL-3.0-or-later
// The generated window table against Qt's own reading of the same Designer forms (uic).

#include "forms_table.h"
#include "ui_ct1.h"
#include "ui_info.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// A failed geometry comparison shows the rectangles, not their bytes.
void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

// Qt needs an application object before the first widget, and allows one per process, so both
// tests share this one. QApplication keeps using argc and argv after its constructor, which is why
// they are static too.
QApplication& App() {
    static int argc = 1;
    static char name[] = "forms_table_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The names must equal the Qt class names of the controls, as they are compared with className().
const char* KindName(forms::Kind kind) {
    switch (kind) {
    case forms::Kind::TImage:
        return "TImage";
    case forms::Kind::TLabel:
        return "TLabel";
    case forms::Kind::TPanel:
        return "TPanel";
    case forms::Kind::TButton:
        return "TButton";
    case forms::Kind::TBevel:
        return "TBevel";
    case forms::Kind::TComLed:
        return "TComLed";
    case forms::Kind::TComComboBox:
        return "TComComboBox";
    }
    return "?";
}

// Gives one horizontal and one vertical flag. Left and vertically centred are the fallbacks, so an
// alignment of 0 becomes AlignLeft with AlignVCenter.
unsigned AlignmentOf(Qt::Alignment a) {
    unsigned flags = 0;
    flags |= (a & Qt::AlignHCenter) ? forms::AlignHCenter
             : (a & Qt::AlignRight) ? forms::AlignRight
                                    : forms::AlignLeft;
    flags |= (a & Qt::AlignTop)      ? forms::AlignTop
             : (a & Qt::AlignBottom) ? forms::AlignBottom
                                     : forms::AlignVCenter;
    return flags;
}

// Every designed property of `form`'s controls as uic set them up, against the table.
void ExpectMatches(QWidget& widget, const forms::Form& form) {
    EXPECT_EQ(widget.objectName(), Utf8(form.name));
    EXPECT_EQ(widget.geometry(),
              QRect(form.geometry.x, form.geometry.y, form.geometry.width, form.geometry.height));
    EXPECT_EQ(widget.windowTitle(), Utf8(form.title));
    EXPECT_EQ(widget.font().family(), Utf8(form.fontFamily));
    EXPECT_EQ(widget.property("fontHeight").toInt(), form.fontHeight);
    EXPECT_EQ(widget.property("color").toString(), Utf8(form.color));

    // Direct children in creation order, which is also the stacking order.
    std::vector<QWidget*> children;
    for (QObject* child : widget.children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            children.push_back(w);
        }
    }
    // The loop pairs widget and table entry by position, so differing counts must stop here.
    ASSERT_EQ(children.size(), form.controls.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        QWidget* w = children[i];
        const forms::Control& c = form.controls[i];
        // Adds the control's name to each failure inside the loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w->objectName(), Utf8(c.name));
        EXPECT_STREQ(w->metaObject()->className(), KindName(c.kind));
        EXPECT_EQ(w->geometry(),
                  QRect(c.geometry.x, c.geometry.y, c.geometry.width, c.geometry.height));
        // A control without this property gives an invalid QVariant, which reads as an empty
        // string and so matches an empty table entry.
        EXPECT_EQ(w->property("text").toString(), Utf8(c.text));
        EXPECT_EQ(w->font().family(), Utf8(c.fontFamily));
        const QVariant height = w->property("fontHeight");
        // A control with no height of its own takes the form's: with 12 on the form and none here,
        // the table must say 12.
        EXPECT_EQ(height.isValid() ? height.toInt() : form.fontHeight, c.fontHeight);
        EXPECT_EQ(w->font().bold(), c.bold);
        EXPECT_EQ(w->font().italic(), c.italic);
        EXPECT_EQ(w->property("fontColor").toString(), Utf8(c.fontColor));
        EXPECT_EQ(w->property("color").toString(), Utf8(c.color));
        // The window is never shown, so isVisible() would be false for each control; isHidden()
        // tells only what the form itself hides.
        EXPECT_EQ(!w->isHidden(), c.visible);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(AlignmentOf(label->alignment()), c.alignment);
        }
        // Only the file name is compared: "a/b/c.bmp" gives "c.bmp".
        EXPECT_EQ(w->property("picture").toString().section(QLatin1Char('/'), -1), Utf8(c.picture));
        EXPECT_EQ(w->property("stretch").toBool(), c.stretch);
    }

    // Tab visits the designed controls in the designed order, and no others.
    std::vector<std::string> visited;
    // front() requires a tab order that is not empty.
    QWidget* first = widget.findChild<QWidget*>(Utf8(form.tabOrder.front()));
    ASSERT_NE(first, nullptr);
    QWidget* at = first;
    // The focus chain is a ring that also holds the window and controls Tab skips, hence the
    // filter. The size bound ends the walk if the ring never leads back to the first control.
    do {
        if (at->parentWidget() == &widget && (at->focusPolicy() & Qt::TabFocus)) {
            visited.push_back(at->objectName().toStdString());
        }
        at = at->nextInFocusChain();
    } while (at != first && visited.size() <= form.controls.size());
    const std::vector<std::string> designed(form.tabOrder.begin(), form.tabOrder.end());
    EXPECT_EQ(visited, designed);
}

TEST(FormsTable, MainWindowMatchesItsForm) {
    // Must come before the widget is made.
    App();
    QWidget widget;
    Ui::TForm1 ui;
    ui.setupUi(&widget);
    ExpectMatches(widget, forms::Form1);
}

TEST(FormsTable, InfoWindowMatchesItsForm) {
    App();
    QWidget widget;
    Ui::TForm2 ui;
    ui.setupUi(&widget);
    ExpectMatches(widget, forms::Form2);
}

} // namespace
