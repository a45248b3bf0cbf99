// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bytes on the line: the program's own marks and an upload's exact bytes.

#include "categories.h"
#include "load_state.h"

#include <string>

// Every byte the program itself puts on the line, besides the data file's own bytes.

inline constexpr char CloseMark = '#';

// The byte that opens an upload of `category` on the line.
char StartMark(CategoryId category);

// The exact bytes an upload of a loaded buffer puts on the line, in order: the start mark,
// then the stored bytes up to and including the first "$" (at most the whole buffer).
std::string UploadBytes(CategoryId category, const LoadState& state);
