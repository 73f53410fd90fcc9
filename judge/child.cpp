#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

namespace judge {
namespace {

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

std::int64_t now_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// --- Job control ---------------------------------------------------------------

// The first process of every run in progress, 0 in a free slot. Runs go up to
// the online processors, far below this.
constexpr std::size_t most_runs = 1024;
std::atomic<pid_t> running[most_runs];
// The time judge spent stopped, in all, and when the stop in progress began.
std::atomic<std::int64_t> paused_nanoseconds{0};
std::atomic<std::int64_t> pause_began{0};

std::atomic<pid_t>* register_run(pid_t pid) {
    for (auto& slot : running) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) return &slot;
    }
    return nullptr;
}

void signal_runs(int sig) {
    for (auto& slot : running)
        if (const pid_t pid = slot.load(); pid != 0) kill(pid, sig);
}

// --- Inside the run -----------------------------------------------------------
// The run's first process is a copy of judge that never execs: it starts the
// program, collects every process handed to it, and ends them all. It was
// cloned from a process with other threads, so only async-signal-safe calls
// are made there, and nothing is allocated.

// What the run's processes tell judge through the report pipe.
struct Report {
    enum Step : int { ended, limit_failed, exec_failed, setup_failed } step = ended;
    int error = 0;       // errno of a failed step
    int resource = 0;    // the limit that failed
    int wait_status = 0;
    int program_ended = 0;  // 0 when the run was ended before the program was reaped
    std::int64_t cpu_microseconds = 0;
    long peak_kib = 0;
};

// Everything the run's processes need, made before the clone.
struct Prepared {
    std::vector<char*> argv;
    int input, output, errors, report;
    const ChildRun& child;
    Containment containment;
    bool own_user_namespace;
    char uid_map[64], gid_map[64];
    rlim_t cpu_soft, cpu_hard;
};

void send_report(int fd, const Report& report) { (void)!write(fd, &report, sizeof report); }

[[noreturn]] void fail(int fd, Report::Step step, int resource = 0) {
    Report report;
    report.step = step;
    report.error = errno;
    report.resource = resource;
    send_report(fd, report);
    _exit(127);
}

// A fork that leaves the C library's state alone: no fork handlers, no locks
// taken, which a clone of a threaded process must not wait for.
pid_t raw_clone(unsigned long flags) {
    return static_cast<pid_t>(syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

void limit(int resource, rlim_t soft, rlim_t hard, int report_fd) {
    const rlimit value{soft, hard};
    if (setrlimit(resource, &value) != 0) fail(report_fd, Report::limit_failed, resource);
}

[[noreturn]] void exec_program(const Prepared& p) {
    setpgid(0, 0);  // out of the terminal's reach: job control goes through judge
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Ignored signals stay ignored across exec; a program must meet a broken
    // pipe or an oversized file as it would anywhere else.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);
    // Every other descriptor left is one of the run's own, closed on exec.
    const int report_fd = p.report;
    if (dup2(p.input, 0) < 0 || dup2(p.output, 1) < 0 || dup2(p.errors, 2) < 0) fail(report_fd, Report::setup_failed);
    limit(RLIMIT_CORE, 0, 0, report_fd);  // a crash is a verdict, not a core file in the user's directory
    if (p.child.memory_limit) {
        limit(RLIMIT_DATA, *p.child.memory_limit, *p.child.memory_limit, report_fd);
        limit(RLIMIT_STACK, *p.child.memory_limit, *p.child.memory_limit, report_fd);
    }
    if (p.child.file_size_limit) limit(RLIMIT_FSIZE, *p.child.file_size_limit, *p.child.file_size_limit, report_fd);
    limit(RLIMIT_CPU, p.cpu_soft, p.cpu_hard, report_fd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(p.argv[0], p.argv.data());
    fail(report_fd, Report::exec_failed);
}

bool write_file_whole(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto length = static_cast<ssize_t>(std::strlen(text));
    const bool written = write(fd, text, static_cast<std::size_t>(length)) == length;
    close(fd);
    return written;
}

// Closes every descriptor but the sorted ones kept: other threads' files
// must not stay open in this run.
void close_all_but(int* kept, std::size_t count) {
    std::sort(kept, kept + count);
    unsigned next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto fd = static_cast<unsigned>(kept[i]);
        if (fd > next) syscall(SYS_close_range, next, fd - 1, 0);
        next = fd + 1;
    }
    syscall(SYS_close_range, next, ~0U, 0);
}

// Sends sig to every process of the run but the first. In a namespace that
// is what kill(-1) means; a subreaper reaches its children and the program's
// process group, and the grandchildren once they are handed to it.
void signal_all(const Prepared& p, pid_t program, int sig) {
    if (p.containment == Containment::pid_namespace) {
        kill(-1, sig);
        return;
    }
    kill(-program, sig);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/children", static_cast<int>(getpid()));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    long pid = 0;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else if (pid != 0) {
                kill(static_cast<pid_t>(pid), sig);
                pid = 0;
            }
        }
    }
    if (pid != 0) kill(static_cast<pid_t>(pid), sig);
    close(fd);
}

