#include "partcount_answers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "count_line.h"

extern char** environ;

namespace exporter {

namespace {

// partcount answers N = 600 in milliseconds; a run this long has hung.
constexpr auto run_limit = std::chrono::seconds(10);

std::runtime_error system_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A pipe whose ends close with it and are not inherited past exec.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw system_error("cannot make a pipe");
        read_end = ends[0];
        write_end = ends[1];
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void close_read() {
        if (read_end >= 0) close(read_end);
        read_end = -1;
    }
    void close_write() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
};

// Reads the child's standard output to its end, or until the deadline.
// False when the deadline passed first.
bool read_until_end(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) throw system_error("cannot wait for partcount");
        if (polled == 0) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw system_error("cannot read partcount's output");
        if (got == 0) return true;
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

// Runs partcount with input on its standard input; its standard output, or
// std::runtime_error when it does not end well. Its standard error passes
// through, so a message of its own reaches the user.
std::string run_partcount(const std::string& partcount, const std::string& input) {
    Pipe to_child;
    Pipe from_child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child.read_end, 0);
    posix_spawn_file_actions_adddup2(&actions, from_child.write_end, 1);
    char* argv[] = {const_cast<char*>(partcount.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, partcount.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        errno = spawned;
        throw system_error("cannot run " + partcount);
    }
    to_child.close_read();
    from_child.close_write();

    // The input is a few bytes, far below a pipe's buffer, so writing it
    // whole cannot block. A partcount that exits unread closes the pipe;
    // what it wrote still tells.
    const ssize_t written = write(to_child.write_end, input.data(), input.size());
    (void)written;
    to_child.close_write();

    std::string out;
    const bool ended = read_until_end(from_child.read_end, out, std::chrono::steady_clock::now() + run_limit);
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string what = partcount + " on input " + input.substr(0, input.size() - 1);
    if (!ended) throw std::runtime_error(what + " ran past " + std::to_string(run_limit.count()) + " s");
    if (WIFSIGNALED(status)) throw std::runtime_error(what + " was killed by " + strsignal(WTERMSIG(status)));
    if (WEXITSTATUS(status) != 0) {
        throw std::runtime_error(what + " exited with status " + std::to_string(WEXITSTATUS(status)));
    }
    return out;
}

}  // namespace

Answers partcount_answers(const std::string& partcount) {
    // SIGPIPE would end export-task when a partcount exits without reading.
    signal(SIGPIPE, SIG_IGN);
    Answers answers;
    for (int n = 0; n <= largest_n; ++n) {
        const std::string answer = run_partcount(partcount, test_input(n));
        if (!kit::is_count_line(answer)) {
            throw std::runtime_error(partcount + " on input " + std::to_string(n) +
                                     " wrote no count and line feed, but " + std::to_string(answer.size()) +
                                     " bytes");
        }
        answers.push_back(answer);
    }
    return answers;
}

}  // namespace exporter
