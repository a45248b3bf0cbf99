#include "label.h"

#include <QEvent>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    // Captions are shown as they stand, never as markup.
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}

void TLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_glyphs = {};
        m_fixedPitch = -1;
        m_rawFont = QRawFont();
    }
    QLabel::changeEvent(event);
}

void TLabel::paintEvent(QPaintEvent* event) {
    if (!PaintQuickly()) {
        QLabel::paintEvent(event);
    }
}

const TLabel::Glyph& TLabel::GlyphOf(char16_t c) {
    Glyph& glyph = m_glyphs[c - FirstQuick];
    if (glyph.known) {
        return glyph;
    }
    glyph.known = true;
    QTextLayout layout(QString(QChar(c)), font(), this);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (!line.isValid() || runs.size() != 1 || runs.front().glyphIndexes().size() != 1) {
        return glyph;
    }
    if (!m_rawFont.isValid()) {
        m_rawFont = runs.front().rawFont();
        m_ascent = line.ascent();
        // Unrounded, as the text engine centres a line; QTextLine::height() rounds up.
        m_lineHeight = line.ascent() + line.descent();
    }
    // A character from a fallback font would change the line's metrics: the general path.
    glyph.usable = runs.front().rawFont() == m_rawFont && line.ascent() == m_ascent &&
                   line.ascent() + line.descent() == m_lineHeight;
    glyph.index = runs.front().glyphIndexes().front();
    glyph.advance = line.horizontalAdvance();
    return glyph;
}

// The count label is repainted after every byte of an upload. QLabel lays out and shapes its
// text on every paint; a one-line caption of printable ASCII in a fixed-pitch font needs
// neither (no kerning, no ligatures, one font), so its glyphs are placed here from a cache,
// at the very positions QLabel's own drawing arrives at. Everything else takes QLabel's path.
bool TLabel::PaintQuickly() {
    const QString caption = text();
    if (caption.isEmpty() || textFormat() != Qt::PlainText || frameShape() != QFrame::NoFrame ||
        margin() != 0 || indent() > 0 || wordWrap() || buddy() != nullptr || !isEnabled() ||
        layoutDirection() != Qt::LeftToRight || testAttribute(Qt::WA_StyleSheet) ||
        (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
        return false;
    }
    const Qt::Alignment align = alignment();
    if (align & (Qt::AlignJustify | Qt::AlignBaseline)) {
        return false;
    }
    if (m_fixedPitch < 0) {
        m_fixedPitch = QFontInfo(font()).fixedPitch() ? 1 : 0;
    }
    if (m_fixedPitch == 0) {
        return false;
    }

    QList<quint32> indexes(caption.size());
    QList<QPointF> positions(caption.size());
    qreal width = 0;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const char16_t c = caption.at(i).unicode();
        if (c < FirstQuick || c > LastQuick) {
            return false;
        }
        const Glyph& glyph = GlyphOf(c);
        if (!glyph.usable) {
            return false;
        }
        indexes[i] = glyph.index;
        positions[i] = QPointF(width, 0);
        width += glyph.advance;
    }

    // The text engine's placement of one line in a rectangle, its origin kept in 1/64 pixel.
    const QRectF box = contentsRect();
    if (width > box.width() || m_lineHeight > box.height()) {
        return false; // QLabel clips what does not fit
    }
    qreal x = 0;
    if (align & Qt::AlignRight) {
        x = box.width() - width;
    } else if (align & Qt::AlignHCenter) {
        x = (box.width() - width) / 2;
    }
    qreal y = 0;
    if (align & Qt::AlignBottom) {
        y = box.height() - m_lineHeight;
    } else if (align & Qt::AlignVCenter) {
        y = (box.height() - m_lineHeight) / 2;
    }
    const auto toFixed = [](qreal v) { return static_cast<int>(v * 64) / 64.0; };
    const QPointF origin(toFixed(box.x() + x), toFixed(box.y() + y) + m_ascent);

    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    painter.drawGlyphRun(origin, run);
    return true;
}
