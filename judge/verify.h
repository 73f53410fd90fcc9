// judge --verify: every solution of a folder judged in one session, on the
// same tests, the same solution files and the same limits as a single
// COMMAND, and what the round shows.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "solution_set.h"
#include "test_run.h"
#include "verify_rules.h"

namespace judge {

// The solutions found and the programs they need, before any test is made.
struct VerifyPlan {
    SolutionScan scan;
    Toolchain toolchain;
};

// The folder's solutions, or SolutionSetError saying why there are none to
// try.
VerifyPlan plan_verify(const Options& options);

struct VerifiedSolution {
    SolutionFile file;
    RunnableSolution runnable;
    std::vector<TestResult> runs;  // in the order of the tests; none when it did not compile
    SolutionSummary summary;
};

struct VerifyRound {
    std::vector<std::string> skipped;
    std::vector<VerifiedSolution> solutions;
    TimeAdvice advice;
};

// Called as each solution is judged: the solution, then the count of its
// tests judged and of those failing.
using VerifyProgress = std::function<void(const SolutionFile& file, std::size_t judged, std::size_t failing)>;

// Makes the solutions runnable, then judges each on the session's tests,
// which must be made; nothing when judge was stopped first.
std::optional<VerifyRound> verify_solutions(const Session& session, const VerifyPlan& plan,
                                            const VerifyProgress& progress);

// The table, the files left out and the advice.
void print_round(std::ostream& out, const Session& session, const VerifyRound& round, bool colour);

// Every solution's report, as for a single COMMAND, with its verdict
// against its folder's, and the advice.
nlohmann::json json_round(const Session& session, const VerifyRound& round);

bool all_as_expected(const VerifyRound& round);

}  // namespace judge
