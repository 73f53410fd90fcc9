// The verdict on one run, decided in one place from what was measured
// against the limits, and the texts that show times and ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "child.h"

namespace judge {

enum class Verdict { accepted, wrong_answer, time_limit_exceeded, runtime_error };
constexpr Verdict all_verdicts[] = {Verdict::accepted, Verdict::wrong_answer, Verdict::time_limit_exceeded,
                                    Verdict::runtime_error};

const char* verdict_name(Verdict verdict);

struct Limits {
    double cpu = 1;   // seconds, a whole number of milliseconds
    double wall = 3;  // seconds, a whole number of milliseconds
    std::optional<rlim_t> memory;  // bytes
    std::optional<rlim_t> output;  // bytes
};

// The run as judge starts it: the program's files and these limits.
ChildRun limited_run(const Limits& limits, std::string program, std::vector<std::string> args,
                     std::string input, std::string output, std::string errors);

// Seconds in whole milliseconds, as every time is shown and compared:
// "1.234". A time over a limit is one whose shown value is.
std::string seconds_text(std::int64_t microseconds);
std::string limit_text(double seconds);

// Which time limit the run broke, as shown to the user, if any: CPU time over
// the time limit, or wall time at the wall limit.
std::optional<std::string> time_over(const ChildEnd& end, const Limits& limits);

// "exit status 3", "killed by SIGSEGV".
std::string describe_end(const ChildEnd& end);

struct RunVerdict {
    Verdict verdict;
    std::string detail;
};

// The verdict on a candidate's run before referee sees its output: none
// when it ended well within its limits, leaving the verdict to referee.
std::optional<RunVerdict> verdict_on_run(const ChildEnd& end, const Limits& limits, std::uintmax_t output_size);

}  // namespace judge
