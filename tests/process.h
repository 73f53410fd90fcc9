// Runs one of the kit's programs as a child process, the way a contest system
// does, and hands back exactly what it wrote and how it ended.
#pragma once

#include <sys/resource.h>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kit {

// Where the child's standard output goes.
enum class Stdout {
    captured,     // a pipe that is read to the end
    closed,       // descriptor 1 closed before the program starts
    full_device,  // /dev/full: every write fails with "no space left"
    broken_pipe,  // a pipe whose reading end is already closed
};

struct RunOptions {
    std::string input;  // the whole of standard input, then end of file
    Stdout stdout_to = Stdout::captured;
    std::optional<rlim_t> address_space_limit;  // bytes, as RLIMIT_AS
    std::vector<std::string> environment;       // NAME=value entries over the test's own
    std::vector<int> ignored_signals;           // set to SIG_IGN in the child, as a parent may
    std::string working_dir;                    // the child's, when not empty
    // Called on a thread of its own with the child's pid while the child
    // runs, to signal it; run returns once both have ended.
    std::function<void(pid_t)> while_running;
    // Seconds of wall time, after which SIGALRM ends the program and the
    // calling test fails: far past any test's run, short of hanging CI.
    unsigned time_limit = 120;
};

struct RunResult {
    std::string out;
    std::string err;
    int exit_code = -1;  // -1 when a signal ended the process
    int signal = 0;      // the signal that ended it; 0 when it exited
};

// Runs program with args (the program's own name is added as argv[0]).
// A child that cannot be started fails the calling test.
RunResult run(const std::string& program, const std::vector<std::string>& args = {},
              const RunOptions& options = {});

// Shows bytes so that a zero byte, a carriage return or a high byte is visible
// in a failure message.
std::string visible(const std::string& bytes);

std::ostream& operator<<(std::ostream& os, const RunResult& result);

}  // namespace kit
