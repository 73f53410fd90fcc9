// What judge --verify concludes from the runs of a set of solutions: each
// solution's verdict and whether it is the one its folder expects, and the
// time limit the accepted ones suggest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "test_run.h"
#include "verdict.h"

namespace judge {

// One solution's runs summed up.
struct SolutionSummary {
    Verdict expected = Verdict::accepted;  // its folder's
    bool compiled = true;
    Verdict verdict = Verdict::accepted;   // meaningless when it did not compile
    bool as_expected = false;
    std::size_t counts[std::size(all_verdicts)] = {};  // runs by verdict
    std::optional<int> first_failing;                   // the N of its first run not accepted
    std::int64_t slowest_cpu_microseconds = 0;          // of all its runs
    long peak_kib = 0;                                  // of all its runs
    bool cut_short = false;                             // some run was ended at a limit, unfinished
};

// runs are in test order. The verdict is the first one that is not accepted,
// else accepted; a solution that did not compile matches no folder.
SolutionSummary summarize(Verdict expected, bool compiled, const std::vector<TestResult>& runs);

// The verdict as shown: a verdict's name, or "compile error".
const char* verdict_text(const SolutionSummary& summary);

// The time limit the solutions suggest, and the solutions that sit too close
// to it or to the limit in use. Times count in the whole milliseconds they
// are shown in, so the advice follows from the times shown.
struct TimeAdvice {
    // Twice the largest CPU time of an accepted solution that was accepted,
    // rounded up to a tenth of a second; none without such a solution.
    std::optional<std::int64_t> advised_ms;
    std::size_t slowest_accepted = 0;  // the solution it comes from
    // time_limit_exceeded solutions that would pass under 1.5 times the
    // advice: each of their runs finished, within that. A run ended at the
    // wall limit or the kernel's CPU limit might have gone on for ever.
    std::vector<std::size_t> would_pass;
    // Accepted solutions with less than a factor 2 to spare under the limit
    // in use.
    std::vector<std::size_t> near_limit;
};

constexpr std::int64_t advice_step_ms = 100;

TimeAdvice advise_time_limit(const std::vector<SolutionSummary>& solutions, std::int64_t limit_ms);

// Milliseconds as they are shown: the whole ones of a time.
constexpr std::int64_t shown_ms(std::int64_t microseconds) { return microseconds / 1000; }

}  // namespace judge
