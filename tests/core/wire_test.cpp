#include "core/wire.h"

#include "tests/fakes/fakes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Protocol, UploadBytesAreStartMarkThenTheStoredBytesToTheTerminator) {
    const struct {
        CategoryId category;
        const char* stored;
        const char* wire;
    } cases[] = {
        {CategoryId::VHF, "AB$", "<AB$"},
        {CategoryId::UHF, "x$", ">x$"},
        {CategoryId::RH, "#$", "[#$"},
        {CategoryId::DV, "$", "]$"},
    };
    for (const auto& c : cases) {
        LoadState state;
        std::memcpy(state.DataBuffer.data(), c.stored, std::strlen(c.stored));
        state.DataCount = static_cast<std::int32_t>(std::strlen(c.stored));
        EXPECT_EQ(UploadBytes(c.category, state), c.wire);
    }
}

TEST(Protocol, EveryByteIsItsOwnWriteCall) {
    EventLog log;
    FakeComPort port(log);
    port.Open();
    SendByte(port, '\0');
    SendCloseMark(port);
    EXPECT_EQ(port.writeCalls, 2);
    EXPECT_EQ(port.Received("COM1"), std::string("\0#", 2));
}
