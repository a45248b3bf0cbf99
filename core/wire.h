#pragma once

#include "com_port.h"
#include "core/categories.h"
#include "core/load_state.h"

#include <string>

inline constexpr char CloseMark = '#';

char StartMark(CategoryId category);

// Writes one byte with its own write call.
void SendByte(IComPort& port, char byte);

void SendCloseMark(IComPort& port);

// The exact bytes an upload of a loaded buffer puts on the line: start mark, the stored
// bytes up to and including the "$".
std::string UploadBytes(CategoryId category, const LoadState& state);
