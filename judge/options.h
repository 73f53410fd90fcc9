// judge's command line: the options, their defaults and checks, and --help.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace judge {

// The tests the kit has: partcount's table holds N from 0 to 600.
constexpr int smallest_test = 0;
constexpr int largest_test = 600;

constexpr rlim_t mebibyte = rlim_t{1} << 20;

struct Options {
    std::vector<int> tests;           // ascending, each once
    double time_limit = 1.0;          // seconds of CPU time per run
    std::optional<double> wall_limit;  // seconds of wall time per run; twice the time limit and 1 s when absent
    rlim_t memory_limit = 256 * mebibyte;  // bytes of data and of stack per run
    rlim_t output_limit = 64 * mebibyte;   // bytes of standard output per run
    unsigned jobs = 1;                // tests judged at once
    std::optional<std::string> keep_dir;
    std::optional<std::string> tests_dir;    // a test set on disk, read instead of running partcount
    std::optional<std::string> report_file;  // every run as JSON
    std::optional<std::string> partcount;  // as given; found beside judge or on PATH when absent
    std::optional<std::string> referee;
    std::vector<std::string> command;  // COMMAND then its arguments; empty with --verify
    bool verify = false;               // judges a folder of solutions instead of COMMAND
    std::optional<std::string> verify_dir;  // as given; the kit's example solutions when absent
    bool help = false;
};

// A command line judge cannot act on; the message says what is wrong.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parse_options(int argc, char** argv);

// The wall limit options ask for.
double wall_limit(const Options& options);

// The --help text, whole.
extern const char help_text[];

}  // namespace judge
