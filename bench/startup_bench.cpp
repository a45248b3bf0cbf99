// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the first shown window and peak memory of the program's window against a
// bare Qt Widgets window built the same way, run alternately.
//
// ctcss-bench-startup --coder PATH --bare PATH [--runs N]

#include "bench_process.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Compares three start-up variants: the bare window, the coder window, and the bare window with a
// label. Run starts them in turn, Sample launches one through RunTimed and files its figures in
// that variant's Samples, and PrintRow reduces each list to a table row relative to the bare
// window's median. The baselines can be computed only after all rounds are done, and the closing
// verdict applies this limit to the coder's start-up and memory ratios.
constexpr double TargetRatio = 1.2;

// Sample appends to all five lists together, so equal indexes belong to the same run. The peak in
// rssMiB covers the whole process life, so it need not equal anonMiB plus fileMiB, which are read
// at one moment.
struct Samples {
    std::vector<double> shown; // spawn to the end of the first paint
    std::vector<double> total; // spawn to the reaped exit
    std::vector<double> rssMiB;
    std::vector<double> anonMiB; // at the first shown window
    std::vector<double> fileMiB;
};

// Launches the program even when the run is not counted, and throws on a bad exit or report in
// either case, so a broken program already stops the benchmark during warm-up.
void Sample(const std::vector<std::string>& argv, Samples& samples, bool counted) {
    const ProcessRun run = RunTimed(argv);
    const std::string& program = argv.front();
    double exposedAt = 0;
    long anonKiB = 0;
    long fileKiB = 0;
    // The child's standard output must begin with this line, and all three numbers must parse; the
    // format has to stay in step with the one QuitOnFirstExpose prints.
    if (run.exitCode != 0 || std::sscanf(run.output.c_str(), "exposed %lf anon %ld file %ld",
                                         &exposedAt, &anonKiB, &fileKiB) != 3) {
        throw std::runtime_error(program + " did not report its first shown window (exit " +
                                 std::to_string(run.exitCode) + ")");
    }
    if (counted) {
        // The subtraction works across two processes because both stamps come from the monotonic
        // clock: the child's at its first paint, the parent's just before the spawn.
        samples.shown.push_back(exposedAt - run.startedAt);
        samples.total.push_back(run.seconds);
        samples.rssMiB.push_back(static_cast<double>(run.maxRssKiB) / 1024.0);
        samples.anonMiB.push_back(static_cast<double>(anonKiB) / 1024.0);
        samples.fileMiB.push_back(static_cast<double>(fileKiB) / 1024.0);
    }
}

// The scale changes only the printed unit: a median of 0.05 s with scale 1e3 prints as 50.00. The
// last column divides unscaled values, so bareMedian must be in the same unit as the values.
void PrintRow(const char* name, const std::vector<double>& values, double bareMedian,
              double scale) {
    const Figures f = Summarise(values);
    std::printf("%-36s %9.2f %9.2f %9.2f %7.3f\n", name, f.median * scale, f.min * scale,
                f.max * scale, f.median / bareMedian);
}