void add_usage(Report& report, const rusage& usage) {
    report.cpu_microseconds += std::int64_t{usage.ru_utime.tv_sec + usage.ru_stime.tv_sec} * 1000000 +
                               usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    report.peak_kib = std::max(report.peak_kib, usage.ru_maxrss);
}

[[noreturn]] void run_first_process(Prepared& p) {
    // judge gone, the run ends: the signal is one this process waits for.
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    const pid_t judge_pid = p.containment == Containment::pid_namespace ? 0 : getppid();
    int kept[] = {p.input, p.output, p.errors, p.report};
    close_all_but(kept, std::size(kept));
    if (p.own_user_namespace &&
        (!write_file_whole("/proc/self/setgroups", "deny") || !write_file_whole("/proc/self/uid_map", p.uid_map) ||
         !write_file_whole("/proc/self/gid_map", p.gid_map)))
        fail(p.report, Report::setup_failed);
    if (p.containment == Containment::subreaper && prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        fail(p.report, Report::setup_failed);

    // vfork spares copying this process's pages for a program that execs
    // at once; the C library's vfork takes no locks either.
    const pid_t program = vfork();
    if (program == 0) exec_program(p);
    if (program < 0) fail(p.report, Report::setup_failed);

    sigset_t watched;
    sigemptyset(&watched);
    for (int sig : {SIGCHLD, SIGUSR1, SIGTSTP, SIGCONT}) sigaddset(&watched, sig);
    Report report;
    bool done = false;
    while (!done) {
        siginfo_t info{};
        if (sigwaitinfo(&watched, &info) < 0) continue;
        // Only judge, or the kernel on judge's behalf, steers the run.
        const bool from_judge = info.si_pid == judge_pid || info.si_pid == 0;
        switch (info.si_signo) {
            case SIGCHLD: {
                int status = 0;
                rusage usage{};
                pid_t pid;
                while ((pid = wait4(-1, &status, WNOHANG | __WALL, &usage)) > 0) {
                    add_usage(report, usage);
                    if (pid == program) {
                        report.wait_status = status;
                        report.program_ended = 1;
                        done = true;
                    }
                }
                break;
            }
            case SIGUSR1: done = from_judge; break;
            case SIGTSTP: if (from_judge) signal_all(p, program, SIGSTOP); break;
            case SIGCONT: if (from_judge) signal_all(p, program, SIGCONT); break;
        }
    }
    // The end of the run: every process left is killed and collected, so that
    // its time and memory count.
    for (;;) {
        signal_all(p, program, SIGKILL);
        int status = 0;
        rusage usage{};
        const pid_t pid = wait4(-1, &status, __WALL, &usage);
        if (pid < 0 && errno == ECHILD) break;
        if (pid < 0) continue;
        add_usage(report, usage);
        if (pid == program) {
            report.wait_status = status;
            report.program_ended = 1;
        }
    }
    send_report(p.report, report);
    _exit(0);
}

const char* resource_name(int resource) {
    switch (resource) {
        case RLIMIT_DATA: return "data";
        case RLIMIT_STACK: return "stack";
        case RLIMIT_FSIZE: return "file size";
        case RLIMIT_CPU: return "CPU time";
        default: return "core file";
    }
}

std::int64_t microseconds(double seconds) { return std::llround(seconds * 1e6); }

unsigned long clone_flags(Containment containment, bool own_user_namespace) {
    if (containment == Containment::subreaper) return 0;
    return CLONE_NEWPID | (own_user_namespace ? CLONE_NEWUSER : 0);
}

// Root may make a PID namespace directly; anyone else needs a user
// namespace to own it.
bool needs_user_namespace() { return geteuid() != 0; }

}  // namespace

Containment available_containment() {
    const pid_t pid = raw_clone(clone_flags(Containment::pid_namespace, needs_user_namespace()));
    if (pid == 0) _exit(0);
    if (pid < 0) return Containment::subreaper;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Containment::pid_namespace;
}

const char* containment_text(Containment containment) {
    switch (containment) {
        case Containment::pid_namespace:
            return "each run has a PID namespace of its own, and the kernel ends every process in it when the "
                   "run ends";
        case Containment::subreaper:
            return "no PID namespace is allowed here, so each run has a subreaper that ends the processes "
                   "handed to it and the run's process group when the run ends";
    }
    return "";
}

