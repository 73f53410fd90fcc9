/*
 * Judges a finished run by its limits and puts times, limits and process ends into words.
 * limited_run sets the limits a child starts with; verdict_on_run later holds the resulting
 * ChildEnd against a Limits, asking time_over first and describe_end last. Measured times are
 * compared in the truncated whole milliseconds that seconds_text prints, so a verdict agrees with
 * the figure shown beside it.
 */
#include "verdict.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace judge {
namespace {

// Rounds instead of truncating, since a decimal such as 1.005 times 1000 lands just under 1005 in
// binary.
std::int64_t milliseconds(double seconds) { return std::llround(seconds * 1000); }

}  // namespace

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::accepted: return "accepted";
        case Verdict::wrong_answer: return "wrong answer";
        case Verdict::time_limit_exceeded: return "time limit exceeded";
        case Verdict::runtime_error: return "runtime error";
    }
    return "";
}

ChildRun limited_run(const Limits& limits, std::string program, std::vector<std::string> args,
                     std::string input, std::string output, std::string errors) {
    ChildRun run{std::move(program), std::move(args), std::move(input), std::move(output), std::move(errors),
                 limits.memory, {}, limits.cpu, limits.wall};
    // One byte more than the limit tells a full output from one over it.
    if (limits.output) run.file_size_limit = *limits.output + 1;
    return run;
}

std::string seconds_text(std::int64_t microseconds) {
    const std::int64_t ms = microseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

std::string limit_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::optional<std::string> time_over(const ChildEnd& end, const Limits& limits) {
    // Strictly over: with a limit of 1 s, 1000999 microseconds count as 1000 ms and pass, while
    // 1001000 count as 1001 ms and fail.
    if (end.cpu_microseconds / 1000 > milliseconds(limits.cpu))
        return seconds_text(end.cpu_microseconds) + " s of CPU, over the " + limit_text(limits.cpu) + " s limit";
    if (end.wall_microseconds / 1000 >= milliseconds(limits.wall))
        return seconds_text(end.wall_microseconds) + " s of wall time, at the " + limit_text(limits.wall) +
               " s wall limit";
    return std::nullopt;
}

std::string describe_end(const ChildEnd& end) {
    switch (end.kind) {
        case ChildEnd::Kind::exited: return "exit status " + std::to_string(end.status);
        case ChildEnd::Kind::signalled: {
            const char* abbrev = sigabbrev_np(end.status);
            // Null means the number has no known abbreviation, and a std::string must not be built
            // from null.
            if (abbrev == nullptr) return "killed by signal " + std::to_string(end.status);
            return std::string("killed by SIG") + abbrev;
        }
        case ChildEnd::Kind::stopped: return "ended at the wall limit";
        case ChildEnd::Kind::interrupted: return "interrupted";
    }
    return "";
}

std::optional<RunVerdict> verdict_on_run(const ChildEnd& end, const Limits& limits, std::uintmax_t output_size) {
    // Time comes first because a run ended at a time limit also ends abnormally, and would
    // otherwise be called a runtime error.
    if (auto over = time_over(end, limits)) return RunVerdict{Verdict::time_limit_exceeded, *over};
    const std::string peak = ", peak memory " + std::to_string(end.peak_kib) + " KiB";
    // Tested before the exit, so a program killed for writing too much is told about its output,
    // not just a signal.
    if (limits.output && output_size > *limits.output)
        return RunVerdict{Verdict::runtime_error,
                          "output over " + std::to_string(*limits.output >> 20) + " MiB" + peak};
    if (end.kind != ChildEnd::Kind::exited || end.status != 0)
        return RunVerdict{Verdict::runtime_error, describe_end(end) + peak};
    return std::nullopt;
}

}  // namespace judge
