// export-task's command line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace exporter {

enum class Format { kattis, cms, polygon };

struct Options {
    bool help = false;
    Format format = Format::kattis;
    std::string dir;
    bool force = false;
    std::optional<std::string> partcount;    // --partcount PATH
    std::optional<std::string> cms_checker;  // --cms-checker PATH
};

// A command line that does not parse; the message says why.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The options of argv[1..argc); UsageError when they do not parse.
Options parse_options(int argc, char* argv[]);

extern const char help_text[];

}  // namespace exporter
