// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's upload job on the core: load every data file the way the window does,
// then send them one byte per write with the close mark after them, and say what went wrong.

#include "core/categories.h"
#include "core/clock.h"
#include "core/coder_link.h"
#include "core/com_port.h"
#include "core/load_state.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Exit codes of ctcss-upload; --help lists them.
enum class UploadExit : int {
    Ok = 0,
    Usage = 2,       // wrong or missing arguments
    FileRefused = 3, // a file could not be loaded; nothing was sent
    PortFailure = 4, // the port could not be opened; nothing was sent
    SendFailure = 5, // a byte did not go out, or the port failed to close
};

// One data file, loaded and waiting to be sent.
struct UploadFile {
    std::filesystem::path path;
    CategoryId category = CategoryId::VHF;
    LoadState state;
};

struct LoadedUploads {
    std::vector<UploadFile> files;
    // One English line per refused file, naming the file and the reason. When this is not
    // empty, nothing may be sent.
    std::vector<std::string> refusals;
};

// The category named by the file's extension, in any case (".VHF", ".Dvs").
std::optional<CategoryId> CategoryFromExtension(const std::filesystem::path& file);

// Loads every file the way the window does. `forced` overrides the extension.
LoadedUploads LoadUploads(const std::vector<std::filesystem::path>& files,
                          std::optional<CategoryId> forced);

// Every byte the coder receives for these uploads, in order: each upload's start mark and
// stored bytes up to the "$", then the close mark.
std::string LineBytes(const std::vector<UploadFile>& files);

struct SendOutcome {
    UploadExit code = UploadExit::Ok;
    std::string message; // empty on success
    // The run's bytes that have left the port for the line, close mark included: Known() and
    // the most that can have left. Bytes thrown away after a failure are not counted, nor
    // the "$" that ended an upload cut short.
    BytesLeft sent;
    // The file whose upload failed or was about to begin when the run stopped; empty when
    // every upload had gone out.
    std::string file;
    // Set when the run ends with the coder possibly still inside an upload that was cut
    // short, because its "$" could not be sent or was not known to have left: what the
    // user must do about it, in one line.
    std::string openRecord;
    // The file whose upload was cut short and then ended with its "$"; empty when none was.
    std::string endedRecord;
};

// Called as an upload's bytes leave the port: the file, its index, bytes of it that have
// left and its total.
using UploadProgress = std::function<void(const UploadFile& file, std::size_t index,
                                          std::size_t sent, std::size_t total)>;

// Opens `portName`, sends every upload one byte per write, then the close mark, and closes
// the port. Stops at the first byte that does not go out; an upload cut short after its
// start mark is then ended with "$" where the port still takes it (and its leaving is
// waited for before the port closes), and the port is closed without a close mark. `stop`
// is asked before each byte of an upload (see CoderLink::SetStopCheck): a reason stops the
// run there as a failure. `endEarlierRecord`: the user says that the coder on the port may
// still be inside a record an earlier run left open, so a "$" ends it before anything else.
SendOutcome SendUploads(IComPort& port, const std::string& portName,
                        const std::vector<UploadFile>& files, const UploadProgress& progress,
                        IClock& clock = SystemClock(), const CoderLink::StopCheck& stop = {},
                        bool endEarlierRecord = false);
