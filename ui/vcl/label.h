#pragma once

#include "transfer/controls.h"

#include <QLabel>

// A text label of the windows. Its look (font, colour, alignment, visibility) is designed
// in the window's designer file.
class TLabel : public QLabel, public ILabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    void SetCaption(const std::string& caption) override;
    void SetVisible(bool visible) override { setVisible(visible); }
    void Repaint() override { repaint(); }
};
