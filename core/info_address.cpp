// SPDX-License-Identifier: GPL-3.0-or-later
// The info window's download address, and the fit of its box to the text.

#include "info_address.h"

#include <algorithm>

std::string DownloadAddress(std::string_view host) {
    return std::string(host) + "/ctcssdata";
}

Edges FitAddress(Edges box, Edges inside, int needed, RightEdge edge) {
    // Qt counts the last pixel in: its width is one more than the edges' distance.
    const int onLast = edge == RightEdge::OnLastPixel ? 1 : 0;
    const int width = box.right - box.left + onLast;
    if (needed <= width) {
        return box;
    }
    const int span = std::min(needed, inside.right - inside.left + onLast) - onLast;
    const int centre = (box.left + box.right) / 2;
    Edges fitted{centre - span / 2, centre - span / 2 + span};
    if (fitted.right > inside.right) {
        fitted = {fitted.left - (fitted.right - inside.right), inside.right};
    }
    if (fitted.left < inside.left) {
        fitted = {inside.left, fitted.right + (inside.left - fitted.left)};
    }
    return fitted;
}
