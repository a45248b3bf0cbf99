// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every SerialDevice promises the port skeleton, as typed tests that any device can be
// put under. A rig opens its device with an exact-counting driver of DriverBuffer() bytes
// beneath it, reads what reached the far end, and can stop and restart the line:
//
//   struct Rig {
//       std::unique_ptr<SerialDevice> Open();
//       std::string Arrived(std::size_t bytes, std::chrono::milliseconds timeout);
//       void StallLine(bool stalled);
//       std::size_t DriverBuffer() const;
//   };
//
// and a test file instantiates them:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, SerialDeviceContract, ::testing::Types<Rig>);

#include "core/line_settings.h"
#include "core/serial_port_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

template <typename Rig> class SerialDeviceContract : public ::testing::Test {
protected:
    void WriteEach(SerialDevice& device, const std::string& bytes) {
        for (const char byte : bytes) {
            const auto written = device.Write(std::string_view(&byte, 1), WriteTimeout(1));
            ASSERT_EQ(written.taken, 1u);
            ASSERT_FALSE(written.timedOut);
        }
    }

    Rig rig;
};

TYPED_TEST_SUITE_P(SerialDeviceContract);

using namespace std::chrono_literals;

TYPED_TEST_P(SerialDeviceContract, TheLineCarriesEveryByteInOrderAtItsOwnPace) {
    auto device = this->rig.Open();
    std::string bytes;
    for (int i = 0; i < 480; ++i) { // a quarter of a second on the line
        bytes += static_cast<char>('!' + i % 90);
    }
    const auto start = std::chrono::steady_clock::now();
    this->WriteEach(*device, bytes);
    EXPECT_GT(device->OutputQueued(), 0) << "the line took it all at once";

    EXPECT_TRUE(device->WaitUntilSent(5s));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The driver confirmed only once the line can have carried the last byte.
    EXPECT_GE(waited, LineTime(bytes.size()) - 2ms);
    EXPECT_EQ(device->OutputQueued(), 0);
    EXPECT_EQ(this->rig.Arrived(bytes.size(), 2s), bytes);
    device->Close();
}

TYPED_TEST_P(SerialDeviceContract, TheQueueCountsWhatWaitsAndAPurgeThrowsItAway) {
    auto device = this->rig.Open();
    this->rig.StallLine(true);
    this->WriteEach(*device, "0123456789");
    EXPECT_EQ(device->OutputQueued(), 10);
    device->PurgeOutput();
    EXPECT_EQ(device->OutputQueued(), 0);
    this->rig.StallLine(false);

    this->WriteEach(*device, "#");
    EXPECT_TRUE(device->WaitUntilSent(2s));
    EXPECT_EQ(this->rig.Arrived(1, 2s), "#") << "purged bytes went out";
    device->Close();
}

TYPED_TEST_P(SerialDeviceContract, AStalledLineBoundsTheWriteAndTheDrainAndDiscardsNothing) {
    auto device = this->rig.Open();
    this->rig.StallLine(true);
    const std::string taken(this->rig.DriverBuffer(), 'q');
    const auto written = device->Write(taken + "XYZ", 300ms);
    EXPECT_TRUE(written.timedOut);
    EXPECT_EQ(written.taken, taken.size());
    EXPECT_FALSE(device->WaitUntilSent(200ms));
    EXPECT_EQ(device->OutputQueued(), static_cast<int>(taken.size()));

    this->rig.StallLine(false);
    EXPECT_TRUE(device->WaitUntilSent(10s));
    EXPECT_EQ(this->rig.Arrived(taken.size(), 2s), taken);
    device->Close();
}

TYPED_TEST_P(SerialDeviceContract, ClosedItCanBeOpenedAgain) {
    auto device = this->rig.Open();
    device->Close();
    device.reset();
    auto again = this->rig.Open();
    this->WriteEach(*again, "$");
    EXPECT_TRUE(again->WaitUntilSent(2s));
    EXPECT_EQ(this->rig.Arrived(1, 2s), "$");
    again->Close();
}

REGISTER_TYPED_TEST_SUITE_P(SerialDeviceContract, TheLineCarriesEveryByteInOrderAtItsOwnPace,
                            TheQueueCountsWhatWaitsAndAPurgeThrowsItAway,
                            AStalledLineBoundsTheWriteAndTheDrainAndDiscardsNothing,
                            ClosedItCanBeOpenedAgain);
