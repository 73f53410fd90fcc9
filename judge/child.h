// One run of a program under judge: its standard streams tied to files, its
// limits, and the containment that keeps every process it starts inside the
// run, so that nothing outlives it.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace judge {

// How a run's processes are kept together so that all of them can be ended.
enum class Containment {
    // A PID namespace of the run's own (in a user namespace when judge is not
    // root): when its first process ends, the kernel ends all the others.
    pid_namespace,
    // A process of judge's own that every orphan of the run is handed to, and
    // that kills its descendants when the run ends.
    subreaper,
};

// The containment this machine allows, found by trying a namespace once.
Containment available_containment();

// A sentence that says what containment means for the user.
const char* containment_text(Containment containment);

struct ChildRun {
    std::string program;            // a path to execute as it stands, never searched on PATH
    std::vector<std::string> args;  // the arguments after argv[0], which is program
    std::string input_file;         // standard input
    std::string output_file;        // standard output, created or emptied first
    std::string error_file;         // standard error, created or emptied first
    std::optional<rlim_t> memory_limit;     // bytes of data (RLIMIT_DATA) and of stack
    std::optional<rlim_t> file_size_limit;  // bytes, as RLIMIT_FSIZE
    double cpu_limit = 1;   // seconds; the kernel's per-process backstop sits above it
    double wall_limit = 3;  // seconds of wall time, pauses left out, before the run is ended
};

struct ChildEnd {
    enum class Kind {
        exited,       // status is the exit status
        signalled,    // status is the signal that ended it
        stopped,      // ended by judge at the wall limit
        interrupted,  // ended because the stop descriptor became readable
    };
    Kind kind = Kind::exited;
    int status = 0;
    std::int64_t cpu_microseconds = 0;   // user + system of every process of the run
    std::int64_t wall_microseconds = 0;  // from the start to the end, pauses left out
    long peak_kib = 0;                   // the largest resident set of any of its processes
};

// The run could not begin: a file would not open, or the program would not
// start. The message names what failed and why.
struct StartFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The hard CPU limit the kernel sets on each process of a run with this
// time limit, as a backstop judge does not need while it lives.
rlim_t kernel_cpu_limit(double cpu_limit);

// Runs child to its end, contained as given, with only descriptors 0, 1 and
// 2 open and every signal at its default action. When the program ends, or
// when stop_fd becomes readable, every process it started is ended too.
ChildEnd run_child(const ChildRun& child, Containment containment, int stop_fd);

// Job control: stops every run in progress, and resumes them. Both are
// async-signal-safe, for judge's own SIGTSTP handler.
void pause_runs();
void resume_runs();

}  // namespace judge
