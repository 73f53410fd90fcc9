/*
 * Reduces a solution's runs to one summary, then draws time-limit advice from the summaries of a
 * whole set. advise_time_limit makes two passes: the first finds the slowest accepted solution,
 * which fixes the advice, and the second holds the time_limit_exceeded solutions against it. The
 * solutions it names are positions in the vector it was given.
 */
#include "verify_rules.h"

#include <algorithm>

namespace judge {

SolutionSummary summarize(Verdict expected, bool compiled, const std::vector<TestResult>& runs) {
    SolutionSummary summary;
    summary.expected = expected;
    summary.compiled = compiled;
    for (const TestResult& run : runs) {
        summary.counts[static_cast<std::size_t>(run.verdict)]++;
        // Later failures are counted but leave the verdict alone: accepted, wrong answer, runtime
        // error gives wrong answer.
        if (run.verdict != Verdict::accepted && !summary.first_failing) {
            summary.first_failing = run.n;
            summary.verdict = run.verdict;
        }
        summary.slowest_cpu_microseconds = std::max(summary.slowest_cpu_microseconds, run.cpu_microseconds);
        summary.peak_kib = std::max(summary.peak_kib, run.peak_kib);
        if (run.cut_short) summary.cut_short = true;
    }
    summary.as_expected = compiled && summary.verdict == expected;
    return summary;
}

const char* verdict_text(const SolutionSummary& summary) {
    return summary.compiled ? verdict_name(summary.verdict) : "compile error";
}

TimeAdvice advise_time_limit(const std::vector<SolutionSummary>& solutions, std::int64_t limit_ms) {
    TimeAdvice advice;
    const auto accepted = [](const SolutionSummary& s) {
        return s.expected == Verdict::accepted && s.as_expected;
    };
    std::optional<std::int64_t> slowest_ms;
    for (std::size_t i = 0; i < solutions.size(); ++i) {
        if (!accepted(solutions[i])) continue;
        const std::int64_t ms = shown_ms(solutions[i].slowest_cpu_microseconds);
        if (!slowest_ms || ms > *slowest_ms) {
            slowest_ms = ms;
            advice.slowest_accepted = i;
        }
        // With a limit of 1000 ms, 500 ms still leaves a factor 2, while 501 ms is near.
        if (2 * ms > limit_ms) advice.near_limit.push_back(i);
    }
    if (!slowest_ms) return advice;
    // A limit of 0 s would fail everything: the smallest advice is one step.
    const std::int64_t steps = std::max<std::int64_t>(1, (2 * *slowest_ms + advice_step_ms - 1) / advice_step_ms);
    advice.advised_ms = steps * advice_step_ms;
    for (std::size_t i = 0; i < solutions.size(); ++i) {
        const SolutionSummary& s = solutions[i];
        if (s.expected != Verdict::time_limit_exceeded || !s.compiled || s.cut_short) continue;
        // 1.5 times the advice without fractions: at 700 ms, a slowest run of 1050 ms still
        // passes, as 2100 <= 2100.
        if (2 * shown_ms(s.slowest_cpu_microseconds) <= 3 * *advice.advised_ms) advice.would_pass.push_back(i);
    }
    return advice;
}

}  // namespace judge
