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
    double time_limit = 1.0;          // seconds of wall time per run
    rlim_t memory_limit = 256 * mebibyte;  // bytes of address space per run
    rlim_t output_limit = 64 * mebibyte;   // bytes of standard output per run
    unsigned jobs = 1;                // tests judged at once
    std::optional<std::string> keep_dir;
    std::optional<std::string> partcount;  // as given; found beside judge or on PATH when absent
    std::optional<std::string> referee;
    std::vector<std::string> command;  // COMMAND then its arguments
    bool help = false;
};

// A command line judge cannot act on; the message says what is wrong.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parse_options(int argc, char** argv);

// The --help text, whole.
extern const char help_text[];

}  // namespace judge
