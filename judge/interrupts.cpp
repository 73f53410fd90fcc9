#include "interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "child.h"

namespace judge {
namespace {

std::atomic<bool> stopping{false};
volatile std::sig_atomic_t interrupting = 0;
// Written to, never read: once readable it wakes every run waiting in poll,
// which then ends its program.
int stop_pipe[2] = {-1, -1};

extern "C" void on_interrupt(int sig) {
    const int saved = errno;
    interrupting = sig;
    request_stop();
    errno = saved;
}

// The runs stop first, then judge by the same signal at its default action;
// once continued, the handler is put back and the runs go on.
extern "C" void on_job_stop(int sig) {
    const int saved = errno;
    pause_runs();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(sig, &action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    kill(getpid(), sig);
    action.sa_handler = on_job_stop;
    sigaction(sig, &action, nullptr);
    resume_runs();
    errno = saved;
}

// The signals whose default action ends a process, but the faults that only
// judge's own code can raise: a parent-death signal and the kernel's CPU
// limit take care of the runs then.
bool ends_judge(int sig) {
    switch (sig) {
        case SIGHUP: case SIGINT: case SIGQUIT: case SIGTERM: case SIGUSR1: case SIGUSR2: case SIGALRM:
        case SIGVTALRM: case SIGPROF: case SIGXCPU: case SIGXFSZ: case SIGIO: case SIGPWR: case SIGSTKFLT:
            return true;
        default: return sig >= SIGRTMIN && sig <= SIGRTMAX;
    }
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction previous {};
    sigaction(sig, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;  // as nohup or a shell asked
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_DFL);  // an inherited SIG_IGN would reap the runs before judge could
    for (int sig = 1; sig < NSIG; ++sig)
        if (ends_judge(sig)) handle(sig, on_interrupt);
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) handle(sig, on_job_stop);
}

int stop_fd() { return stop_pipe[0]; }

bool stop_requested() { return stopping; }

void request_stop() {
    stopping = true;
    const char byte = 0;
    (void)!write(stop_pipe[1], &byte, 1);
}

int interrupting_signal() { return interrupting; }

void end_by_signal(int sig) {
    std::signal(sig, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);  // the shell's status for a death by sig, should raise ever return
}

}  // namespace judge
