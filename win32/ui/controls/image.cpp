// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 picture control: the picture stretched once to its box, then copied at each paint.

#include "image.h"

TImage::TImage(IControlParent& form, const forms::Control& design, HBITMAP picture)
    : TGraphicControl(form, design), m_picture(picture) {}

TImage::~TImage() {
    if (m_shown != nullptr) {
        DeleteObject(m_shown);
    }
    if (m_picture != nullptr) {
        DeleteObject(m_picture);
    }
}

void TImage::Rescale() {
    TGraphicControl::Rescale();
    if (m_shown != nullptr) {
        DeleteObject(m_shown);
        m_shown = nullptr;
    }
}

void TImage::Paint(HDC dc) {
    if (m_picture == nullptr) {
        return; // a missing picture is drawn as nothing
    }
    const RECT& box = Bounds();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    HDC source = CreateCompatibleDC(dc);
    if (m_shown == nullptr) {
        // Stretched once, smoothly, at the box's size; every paint after that is a copy.
        BITMAP info{};
        GetObjectW(m_picture, sizeof(info), &info);
        HDC target = CreateCompatibleDC(dc);
        m_shown = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ oldTarget = SelectObject(target, m_shown);
        HGDIOBJ oldSource = SelectObject(source, m_picture);
        SetStretchBltMode(target, HALFTONE);
        SetBrushOrgEx(target, 0, 0, nullptr);
        StretchBlt(target, 0, 0, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
        DeleteDC(target);
    }
    HGDIOBJ old = SelectObject(source, m_shown);
    BitBlt(dc, box.left, box.top, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}
