// One test: its files, the kit programs that make and check them, and the
// candidate's run on it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "child.h"
#include "options.h"
#include "verdict.h"

namespace judge {

struct TestResult {
    int n = 0;
    Verdict verdict = Verdict::accepted;
    std::string detail;  // what went wrong, shown in the summary
    std::int64_t cpu_microseconds = 0;
    std::int64_t wall_microseconds = 0;
    long peak_kib = 0;
    bool cut_short = false;  // ended at the wall limit or the kernel's CPU limit: its time is what it got
};

// partcount or referee misbehaved: never a verdict on the candidate. The
// message names the program, the test and what it printed.
struct KitFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What every solution is judged with: the programs, the limits and the
// directories, set up once.
struct Session {
    Options options;
    Containment containment = Containment::pid_namespace;
    std::string partcount, referee;
    Limits candidate_limits, kit_limits;
    std::string temp_dir;  // judge's own files, removed at the end
    std::string test_dir;  // NNN.in and NNN.ans
};

// One solution to judge: the program, its arguments, and where its outputs go.
struct Solution {
    std::string program;
    std::vector<std::string> args;
    std::optional<std::string> kept_output_dir;  // where NNN.out is kept, if it is
};

// dir/NNN.suffix, NNN being n in three digits.
std::string test_file(const std::string& dir, int n, const char* suffix);

// Writes test n's input and, with partcount, its solution file. worker
// numbers the thread, whose scratch files no other thread uses at once.
void make_test(const Session& session, int n, unsigned worker);

// Judges test n; nothing when judge was stopped before the test could end.
std::optional<TestResult> judge_test(const Session& session, const Solution& solution, int n, unsigned worker);

}  // namespace judge
