// SPDX-License-Identifier: GPL-3.0-or-later
// Every English text a user reads, in one place: the message of each port failure and
// window-system failure, the adapters without a port as ctcss-upload --list-ports shows
// them, the program that holds a port, why a chosen data file is no file, and ctcss-upload's
// help, messages and progress. The windows speak Hungarian (core/texts_hu.h).
#pragma once

#include "core/failure_kinds.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct AdapterFault;
struct LoadResult;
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

// --- ctcss-upload -----------------------------------------------------------------------

// The help: "Usage: PROGRAM [options] FILE...", what it does, its exit status and its
// options, with the port examples of Windows or of the others.
std::string UploadHelpText(const std::string& program, bool windows);

// A command line that cannot be run.
std::string UnexpectedValueText(const std::string& option);
std::string MissingValueText(const std::string& arg);
std::string UnknownOptionsText(const std::vector<std::string>& options);
std::string SeeHelpText(const std::string& message); // "... (see --help)"
std::string UnknownCategoryText(const std::string& category);
inline constexpr const char* CategoryForOneFileText = "--category applies to a single file only";
inline constexpr const char* NoFileText = "no data file given (see --help)";
inline constexpr const char* NoPortText =
    "no port given: use --port PORT, or --dry-run (see --help)";

// A file that is not sent, and why.
std::string RefusedText(const std::string& refusal); // "refused FILE: why"
std::string NoCategoryText(const std::string& file);
std::string RefusalText(const std::string& file, const LoadResult& result);

// How a run ended.
inline constexpr const char* NothingSentText = "nothing was sent";
inline constexpr const char* CannotWriteOutputText = "cannot write to standard output";
// Of `total` bytes, what went out: "1333", "at most 1333", "between 500 and 1333".
std::string BytesWentOutText(std::size_t known, std::size_t most, std::size_t total);
std::string SentText(std::size_t files, const std::string& port, std::size_t bytes);
// A stop the user asked for (`by`: "SIGINT", "Ctrl-C"), and when it came.
std::string StoppedText(const std::string& by);
std::string StoppedBeforeSendingText(const std::string& by);
std::string StoppedAfterEverythingText(const std::string& by);
std::string StoppedWithText(const std::string& by, const std::string& what);
std::string StoppedDuringText(const std::string& by, const std::string& file);
std::string StoppedBeforeFileText(const std::string& by, const std::string& file);
// The record of `file`, cut short and ended with its "$"; or left open, `why` the "$" did
// not go out (may be empty).
std::string CutAndEndedText(const std::string& file);
std::string RecordLeftOpenText(const std::string& file, const std::string& why);
inline constexpr const char* TheLastFileText = "the last file";
// A second stop, said from a signal handler: a plain array.
inline constexpr char StoppedAtOnceText[] =
    "ctcss-upload: stopped at once by a second signal; the coder may still be inside the "
    "upload that was under way: switch it off and on, then send the file again\n";

// The progress without a terminal: one line as a file starts, one as it ends.
std::string SendingFileText(const std::string& file, const std::string& category,
                            std::size_t bytes);
std::string SentFileText(const std::string& file);

// --- ctcss-coder's command line (its --help) ----------------------------------------------

inline constexpr const char* ProgramDescriptionText =
    "Data-update program of the CTCSS - DTMF coder. Without options it offers the system's "
    "serial ports.";
inline constexpr const char* PortOptionHelpText =
    "Adds PATH to the port list, after the system's ports, and selects the first one given. "
    "May be repeated.";
inline constexpr const char* DemoOptionHelpText =
    "Starts a simulated coder on a pseudo-terminal, selects its port and shows what it "
    "receives in a window of its own.";