rlim_t kernel_cpu_limit(double cpu_limit) { return static_cast<rlim_t>(std::ceil(cpu_limit)) + 2; }

void pause_runs() {
    pause_began = now_nanoseconds();
    signal_runs(SIGTSTP);
}

void resume_runs() {
    paused_nanoseconds += now_nanoseconds() - pause_began.exchange(0);
    signal_runs(SIGCONT);
}

ChildEnd run_child(const ChildRun& child, Containment containment, int stop_fd) {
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
    // The kernel's own limit, a whole second or more above judge's, ends a
    // program that judge can no longer end: SIGXCPU, then a second later SIGKILL.
    const rlim_t cpu_hard = kernel_cpu_limit(child.cpu_limit);
    Prepared prepared{std::move(argv), input.get(), output.get(), errors.get(), report_write.get(), child,
                      containment, containment == Containment::pid_namespace && needs_user_namespace(),
                      {}, {}, cpu_hard - 1, cpu_hard};
    std::snprintf(prepared.uid_map, sizeof prepared.uid_map, "%u %u 1", getuid(), getuid());
    std::snprintf(prepared.gid_map, sizeof prepared.gid_map, "%u %u 1", getgid(), getgid());

    // No handler of judge's may run in the run's processes: every signal is
    // blocked across the clone; the program clears its mask just before exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const std::int64_t start = now_nanoseconds();
    const std::int64_t paused_at_start = paused_nanoseconds;
    const pid_t pid = raw_clone(clone_flags(containment, prepared.own_user_namespace));
    if (pid == 0) run_first_process(prepared);
    const int clone_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) throw StartFailure(failure_text("cannot start " + child.program, clone_error));
    std::atomic<pid_t>* slot = register_run(pid);
    report_write.reset();
    // Pauses that began before the run was registered are its own to miss:
    // a run started while judge stops is stopped with the next pause only.
    if (pause_began != 0) kill(pid, SIGTSTP);

    // A pidfd becomes readable when the process ends, which lets one poll wait
    // for the end, the deadline and a stop request at once.
    Fd process(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    const std::int64_t wall_limit = microseconds(child.wall_limit);
    const auto run_time = [&] {
        return (now_nanoseconds() - start - (paused_nanoseconds - paused_at_start)) / 1000;
    };
    ChildEnd end;
    bool ending = false;
    while (!ending && process.get() >= 0) {
        const std::int64_t left = wall_limit - run_time();
        pollfd watched[2] = {{process.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
        // Milliseconds rounded up, so the wait never ends before the limit;
        // while judge is stopped the limit is looked at again shortly after.
        const int timeout = pause_began != 0 ? 10 : static_cast<int>(std::max<std::int64_t>(0, (left + 999) / 1000));
        const int ready = poll(watched, 2, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (watched[0].revents != 0) break;
        if (watched[1].revents != 0) {
            end.kind = ChildEnd::Kind::interrupted;
            ending = true;
        } else if (ready == 0 && pause_began == 0 && run_time() >= wall_limit) {
            end.kind = ChildEnd::Kind::stopped;
            ending = true;
        }
    }
    if (ending || process.get() < 0) kill(pid, SIGUSR1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.wall_microseconds = run_time();
    if (slot != nullptr) *slot = 0;

    // An exec failure, when there is one, comes before the first process's
    // account of the run; no account at all means that process was killed.
    std::optional<Report> failure, account;
    for (;;) {
        Report got;
        const ssize_t size = read(report_read.get(), &got, sizeof got);
        if (size < 0 && errno == EINTR) continue;
        if (size != sizeof got) break;
        if (got.step == Report::ended)
            account = got;
        else if (!failure)
            failure = got;
    }
    if (!failure && !account) {
        failure = Report{};
        failure->step = Report::setup_failed;
        failure->error = ECHILD;
    }
    if (failure) {
        switch (failure->step) {
            case Report::limit_failed:
                throw StartFailure(failure_text(std::string("cannot set the ") + resource_name(failure->resource) +
                                                    " limit of " + child.program, failure->error));
            case Report::exec_failed: throw StartFailure(failure_text("cannot run " + child.program, failure->error));
            default: throw StartFailure(failure_text("cannot start " + child.program, failure->error));
        }
    }
    const Report& report = *account;
    end.cpu_microseconds = report.cpu_microseconds;
    end.peak_kib = report.peak_kib;
    if (end.kind == ChildEnd::Kind::exited) {
        if (WIFSIGNALED(report.wait_status)) {
            end.kind = ChildEnd::Kind::signalled;
            end.status = WTERMSIG(report.wait_status);
        } else {
            end.status = WEXITSTATUS(report.wait_status);
        }
    }
    return end;
}

}  // namespace judge
