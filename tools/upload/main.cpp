// ctcss-upload: sends data files to the coder from the command line, byte for byte as the
// window does.

#include "ctcss_version.h"
#include "qt/serial/serial_port.h"
#include "terminal.h"
#include "upload_job.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns a command line into one upload run whose result is the process exit status. Control in
// main passes through a chain of early returns: parse the options, answer help, version or port
// listing, check the arguments, load the files, then either write the bytes to standard output or
// hand them to SendUploads. Loading comes before both outputs, so a refusal ends the run before
// SendUploads is called. During sending, SendUploads calls back into ProgressReport, which keeps
// the state of the bar between calls. Errors and progress go to stderr, which keeps them out of
// the bytes a dry run puts on stdout.
constexpr const char* Description =
    "Sends CTCSS - DTMF coder data files (.vhf, .uhf, .rhx, .dvs) to the coder on PORT,\n"
    "in the order given, then the close mark \"#\". Every file is loaded first; if any one\n"
    "is refused, nothing is sent.\n"
    "\n"
    "Exit status:\n"
    "  0  every byte went out\n"
    "  2  usage error\n"
    "  3  a file was refused (nothing sent)\n"
    "  4  the port could not be opened (nothing sent)\n"
    "  5  sending failed part-way, or the port failed to close";

int Exit(UploadExit code) {
    return static_cast<int>(code);
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "ctcss-upload: %s\n", message.c_str());
}

// Redraws one line on a terminal; plain start and end lines when stderr is not one.
class ProgressReport {
public:
    explicit ProgressReport(bool terminal) : m_terminal(terminal) {}

    // Expects total above zero and sent no greater than total: total is a divisor, and Width -
    // filled is unsigned and would wrap round.
    void operator()(const UploadFile& file, std::size_t, std::size_t sent, std::size_t total) {
        const std::string name = file.path.filename().string();
        const std::string category(CategoryOf(file.category).name);
        if (!m_terminal) {
            // When stderr goes to a log, the calls between the first and last byte print nothing,
            // so the log gets no carriage returns or half-drawn bars.
            if (sent == 1) {
                std::fprintf(stderr, "sending %s (%s, %zu bytes)\n", name.c_str(), category.c_str(),
                             total);
            } else if (sent == total) {
                std::fprintf(stderr, "sent %s\n", name.c_str());
            }
            return;
        }
        // Integer division rounds down, so the thirtieth mark appears only with the last byte.
        // With 300 bytes, 64 sent gives 6 marks, 69 still gives 6 and 70 gives 7.
        const std::size_t filled = sent * Width / total;
        // Skips calls that would barely change the line. After a redraw at 64 of 300 bytes, byte
        // 65 still fills 6 marks and is no multiple of 64, so it is dropped; byte 70 fills a
        // seventh mark and is drawn. Multiples of 64 keep the byte count moving in large files,
        // where one mark covers many bytes.
        if (sent != total && filled == m_lastFilled && sent % 64 != 0) {
            return;
        }
        m_lastFilled = filled;
        // The carriage return goes back to the start of the line, and the name is padded or cut to
        // 24 bytes, so each redraw covers the one before it.
        std::fprintf(stderr, "\r%-24.24s %s [%s%s] %5zu/%zu", name.c_str(), category.c_str(),
                     std::string(filled, '#').c_str(), std::string(Width - filled, '.').c_str(),
                     sent, total);
        if (sent == total) {
            std::fputc('\n', stderr);
            m_lastFilled = Width + 1;
        }
        // The unfinished line has no newline, so it is flushed explicitly to show at once.
        std::fflush(stderr);
    }

private:
    bool m_terminal;
    // One more than a full bar, a value filled cannot reach, so the first call for a file gets
    // past the redraw check.
    std::size_t m_lastFilled = Width + 1;
    static constexpr std::size_t Width = 30;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ctcss-upload"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CTCSS_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        {"p", "port"}, "Serial port to send to (ttyS0, /dev/ttyUSB0, COM3).", "PORT");
    const QCommandLineOption categoryOption(
        {"c", "category"},
        "Category of a single FILE whose extension does not tell it: vhf, uhf, rhx or dvs.",
        "CATEGORY");
    const QCommandLineOption dryRunOption(
        {"n", "dry-run"},
        "Write the exact bytes the port would receive to standard output; no port is opened.");
    const QCommandLineOption listOption("list-ports", "List the system's serial ports and exit.");
    parser.addOption(portOption);
    parser.addOption(categoryOption);
    parser.addOption(dryRunOption);
    parser.addOption(listOption);
    parser.addPositionalArgument("FILE", "Data files to send, in this order.", "FILE...");

