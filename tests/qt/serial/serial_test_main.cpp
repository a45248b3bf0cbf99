// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // QSerialPort watches its descriptor with socket notifiers, which need an application.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
