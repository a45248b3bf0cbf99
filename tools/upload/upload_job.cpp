/*
 * Turns a list of data files into the coder's byte stream and sends it through a port. LoadUploads
 * settles a category for each file and reads it, keeping the loaded files apart from the refusals.
 * The loaded files then go to LineBytes, which builds the whole stream in memory, or to
 * SendUploads, which writes it byte by byte. Both take an upload's bytes from UploadBytes and end
 * with CloseMark, so a change to the order in one must be made in the other. Port exceptions stop
 * at SendUploads, which turns them into an exit code and a message.
 */
#include "upload_job.h"

#include "core/wire.h"
#include "core/loader.h"

#include <string_view>

namespace {

std::string RefusalReason(const LoadResult& result) {
    switch (result.status) {
    case LoadStatus::CannotOpen:
        return "cannot open it" + (result.reason.empty() ? std::string() : ": " + result.reason);
    case LoadStatus::NoTerminator:
        return "it ends before its \"$\" end mark";
    case LoadStatus::TooLarge:
        return "it holds more than " + std::to_string(DataBufferSize) +
               " bytes up to its \"$\" end mark";
    case LoadStatus::ReadError:
        return "reading failed" + (result.reason.empty() ? std::string() : ": " + result.reason);
    // Neither value has a wording of its own, so both leave the switch for the general text below.
    case LoadStatus::Loaded:
    case LoadStatus::Cancelled:
        break;
    }
    return "it could not be loaded";
}

// Writes one byte with its own call, as the window does, and insists that it went out.
void WriteOne(IComPort& port, const std::string& portName, char byte) {
    // Any count other than 1 becomes an exception, so a time-out and a port error reach
    // SendUploads by the same path. The view points at the by-value parameter and is valid only
    // during this call.
    if (port.WriteStr(std::string_view(&byte, 1)) != 1) {
        throw EComPort(EComPort::Kind::TimedOut, portName, "write to",
                       "the byte was not accepted within the write time-out");
    }
}

} // namespace

std::optional<CategoryId> CategoryFromExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // The extension keeps its dot: "a.vhf" gives ".vhf", "a." gives "." and "a" gives an empty
    // string. The last two stop here, which also keeps substr(1) from throwing on an empty view.
    if (ext.size() < 2) {
        return std::nullopt;
    }
    return CategoryByName(std::string_view(ext).substr(1));
}

LoadedUploads LoadUploads(const std::vector<std::filesystem::path>& files,
                          std::optional<CategoryId> forced) {
    LoadedUploads out;
    out.files.reserve(files.size());
    for (const auto& path : files) {
        UploadFile file;
        file.path = path;
        const auto category = forced ? forced : CategoryFromExtension(path);
        if (!category) {
            out.refusals.push_back(path.string() +
                                   ": cannot tell its category from the extension (use "
                                   ".vhf, .uhf, .rhx or .dvs, or --category)");
            continue;
        }
        file.category = *category;
        const LoadResult result = ReadDataFile(path, file.state);
        if (!result.ok()) {
            out.refusals.push_back(path.string() + ": " + RefusalReason(result));
            // A refusal does not end the loop, so one run reports every bad file. It also means
            // that positions in out.files can differ from those in the input list.
            continue;
        }
        out.files.push_back(std::move(file));
    }
    return out;
}

std::string LineBytes(const std::vector<UploadFile>& files) {
    std::string bytes;
    for (const auto& file : files) {
        bytes += UploadBytes(file.category, file.state);
    }
    bytes += CloseMark;
    return bytes;
}

SendOutcome SendUploads(IComPort& port, const std::string& portName,
                        const std::vector<UploadFile>& files, const UploadProgress& progress) {
    SendOutcome outcome;
    try {
        port.SetPort(portName);
        port.Open();
    } catch (const std::exception& e) {
        // Covers a throwing SetPort as well as a throwing Open. No byte has been written yet, so
        // bytesSent stays 0.
        outcome.code = UploadExit::PortFailure;
        outcome.message = e.what();
        return outcome;
    }

    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string bytes = UploadBytes(files[i].category, files[i].state);
            for (std::size_t n = 0; n < bytes.size(); ++n) {
                WriteOne(port, portName, bytes[n]);
                ++outcome.bytesSent;
                // Calling an empty std::function throws, and the catch below would report that as
                // a send failure. With a callback, a three-byte upload reports 1, 2 and 3 of 3.
                if (progress) {
                    progress(files[i], i, n + 1, bytes.size());
                }
            }
        }
        // The window closes, reopens, writes "#" and closes again; the reopen puts nothing
        // on the line, so "#" right after the last "$" is what the coder sees either way.
        WriteOne(port, portName, CloseMark);
        ++outcome.bytesSent;
        // Closing belongs to the guarded part: if it throws, the outcome is SendFailure even
        // though bytesSent already counts every byte.
        port.Close();
    } catch (const std::exception& e) {
        outcome.code = UploadExit::SendFailure;
        outcome.message = e.what();
        // This second Close may throw too; its own try keeps that from escaping and leaves the
        // first message in place.
        try {
            port.Close();
        } catch (const std::exception&) {
            // The first failure is the one worth reporting.
        }
    }
    return outcome;
}
