// SPDX-License-Identifier: GPL-3.0-or-later
// The English texts the core composes for a user: the message of each port failure and
// window-system failure (what ctcss-upload prints), the adapters without a port as
// ctcss-upload --list-ports shows them, the program that holds a port, and why a chosen data
// file is no file. The windows speak Hungarian (core/texts_hu.h).
#pragma once

#include "core/failure_kinds.h"

#include <cstddef>
#include <filesystem>
#include <string>

struct AdapterFault;
struct LockFileTrouble;
struct PortHolder;

// "Cannot open serial port "COM5": <reason>"
std::string PortFailureEnglishText(const std::string& port, PortAction action,
                                   const std::string& reason);

// "Cannot create the window "Info": <reason>"
std::string WindowSystemEnglishText(WindowSystemSubject subject, const std::string& name,
                                    const std::string& reason);

// The adapter and its state, for ctcss-upload --list-ports:
// "USB serial adapter (Prolific PL2303): not working (code 10)".
std::string AdapterEnglishText(const AdapterFault& fault);

// "fldigi (PID 4711) has it open", for the English reason.
std::string HolderEnglishText(const PortHolder& holder);

// A file under the port's lock name that names no running program, and how to clear it:
// "the lock file /var/lock/LCK..ttyUSB0 names no running program: it is empty; ...".
std::string LockTroubleEnglishText(const LockFileTrouble& trouble);

// Why a data file cannot be loaded when its name is no regular file:
// "not a regular file (a named pipe)".
std::string NotAFileEnglishText(std::filesystem::file_type type);

// A count of bytes in a reason, as a driver reported it: "1 byte", "12 bytes", "-1 bytes".
std::string BytesEnglishText(long long count);

// What a failure left unsent, in a reason: "the byte was not sent", "12 bytes were not sent".
std::string UnsentEnglishText(std::size_t unsent);
