// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the Qt serial port's test programs: GoogleTest inside a QCoreApplication.
// Called as "--hold-port PATH" it is instead another program that holds a port: it opens
// PATH as the program does, says "held", and keeps it until its standard input ends.

#include "qt/serial/serial_port.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int HoldPort(const char* path) {
    TComPort port;
    try {
        port.SetPort(path);
        port.Open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-port") == 0) {
        QCoreApplication app(argc, argv);
        return HoldPort(argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // QSerialPort watches its descriptor with socket notifiers, which need an application.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
