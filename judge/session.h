// A judging session: the programs found, the limits checked, the directories
// made, and the tests' solution files made once; then any solution judged on
// every test with them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "test_run.h"

namespace judge {

// Finds the programs and the containment, checks the limits against the
// caller's hard limits, and makes the directories; throws what stops judge.
// Makes judge's temporary directory, which a process of its own removes
// however judge ends: call before any thread starts.
Session open_session(const Options& options);

// The solution judged on every test, with its output files where the session
// keeps them.
Solution solution_of(const Session& session, const std::vector<std::string>& command);

// Makes each test's input and solution file, on all online processors,
// unless the session reads a test set from disk.
void make_tests(const Session& session);

// Called after each test judged with the count judged and the count failing.
using Progress = std::function<void(std::size_t judged, std::size_t failing)>;

// Every test's result in the order of the tests; nothing when judge was
// stopped first.
std::optional<std::vector<TestResult>> judge_solution(const Session& session, const Solution& solution,
                                                      const Progress& progress);

// Runs task(i, worker) for i from 0 to count on that many threads at most,
// worker numbering the thread, until judge is stopped. The first error
// thrown stops the others and is thrown again here.
void run_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t, unsigned)>& task);

// Removes judge's temporary directory.
void close_session(const Session& session);

}  // namespace judge
