// The Kattis/ICPC problem package, legacy format, as Kattis installs it and
// DOMjudge imports it.
#include <iomanip>
#include <sstream>

#include "embedded_sources.h"
#include "package.h"

namespace exporter {

namespace {

const char validator_folder[] = "output_validators/partcount_validator/";

// DOMjudge builds a validator from its sources only through a build script
// (otherwise it compiles the first source file alone); problemtools runs the
// same script. It makes the validator itself the executable `run`, so the
// validator depends on no other file and on no working directory.
const char validator_build_script[] = R"sh(#!/bin/sh
# Builds the output validator as ./run, beside this script.
set -e
cd "$(dirname "$0")"
g++ -O2 -std=gnu++17 -o run answer_check.cpp jury_report.cpp kattis_validator.cpp
)sh";

// The sources of the output validator, by their path in the kit.
const char* const validator_sources[] = {
    "referee/answer_check.h", "referee/answer_check.cpp", "export/jury_report.h",
    "export/jury_report.cpp", "export/kattis_validator.cpp",
};

std::string problem_yaml() {
    std::ostringstream yaml;
    yaml << "name: " << task_title << "\n"
         << "source: Distinct-parts judging kit\n"
         << "license: cc by-sa\n"
         << "validation: custom\n"
         << "limits:\n"
         // problemtools sets the time limit to the slowest accepted run
         // times time_multiplier, at least 1 s, and wants every
         // time_limit_exceeded submission to time out even at that limit
         // times time_safety_margin.
         << "  time_multiplier: 5\n"
         << "  time_safety_margin: 2\n"
         << "  memory: " << memory_limit_mib << "\n";
    return yaml.str();
}

const char statement[] = R"(\problemname{Distinct Sums}

The number $7$ can be written as a sum of at least two pairwise distinct
positive integers in four ways, if the order of the terms does not matter:
\[ 1+6, \quad 2+5, \quad 3+4, \quad 1+2+4. \]
Given $N$, count the ways of writing $N$ as a sum of at least two pairwise
distinct positive integers, order disregarded; equivalently, count the
strictly increasing sequences of at least two positive integers whose sum
is $N$.

\section*{Input}

The input consists of a single line holding one integer $N$
($0 \le N \le 600$).

\section*{Output}

Output one line holding the number of ways, in decimal. Note that the
answer can exceed $2^{31}$: for $N = 600$ it is $30703043607660729$, which
needs a 64-bit integer.
)";

// A test's file name: N in three digits, so that tests sort in order of N.
std::string test_name(int n) {
    std::ostringstream name;
    name << std::setw(3) << std::setfill('0') << n;
    return name.str();
}

}  // namespace

Package kattis_package(const Answers& answers) {
    Package files{
        {"problem.yaml", problem_yaml()},
        // DOMjudge takes its time limit from here, not from the multipliers.
        {".timelimit", std::to_string(time_limit_seconds) + "\n"},
        {"problem_statement/problem.en.tex", statement},
        {"input_validators/validate_n.cpp", embedded_source("export/input_validator.cpp")},
        {std::string(validator_folder) + "build", validator_build_script, true},
    };
    for (const char* source : validator_sources) {
        const std::string path = source;
        files.push_back({validator_folder + path.substr(path.find('/') + 1), embedded_source(path)});
    }

    // A sample is not repeated among the secret tests: problemtools warns of
    // identical inputs, and the systems judge the samples too.
    for (int n = 0; n <= largest_n; ++n) {
        const std::string stem = (is_sample(n) ? "data/sample/" : "data/secret/") + test_name(n);
        files.push_back({stem + ".in", test_input(n)});
        files.push_back({stem + ".ans", answers[static_cast<std::size_t>(n)]});
    }

    const Package solutions = example_solutions("submissions");
    files.insert(files.end(), solutions.begin(), solutions.end());
    return files;
}

}  // namespace exporter