int Run(int argc, char** argv) {
    std::string coder;
    std::string bare;
    int runs = 21;
    // Arguments are read as name and value pairs; an unknown name is skipped together with its
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--coder") {
            coder = argv[i + 1];
        } else if (arg == "--bare") {
            bare = argv[i + 1];
        } else if (arg == "--runs") {
            runs = std::atoi(argv[i + 1]);
        }
    }
    // A --runs value that is not a number becomes 0 in atoi and ends here too.
    if (coder.empty() || bare.empty() || runs < 1) {
        throw std::runtime_error("usage: ctcss-bench-startup --coder PATH --bare PATH [--runs N]");
    }
    // Must happen before the first spawn, since the children inherit this environment. A platform
    // the caller has chosen is kept, and the heading below can rely on the variable being set.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    Samples coderSamples;
    Samples bareSamples;
    Samples labelSamples;
    constexpr int WarmUp = 2;
    // With the default of 21 runs this makes 23 rounds, of which rounds 0 and 1 are discarded.
    // Taking the variants in turn within a round spreads slow changes in machine load over all
    // three.
    for (int run = 0; run < runs + WarmUp; ++run) {
        Sample({bare}, bareSamples, run >= WarmUp);
        Sample({coder}, coderSamples, run >= WarmUp);
        Sample({bare, "--label"}, labelSamples, run >= WarmUp);
    }

    std::printf("Start-up to the first shown window and peak memory, QT_QPA_PLATFORM=%s; %d "
                "runs each, alternating, after %d warm-up runs.\n\n",
                std::getenv("QT_QPA_PLATFORM"), runs, WarmUp);
    std::printf("%-36s %9s %9s %9s %7s\n", "", "median", "min", "max", "/bare");
    // These medians are the divisors of the last column, so the bare window's own rows show 1.000.
    const double bareShown = Summarise(bareSamples.shown).median;
    const double bareTotal = Summarise(bareSamples.total).median;
    const double bareRss = Summarise(bareSamples.rssMiB).median;
    PrintRow("bare window: to first shown, ms", bareSamples.shown, bareShown, 1e3);
    PrintRow("ctcss-coder: to first shown, ms", coderSamples.shown, bareShown, 1e3);
    PrintRow("bare window + label: to first shown", labelSamples.shown, bareShown, 1e3);
    PrintRow("bare window: whole run, ms", bareSamples.total, bareTotal, 1e3);
    PrintRow("ctcss-coder: whole run, ms", coderSamples.total, bareTotal, 1e3);
    PrintRow("bare window + label: whole run, ms", labelSamples.total, bareTotal, 1e3);
    PrintRow("bare window: peak RSS, MiB", bareSamples.rssMiB, bareRss, 1.0);
    PrintRow("ctcss-coder: peak RSS, MiB", coderSamples.rssMiB, bareRss, 1.0);
    PrintRow("bare window + label: peak RSS, MiB", labelSamples.rssMiB, bareRss, 1.0);
    const double bareAnon = Summarise(bareSamples.anonMiB).median;
    const double bareFile = Summarise(bareSamples.fileMiB).median;
    PrintRow("bare window: anon RSS shown, MiB", bareSamples.anonMiB, bareAnon, 1.0);
    PrintRow("ctcss-coder: anon RSS shown, MiB", coderSamples.anonMiB, bareAnon, 1.0);
    PrintRow("bare + label: anon RSS shown, MiB", labelSamples.anonMiB, bareAnon, 1.0);
    PrintRow("bare window: file RSS shown, MiB", bareSamples.fileMiB, bareFile, 1.0);
    PrintRow("ctcss-coder: file RSS shown, MiB", coderSamples.fileMiB, bareFile, 1.0);
    PrintRow("bare + label: file RSS shown, MiB", labelSamples.fileMiB, bareFile, 1.0);

    // Coder medians of 110 ms and 66 MiB against 100 ms and 60 MiB would give 1.1 for both, within
    // the limit.
    const double shownRatio = Summarise(coderSamples.shown).median / bareShown;
    const double rssRatio = Summarise(coderSamples.rssMiB).median / bareRss;
    std::printf("\nctcss-coder against the bare window with a label: start-up %.3f, memory %.3f\n",
                Summarise(coderSamples.shown).median / Summarise(labelSamples.shown).median,
                Summarise(coderSamples.rssMiB).median / Summarise(labelSamples.rssMiB).median);
    std::printf("ctcss-coder against the bare window: start-up ratio %.3f, memory ratio %.3f "
                "(target <= %.1f): %s, %s\n",
                shownRatio, rssRatio, TargetRatio,
                shownRatio <= TargetRatio ? "start-up within" : "start-up MISSES",
                rssRatio <= TargetRatio ? "memory within" : "memory MISSES");
    // A missed target changes only the printed verdict; the exit status reports whether the
    // measuring itself worked.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return RunReportingFailure("ctcss-bench-startup", Run, argc, argv);
}
