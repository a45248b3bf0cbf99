#pragma once

#include "core/com_port.h"
#include "core/categories.h"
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
    std::string message;       // empty on success
    std::size_t bytesSent = 0; // bytes the port reported written, close mark included
};

// Called after every byte of an upload: the file, its index, bytes sent of it and its total.
using UploadProgress = std::function<void(const UploadFile& file, std::size_t index,
                                          std::size_t sent, std::size_t total)>;

// Opens `portName`, sends every upload one byte per write, then the close mark, and closes
// the port. Stops at the first byte that does not go out; the port is then closed without
// a close mark, since the coder would take a "#" inside a broken upload for data.
SendOutcome SendUploads(IComPort& port, const std::string& portName,
                        const std::vector<UploadFile>& files, const UploadProgress& progress);
