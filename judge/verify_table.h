// What judge --verify prints: a table with a row for each solution, the
// compilers' messages, the files left out, and the time-limit advice.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "verify_rules.h"

namespace judge {

struct SolutionRow {
    std::string folder;         // as the user knows the solution:
    std::string file;           // folder/file
    std::string compile_error;  // the compiler's first lines, when it did not compile
    SolutionSummary summary;
};

// The table, its columns aligned; with colour, whether each solution got its
// folder's verdict stands out in green or red. Then each failed compile's
// messages.
void print_table(std::ostream& out, const std::vector<SolutionRow>& rows, bool colour);

// One line for each file or folder left out, and why.
void print_skipped(std::ostream& out, const std::vector<std::string>& skipped);

// The advice and its warnings, naming solutions by their rows.
void print_advice(std::ostream& out, const std::vector<SolutionRow>& rows, const TimeAdvice& advice,
                  std::int64_t limit_ms, bool colour);

}  // namespace judge
