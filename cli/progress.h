// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The upload's progress on standard error: a bar redrawn on one line when standard error is a
// terminal, plain "sending" and "sent" lines for each file when it is not.

#include "upload_job.h"

#include <cstddef>
#include <optional>

class ProgressReport {
public:
    explicit ProgressReport(bool terminal) : m_terminal(terminal) {}

    // Called as the upload's bytes leave the port (see UploadProgress).
    void operator()(const UploadFile& file, std::size_t index, std::size_t sent, std::size_t total);

private:
    static constexpr std::size_t Width = 30; // the bar's length in characters

    bool m_terminal;
    std::optional<std::size_t> m_announced; // the file whose "sending" line is out
    std::size_t m_lastFilled = Width + 1;
};