    // parse() only reports errors, whereas process() would end the program with its own status;
    // this way a bad option returns the usage status. It also leaves help and version to be
    // handled below.
    if (!parser.parse(QCoreApplication::arguments())) {
        Fail(parser.errorText().toStdString() + " (see --help)");
        return Exit(UploadExit::Usage);
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // showHelp and showVersion end the process themselves, so control does not continue to the
        // argument checks.
        parser.showHelp(0);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parser.showVersion();
    }

    if (parser.isSet(listOption)) {
        for (const auto& info : SystemPorts()) {
            if (info.description.empty()) {
                std::printf("%s\n", info.name.c_str());
            } else {
                std::printf("%s\t%s\n", info.name.c_str(), info.description.c_str());
            }
        }
        return Exit(UploadExit::Ok);
    }

    const QStringList names = parser.positionalArguments();
    const bool dryRun = parser.isSet(dryRunOption);
    if (names.isEmpty()) {
        Fail("no data file given (see --help)");
        return Exit(UploadExit::Usage);
    }
    // A dry run needs no port. If both options are given, the dry run wins, because it returns
    // before the port name is read.
    if (!dryRun && !parser.isSet(portOption)) {
        Fail("no port given: use --port PORT, or --dry-run (see --help)");
        return Exit(UploadExit::Usage);
    }
    // Stays empty without --category, which tells LoadUploads that no category was imposed.
    std::optional<CategoryId> forced;
    if (parser.isSet(categoryOption)) {
        const std::string text = parser.value(categoryOption).toStdString();
        forced = CategoryByName(text);
        if (!forced) {
            Fail("unknown category \"" + text + "\": use vhf, uhf, rhx or dvs");
            return Exit(UploadExit::Usage);
        }
        // LoadUploads takes one forced category for the whole list, so it is accepted only when
        // the list holds a single file.
        if (names.size() != 1) {
            Fail("--category applies to a single file only");
            return Exit(UploadExit::Usage);
        }
    }

    std::vector<std::filesystem::path> paths;
    for (const QString& name : names) {
        paths.emplace_back(QFile::encodeName(name).toStdString());
    }
    const LoadedUploads loaded = LoadUploads(paths, forced);
    if (!loaded.refusals.empty()) {
        // Prints every refusal, so the user can correct several files after one run.
        for (const auto& refusal : loaded.refusals) {
            Fail("refused " + refusal);
        }
        Fail("nothing was sent");
        return Exit(UploadExit::FileRefused);
    }

    if (dryRun) {
        const std::string bytes = LineBytes(loaded.files);
        // The flush is checked as well, because buffered output may fail only when it is really
        // written, for example on a full disk.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0) {
            Fail("cannot write to standard output");
            return Exit(UploadExit::SendFailure);
        }
        return Exit(UploadExit::Ok);
    }

    const std::string portName = parser.value(portOption).toStdString();
    TComPort port;
    ProgressReport progress(StderrIsTerminal());
    const SendOutcome outcome =
        SendUploads(port, portName, loaded.files,
                    [&progress](const UploadFile& f, std::size_t i, std::size_t sent,
                                std::size_t total) { progress(f, i, sent, total); });
    if (outcome.code != UploadExit::Ok) {
        Fail(outcome.message);
        // Only this code can leave part of the data sent, so it reports a count; the total comes
        // from LineBytes, the same sequence a dry run writes.
        if (outcome.code == UploadExit::SendFailure) {
            Fail(std::to_string(outcome.bytesSent) + " of " +
                 std::to_string(LineBytes(loaded.files).size()) + " bytes went out");
        } else {
            Fail("nothing was sent");
        }
        return Exit(outcome.code);
    }
    std::fprintf(stderr, "sent %zu file(s) and the close mark to %s (%zu bytes)\n",
                 loaded.files.size(), portName.c_str(), outcome.bytesSent);
    return Exit(UploadExit::Ok);
}
