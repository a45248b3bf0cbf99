// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's upload job: the refusals worded in English, the bytes of a run, and the
// send that ends a record cut short with its "$" before the port closes.

#include "upload_job.h"

#include "core/coder_link.h"
#include "core/loader.h"
#include "core/texts_en.h"
#include "core/wire.h"

#include <string_view>

namespace {} // namespace

std::optional<CategoryId> CategoryFromExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // extension() keeps the dot, so "data" gives "" and "data." gives ".": neither names a
    // category. "a.vhf" gives ".vhf", looked up as "vhf".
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
            out.refusals.push_back(NoCategoryText(path.string()));
            continue;
        }
        file.category = *category;
        const LoadResult result = ReadDataFile(path, file.state);
        if (!result.ok()) {
            out.refusals.push_back(RefusalText(path.string(), result));
            continue;
        }
        out.files.push_back(std::move(file));
    }
    return out;
}

// Has to match what SendUploads sends in a plain run: one close mark after the last upload, not
// one per file. With no files the result is the close mark alone. The "$" for an earlier record is
// not included.
std::string LineBytes(const std::vector<UploadFile>& files) {
    std::string bytes;
    for (const auto& file : files) {
        bytes += UploadBytes(file.category, file.state);
    }
    bytes += CloseMark;
    return bytes;
}

SendOutcome SendUploads(IComPort& port, const std::string& portName,
                        const std::vector<UploadFile>& files, const UploadProgress& progress,
                        IClock& clock, const CoderLink::StopCheck& stop, bool endEarlierRecord) {
    SendOutcome outcome;
    try {
        port.SetPort(portName);
        port.Open();
    } catch (const std::exception& e) {
        outcome.code = UploadExit::PortFailure;
        outcome.message = e.what();
        return outcome;
    }

    CoderLink link(port, clock);
    link.SetStopCheck(stop);
    if (endEarlierRecord) {
        link.AssumeRecordOpenHere();
    }
    std::size_t current = 0;
    try {
        for (; current < files.size(); ++current) {
            const UploadFile& file = files[current];
            const std::string bytes = UploadBytes(file.category, file.state);
            const UploadOutcome sent = link.Upload(bytes, [&](std::size_t left, std::size_t total) {
                if (progress) {
                    progress(file, current, left, total);
                }
            });
            // A figure from the line's time alone is only the most that left.
            outcome.sent += sent.left;
            if (!sent.ok) {
                throw *sent.error;
            }
        }
        link.SendCloseMark();
        outcome.sent += BytesLeft{1, false, 1};
        port.Close();
        return outcome;
    } catch (const std::exception& e) {
        outcome.code = UploadExit::SendFailure;
        outcome.message = e.what();
    }

    // A record cut short would swallow whatever the coder hears next: end it with "$" while
    // the port is still ours, and wait until that "$" has left, so that the close cannot
    // drop it. No close mark: the run failed.
    std::string why;
    if (current < files.size()) {
        outcome.file = files[current].path.string();
    }
    const std::string name = current < files.size() ? outcome.file : std::string(TheLastFileText);
    if (!link.OpenRecordPorts().empty()) {
        try {
            link.EndOpenRecord();
            outcome.endedRecord = name;
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    if (!link.OpenRecordPorts().empty()) {
        outcome.openRecord = RecordLeftOpenText(name, why);
    }
    try {
        port.Close();
    } catch (const std::exception&) {
        // The first failure is the one worth reporting.
    }
    return outcome;
}
