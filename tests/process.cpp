/*
 * Starts a program in a child process, feeds its standard input, collects both output streams and
 * records how it ended. run builds the argument and environment arrays and four pipes, then forks;
 * the child goes through exec_child, which either becomes the program or sends an errno back over
 * the fourth pipe. The parent closes its copies of the child's ends, lets pump move the data,
 * reads that report and only then reaps the child. visible and the stream operator turn the result
 * into text for failure messages.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace kit {
namespace {

// A child that stops reading its input must not kill the test process with
// SIGPIPE; the write then fails with EPIPE, which the pump below expects.
const bool parent_ignores_sigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// An end holding -1 is not open; close_fd restores that value, so closing twice does no harm, and
// poll skips such an entry.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

Pipe make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    return {fds[0], fds[1]};
}

void close_fd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Sends errno to the parent as one int. _exit leaves out the exit handlers and stdio flushing that
// the child inherited from the test process.
[[noreturn]] void child_fail(int report_fd, int error) {
    (void)!write(report_fd, &error, sizeof error);
    _exit(127);
}

// The test's environment with options' entries in place of those of the
// same name.
std::vector<std::string> environment_for(const RunOptions& options) {
    std::vector<std::string> entries(options.environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string own = *entry;
        // The name keeps its equals sign, so a given PATH=/x replaces PATH=/bin but leaves
        // PATHEXT=y alone.
        const std::string name = own.substr(0, own.find('=') + 1);
        const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                          [&name](const std::string& given) { return given.rfind(name, 0) == 0; });
        if (!replaced) entries.push_back(own);
    }
    return entries;
}

// In the child: set up the descriptors and limits, then exec. Only
// async-signal-safe calls from here on.
[[noreturn]] void exec_child(char* const argv[], char* const envp[], const RunOptions& options,
                             const Pipe& in, const Pipe& out, const Pipe& err, int report_fd) {
    std::signal(SIGPIPE, SIG_DFL);  // the program must meet a broken pipe as it would in use
    // Runs after the reset above, so a list that names SIGPIPE still gets it ignored. Ignored
    // signals stay ignored across exec.
    for (int sig : options.ignored_signals) std::signal(sig, SIG_IGN);
    if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) child_fail(report_fd, errno);
    // dup2 clears close-on-exec on the copy: descriptors 0 and 2 survive exec while the original
    // pipe ends close with it.
    if (dup2(in.read_end, 0) < 0 || dup2(err.write_end, 2) < 0) child_fail(report_fd, errno);
    switch (options.stdout_to) {
        case Stdout::captured:
        case Stdout::broken_pipe:
            if (dup2(out.write_end, 1) < 0) child_fail(report_fd, errno);
            break;
        case Stdout::closed:
            close(1);
            break;
        case Stdout::full_device: {
            int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            if (full < 0 || dup2(full, 1) < 0) child_fail(report_fd, errno);
            break;
        }
    }
    if (options.address_space_limit) {
        rlimit limit{*options.address_space_limit, *options.address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) child_fail(report_fd, errno);
    }
    // Zero sets no alarm, so the program would then run without a limit.
    alarm(options.time_limit);  // kept across exec
    execve(argv[0], argv, envp);
    child_fail(report_fd, errno);
}

// Feeds the input and drains both outputs at once, so that neither side can
// block the other on a full pipe.
void pump(const std::string& input, int& to_child, int& from_out, int& from_err, RunResult& result) {
    std::size_t written = 0;
    if (input.empty()) close_fd(to_child);
    // POLLOUT promises only some room. A blocking write of a large input could stall here while
    // the child waits for its output to be drained.
    if (to_child >= 0) fcntl(to_child, F_SETFL, O_NONBLOCK);
    while (to_child >= 0 || from_out >= 0 || from_err >= 0) {
        pollfd fds[3] = {{to_child, POLLOUT, 0}, {from_out, POLLIN, 0}, {from_err, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            ADD_FAILURE() << "poll: " << std::strerror(errno);
            return;
        }
        // Any event counts, not just POLLOUT: when the reader has gone, poll reports POLLERR and
        // the write must run to meet EPIPE.
        if (fds[0].revents != 0) {
            ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // EPIPE: the program stopped reading, which it may.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                close_fd(to_child);
        }
        int* sources[2] = {&from_out, &from_err};
        std::string* sinks[2] = {&result.out, &result.err};
        for (int s = 0; s < 2; ++s) {
            // At end of file poll may report POLLHUP without POLLIN; the read then returns 0 and
            // the descriptor is closed, which lets the loop finish.
            if (fds[s + 1].revents == 0) continue;
            char buffer[65536];
            ssize_t n = read(*sources[s], buffer, sizeof buffer);
            if (n > 0)
                sinks[s]->append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                close_fd(*sources[s]);
        }
    }
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
    RunResult result;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers, like those in envp, lead into the strings, so the vectors must stay
    // unchanged until the fork. Both arrays are built before it because the child must not
    // allocate.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = environment_for(options);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    Pipe in = make_pipe(), out = make_pipe(), err = make_pipe(), report = make_pipe();
    if (options.stdout_to == Stdout::broken_pipe) close_fd(out.read_end);  // no reader, ever

    pid_t pid = fork();
    if (pid == 0) exec_child(argv.data(), envp.data(), options, in, out, err, report.write_end);
    // While the parent held a write end, reads from that pipe would never reach end of file, and
    // pump or the report read would wait for ever.
    close_fd(in.read_end);
    close_fd(out.write_end);
    close_fd(err.write_end);
    close_fd(report.write_end);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        for (int* fd : {&in.write_end, &out.read_end, &err.read_end, &report.read_end}) close_fd(*fd);
        return result;
    }

    std::thread watcher;
    if (options.while_running) watcher = std::thread(options.while_running, pid);
    pump(options.input, in.write_end, out.read_end, err.read_end, result);

    int child_error = 0;
    // A successful exec closes the report pipe, so the read returns 0. For a program that does not
    // exist it returns a whole int, ENOENT, and the exit code is 127.
    if (read(report.read_end, &child_error, sizeof child_error) == sizeof child_error)
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(child_error);
    close_fd(report.read_end);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Destroying a thread that is still joinable would terminate the test process.
    if (watcher.joinable()) watcher.join();
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        if (result.signal == SIGALRM)
            ADD_FAILURE() << program << " ran past its time limit of " << options.time_limit << " s";
    }
    return result;
}

std::string visible(const std::string& bytes) {
    std::string shown;
    for (char byte : bytes) {
        // Unsigned, so that byte 0xff prints as \xff; a negative char would be widened to
        // ffffffff. A backslash is doubled to keep it distinct from an escape.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        }
    }
    return shown;
}

std::ostream& operator<<(std::ostream& os, const RunResult& result) {
    // The cut counts raw bytes before escaping: 301 bytes of output show the first 300 and then
    // dots.
    os << "{out \"" << visible(result.out.substr(0, 300)) << (result.out.size() > 300 ? "\"..." : "\"")
       << ", err \"" << visible(result.err.substr(0, 300)) << "\", ";
    if (result.signal != 0) return os << "killed by signal " << result.signal << "}";
    return os << "exit " << result.exit_code << "}";
}

}  // namespace kit
