// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the Qt serial port's test programs: GoogleTest inside a QCoreApplication.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // QSerialPort watches its descriptor with socket notifiers, which need an application.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
