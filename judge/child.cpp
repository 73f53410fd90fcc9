#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace judge {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string failure_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

int open_or_fail(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw StartFailure(failure_text("cannot open " + path, errno));
    return fd;
}

// Everything the child needs, made before fork: between fork and exec only
// async-signal-safe calls are allowed, since other threads may hold locks.
struct Prepared {
    std::vector<char*> argv;
    int input, output, errors, report;
    const ChildRun& child;
};

[[noreturn]] void child_fail(int report_fd) {
    const int error = errno;
    (void)!write(report_fd, &error, sizeof error);
    _exit(127);
}

void limit(int resource, rlim_t bytes, int report_fd) {
    const rlimit value{bytes, bytes};
    if (setrlimit(resource, &value) != 0) child_fail(report_fd);
}

[[noreturn]] void exec_child(const Prepared& p) {
    setpgid(0, 0);
    // Ignored signals stay ignored across exec; a program must meet a broken
    // pipe or an oversized file as it would anywhere else.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);
    if (dup2(p.input, 0) < 0 || dup2(p.output, 1) < 0 || dup2(p.errors, 2) < 0) child_fail(p.report);
    limit(RLIMIT_CORE, 0, p.report);  // a crash is a verdict, not a core file in the user's directory
    if (p.child.address_space_limit) limit(RLIMIT_AS, *p.child.address_space_limit, p.report);
    if (p.child.file_size_limit) limit(RLIMIT_FSIZE, *p.child.file_size_limit, p.report);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(p.argv[0], p.argv.data());
    child_fail(p.report);
}

void reap(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Milliseconds for poll until deadline, rounded up so that the wait never
// ends before it; -1 waits without end.
int poll_timeout(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    const auto left = *deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

ChildEnd run_child(const ChildRun& child, int stop_fd) {
    std::vector<std::string> words{child.program};
    words.insert(words.end(), child.args.begin(), child.args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    Fd input(open_or_fail(child.input_file, O_RDONLY));
    Fd output(open_or_fail(child.output_file, O_WRONLY | O_CREAT | O_TRUNC));
    Fd errors(open_or_fail(child.error_file, O_WRONLY | O_CREAT | O_TRUNC));
    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0) throw StartFailure(failure_text("cannot make a pipe", errno));
    Fd report_read(report_pipe[0]), report_write(report_pipe[1]);
    const Prepared prepared{std::move(argv), input.get(), output.get(), errors.get(), report_write.get(), child};

    // No signal handler may run in the child before exec: block them all
    // across fork; the child clears its mask just before exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) exec_child(prepared);
    const int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) throw StartFailure(failure_text("cannot start " + child.program, fork_error));
    setpgid(pid, pid);  // as the child does, so a kill of the group cannot come before it exists
    report_write.reset();

    int status = 0;
    int child_error = 0;
    ssize_t got;
    while ((got = read(report_read.get(), &child_error, sizeof child_error)) < 0 && errno == EINTR) {
    }
    if (got == sizeof child_error) {
        reap(pid, status);
        throw StartFailure(failure_text("cannot run " + child.program, child_error));
    }
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (child.time_limit)
        deadline = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(*child.time_limit));

    // A pidfd becomes readable when the process ends, which lets one poll wait
    // for the end, the deadline and a stop request at once.
    Fd process(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (process.get() < 0) {
        const int error = errno;
        kill(-pid, SIGKILL);
        reap(pid, status);
        throw StartFailure(failure_text("cannot watch " + child.program, error));
    }
    ChildEnd end;
    for (;;) {
        pollfd watched[2] = {{process.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
        const int ready = poll(watched, 2, poll_timeout(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            end.kind = ChildEnd::Kind::timed_out;
            break;
        }
        if (watched[0].revents != 0) break;  // ended on its own; the kind comes from its status
        if (watched[1].revents != 0) {
            end.kind = ChildEnd::Kind::interrupted;
            break;
        }
    }
    end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The process is not reaped yet, so its id, and with it the group's, cannot
    // have been reused by another process.
    kill(-pid, SIGKILL);
    reap(pid, status);
    if (end.kind == ChildEnd::Kind::exited) {
        if (WIFSIGNALED(status)) {
            end.kind = ChildEnd::Kind::signalled;
            end.status = WTERMSIG(status);
        } else {
            end.status = WEXITSTATUS(status);
        }
    }
    return end;
}

}  // namespace judge
