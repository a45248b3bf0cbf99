// SPDX-License-Identifier: GPL-3.0-or-later
// The info window's download address: its text, and the box that shows it.
#pragma once

#include <string>
#include <string_view>

// The page where the data files are offered: the build's host name and "/ctcssdata".
std::string DownloadAddress(std::string_view host);

// A box's left and right edge along a line, as the toolkit counts them: Win32's right edge
// lies one past the last pixel, Qt's on it.
struct Edges {
    int left;
    int right;
};
enum class RightEdge { PastLastPixel, OnLastPixel };

// The host name is a build setting and may be longer than the designed box: then the box
// grows to `needed` pixels about its centre (centred the way the toolkit centres), as far
// as `inside` (the frame around the texts) allows, and is moved back inside it where it
// sticks out. A box wide enough stays as it is.
Edges FitAddress(Edges box, Edges inside, int needed, RightEdge edge);
