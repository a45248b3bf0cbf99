#pragma once

#include "core/controls.h"

#include <QLabel>
#include <QRawFont>

#include <array>

// A text label of the windows. Its look (font, colour, alignment, visibility) is designed
// in the window's designer file.
class TLabel : public QLabel, public ILabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    void SetCaption(const std::string& caption) override;
    void SetVisible(bool visible) override { setVisible(visible); }
    void Repaint() override { repaint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A character of the label's font as the text engine lays it out on its own.
    struct Glyph {
        bool known = false;  // looked up already
        bool usable = false; // one glyph of the label's main font
        quint32 index = 0;
        qreal advance = 0;
    };

    bool PaintQuickly();
    const Glyph& GlyphOf(char16_t c);

    // Printable ASCII but the space, whose trailing width the text engine treats apart.
    static constexpr char16_t FirstQuick = u'!';
    static constexpr char16_t LastQuick = u'~';
    std::array<Glyph, LastQuick - FirstQuick + 1> m_glyphs{};
    int m_fixedPitch = -1; // unknown until the first paint after a font change
    QRawFont m_rawFont;
    qreal m_ascent = 0;
    qreal m_lineHeight = 0;
};
