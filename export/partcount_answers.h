// The solution files of the tests, made by running the kit's partcount.
#pragma once

#include <string>

#include "package.h"

namespace exporter {

// partcount's output for every N from 0 to largest_n; std::runtime_error
// saying what went wrong when a run fails, hangs or writes anything but a
// count and a line feed.
Answers partcount_answers(const std::string& partcount);

}  // namespace exporter
