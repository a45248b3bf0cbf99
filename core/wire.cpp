// SPDX-License-Identifier: GPL-3.0-or-later
// An upload's bytes on the line: the start mark, then the stored bytes up to the "$".

#include "wire.h"

char StartMark(CategoryId category) {
    return CategoryOf(category).startMark;
}

std::string UploadBytes(CategoryId category, const LoadState& state) {
    std::string bytes(1, StartMark(category));
    for (const char byte : state.DataBuffer) {
        bytes += byte;
        if (byte == DataTerminator) {
            break;
        }
    }
    return bytes;
}
