// What judge tells of a judged solution: the summary on standard output and
// the JSON report for scripts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "test_run.h"

namespace judge {

// Prints the summary of results.
void print_summary(std::ostream& out, const std::vector<TestResult>& results);

// Writes every run of the solution as JSON to file; throws when it cannot.
void write_json_report(const std::string& file, const Session& session, const std::vector<std::string>& command,
                       const std::vector<TestResult>& results);

bool all_accepted(const std::vector<TestResult>& results);

}  // namespace judge
