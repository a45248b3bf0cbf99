// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/controls.h"
#include "core/port_list.h"
#include "forms_table.h"
#include "look.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TForm;

// Controls without a window of their own (picture, bevel, label, LED): their form paints
// them, in creation order, so a label is drawn over the picture beneath it and shows it
// through wherever it has no text.
class TGraphicControl {
public:
    TGraphicControl(TForm& form, const forms::Control& design);
    virtual ~TGraphicControl() = default;
    TGraphicControl(const TGraphicControl&) = delete;
    TGraphicControl& operator=(const TGraphicControl&) = delete;

    const forms::Control& Design() const { return m_design; }
    const RECT& Bounds() const { return m_bounds; }
    void SetBounds(const RECT& bounds);
    bool Visible() const { return m_visible; }
    void SetVisibleFlag(bool visible);
    virtual void Paint(HDC dc) = 0;
    // The form's screen changed its dots per inch: place and draw at the new size.
    virtual void Rescale();

protected:
    // Asks the form to paint this control's box again; `now` paints it before returning.
    void Invalidate(bool now = false);
    TForm& Form() const { return m_form; }

private:
    TForm& m_form;
    const forms::Control& m_design;
    RECT m_bounds;
    bool m_visible;
};

// A picture stretched over its box.
class TImage : public TGraphicControl {
public:
    TImage(TForm& form, const forms::Control& design, HBITMAP picture);
    ~TImage() override;
    void Paint(HDC dc) override;
    void Rescale() override;

private:
    HBITMAP m_picture;
    HBITMAP m_shown = nullptr; // the picture at the box's size, made on first paint
};

// A lowered one-pixel frame: shadow on the top and left, highlight on the right and bottom.
class TBevel : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    void Paint(HDC dc) override;
};

// A caption in the designed font, colour and alignment; transparent unless the design gives
// it a colour of its own.
class TLabel : public TGraphicControl, public ILabel {
public:
    TLabel(TForm& form, const forms::Control& design);
    void SetCaption(const std::string& caption) override;
    void SetVisible(bool visible) override;
    void Repaint() override;
    void Paint(HDC dc) override;
    void Rescale() override;

    const std::wstring& Text() const { return m_text; }
    // The width the caption needs in its font, in pixels.
    int TextWidth() const;

private:
    std::wstring m_text;
    FontHandle m_font;
    COLORREF m_textColor;
};

// The green light that shows whether the port is open.
class TComLed : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    bool Lit() const { return m_lit; }
    void SetLit(bool lit);
    void Paint(HDC dc) override;

private:
    bool m_lit = false;
};

// A category panel: a window of its own, two raised bevels of 2 pixels, filled with its
// colour, the caption centred in bold white. It takes no focus and looks the same disabled.
// A double click is one click.
class TPanel : public IPanel {
public:
    TPanel(TForm& form, const forms::Control& design, std::function<void()> onClick);
    ~TPanel() override;
    TPanel(const TPanel&) = delete;
    TPanel& operator=(const TPanel&) = delete;

    HWND Handle() const { return m_window; }
    TColor Color() const { return m_color; }
    const std::wstring& Caption() const { return m_caption; }

    void SetColor(TColor color) override;
    void SetCaption(const std::string& caption) override;
    void SetEnabled(bool enabled) override;
    void Repaint() override;
    void Rescale();

    static constexpr int BevelWidth = 2;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc, const RECT& client);

    TForm& m_form;
    const forms::Control& m_design;
    HWND m_window = nullptr;
    FontHandle m_font;
    TColor m_color = clGray;
    std::wstring m_caption;
    bool m_pressed = false;
    std::function<void()> m_onClick;
};

// A push button (the system's BUTTON). Enter presses it like Space; a held key presses it
// once.
class TButton : public ICaption {
public:
    TButton(TForm& form, const forms::Control& design, int id);
    HWND Handle() const { return m_window; }
    void SetCaption(const std::string& caption) override;
    void Rescale();

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);
    TForm& m_form;
    const forms::Control& m_design;
    HWND m_window = nullptr;
    FontHandle m_font;
};

// The port list: a drop-down list of the system's serial ports that cannot be typed into.
// The box keeps its designed width and shows the chosen port's name; the drop-down names
// the device behind each port and is as wide as its longest entry needs.
class TComComboBox {
public:
    using PortList = std::function<std::vector<PortInfo>()>;

    TComComboBox(TForm& form, const forms::Control& design, int id, PortList ports);
    HWND Handle() const { return m_window; }

    // Reads the system's ports again, keeping the chosen one when it is still there.
    void Refresh();
    // Selects the port `name` (compared without regard to case); nothing when not listed.
    bool Select(const std::string& name);
    // The chosen port's name; empty when none is chosen.
    std::string Text() const;
    // What the drop-down shows for each port, in list order.
    std::vector<std::string> ListTexts() const;
    void Rescale();
    // Draws one entry (WM_DRAWITEM): the name in the box, the name and device in the list.
    void Draw(const DRAWITEMSTRUCT& item) const;

private:
    void Fill(const std::vector<PortInfo>& ports);
    // Position, font and item heights at the form's dots per inch.
    void Place();
    // The drop-down's width: the box's, or more where an entry needs it.
    void FitDropDown();

    TForm& m_form;
    const forms::Control& m_design;
    HWND m_window = nullptr;
    FontHandle m_font;
    PortList m_ports;
    std::vector<PortInfo> m_entries; // as listed
};
