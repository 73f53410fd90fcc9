// One run of a program under judge: its standard streams tied to files, its
// limits, a wall-time deadline, and a way to cut it short from outside.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace judge {

struct ChildRun {
    std::string program;            // a path to execute as it stands, never searched on PATH
    std::vector<std::string> args;  // the arguments after argv[0], which is program
    std::string input_file;         // standard input
    std::string output_file;        // standard output, created or emptied first
    std::string error_file;         // standard error, created or emptied first
    std::optional<rlim_t> address_space_limit;  // bytes, as RLIMIT_AS
    std::optional<rlim_t> file_size_limit;      // bytes, as RLIMIT_FSIZE
    std::optional<double> time_limit;           // seconds of wall time before SIGKILL
};

struct ChildEnd {
    enum class Kind {
        exited,       // status is the exit status
        signalled,    // status is the signal that ended it
        timed_out,    // killed at the time limit
        interrupted,  // killed because the stop descriptor became readable
    };
    Kind kind = Kind::exited;
    int status = 0;
    double seconds = 0;  // wall time from the program's start to its end
};

// The run could not begin: a file would not open, or the program would not
// start. The message names what failed and why.
struct StartFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs child to its end in a process group of its own, with every signal at
// its default action. Whatever is left of the group when the program ends is
// killed, so no stray process goes on writing to its files.
ChildEnd run_child(const ChildRun& child, int stop_fd);

}  // namespace judge
