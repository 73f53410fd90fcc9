// A package of the task for one contest system, as files in memory, and what
// every package says of the task.
#pragma once

#include <string>
#include <vector>

namespace exporter {

// The task's bounds and limits, the same in every package.
constexpr int largest_n = 600;
constexpr int time_limit_seconds = 1;
constexpr int memory_limit_mib = 256;
// The tests shown to contestants; 7 is the statement's example.
constexpr int sample_ns[] = {1, 7, 12};
const char task_name[] = "partcount";
const char task_title[] = "Distinct Sums";

// answers[n]: partcount's output for N = n, for every n from 0 to largest_n.
using Answers = std::vector<std::string>;

struct PackageFile {
    std::string path;  // relative to the package's top
    std::string content;
    bool executable = false;
};
using Package = std::vector<PackageFile>;

// A test's input: N and a line feed.
std::string test_input(int n);

// Whether N = n is one of the samples.
bool is_sample(int n);

// The example solutions, under folder/ as accepted/NAME.cpp,
// wrong_answer/NAME.cpp and time_limit_exceeded/NAME.cpp.
Package example_solutions(const std::string& folder);

// The packages. cms_checker is the content of the static checker program.
Package kattis_package(const Answers& answers);
Package cms_package(const Answers& answers, const std::string& cms_checker);
Package polygon_package(const Answers& answers);

}  // namespace exporter
