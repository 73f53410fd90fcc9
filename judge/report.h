// What judge tells of a judged solution: the summary on standard output and
// the JSON report for scripts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "test_run.h"

namespace judge {

// Prints the summary of results.
void print_summary(std::ostream& out, const std::vector<TestResult>& results);

// Every run of the solution as JSON, with the limits it ran under.
nlohmann::json json_report(const Session& session, const std::vector<std::string>& command,
                           const std::vector<TestResult>& results);

// Writes a report to file; throws when it cannot.
void write_json(const std::string& file, const nlohmann::json& report);

bool all_accepted(const std::vector<TestResult>& results);

}  // namespace judge
