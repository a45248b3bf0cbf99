#include "wire.h"

char StartMark(CategoryId category) {
    return CategoryOf(category).startMark;
}

void SendByte(IComPort& port, char byte) {
    port.WriteStr(std::string_view(&byte, 1));
}

void SendCloseMark(IComPort& port) {
    SendByte(port, CloseMark);
}

std::string UploadBytes(CategoryId category, const LoadState& state) {
    std::string bytes(1, StartMark(category));
    for (std::int32_t i = 0; i < state.DataCount && i < DataBufferSize; ++i) {
        bytes += state.DataBuffer[static_cast<std::size_t>(i)];
        if (state.DataBuffer[static_cast<std::size_t>(i)] == DataTerminator) {
            break;
        }
    }
    return bytes;
}
