// Candidate solutions for judge's tests, one per mode named by the first
// argument. Each reads N from standard input as a contestant's program would.
#include <dirent.h>
#include <pthread.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The count by a one-dimensional recurrence over the parts, in Count's
// arithmetic: q[s] counts the sums of distinct parts equal to s, the one-part
// sum included, which the answer leaves out.
template <typename Count>
Count count_sums(int n) {
    const auto top = static_cast<std::size_t>(n < 0 ? 0 : n);
    std::vector<Count> q(top + 1, 0);
    q[0] = 1;
    for (std::size_t part = 1; part <= top; ++part)
        for (std::size_t s = top; s >= part; --s) q[s] = static_cast<Count>(q[s] + q[s - part]);
    return static_cast<Count>(q[top] - 1);
}

std::int64_t answer(int n) { return count_sums<std::int64_t>(n); }

double cpu_seconds(clockid_t clock) {
    timespec used{};
    clock_gettime(clock, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Keeps a processor busy until clock has counted seconds of CPU time. The
// clock is read on every round, so no compiler can drop the loop.
void spin(clockid_t clock, double seconds) {
    while (cpu_seconds(clock) < seconds) {
    }
}

// Uses bytes of stack, a kibibyte a frame, writing each frame so that it is
// really there.
int deep(std::size_t bytes) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(bytes & 1);
    frame[sizeof frame - 1] = 1;
    if (bytes <= sizeof frame) return frame[0] + frame[sizeof frame - 1];
    return deep(bytes - sizeof frame) + frame[0];
}

// A child that outlives its parent's answer: it leaves the process group
// (or the session) as told, then after a second rewrites standard output,
// which a kept output file would show.
void leave_escaping_child(bool new_session) {
    if (fork() != 0) return;
    if (new_session)
        setsid();
    else
        setpgid(0, 0);
    sleep(1);
    std::cout << "late\n" << std::flush;
    sleep(60);
    std::_Exit(0);
}

std::string open_descriptors() {
    std::string listed;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return "unreadable";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && std::stoi(name) != dirfd(dir)) listed += " " + name;
    }
    closedir(dir);
    return listed;
}

// The signals ignored and those blocked when the program started.
std::string inherited_signals() {
    std::string ignored, blocked;
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ignored += " " + std::to_string(sig);
        if (sigismember(&mask, sig) == 1) blocked += " " + std::to_string(sig);
    }
    return "ignored:" + (ignored.empty() ? " none" : ignored) + " blocked:" + (blocked.empty() ? " none" : blocked);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    int n = 0;
    std::cin >> n;

    // Modes that take a marker take it as their last argument, unused: it
    // lets a test find the processes of its own run in the process table.
    if (mode == "correct") {
        std::cout << answer(n) << "\n";
    } else if (mode == "int32") {
        // The sums wrap modulo 2^32 and are read back as signed: right below
        // 2^31, wrong from N = 226 on.
        std::cout << static_cast<std::int32_t>(count_sums<std::uint32_t>(n)) << "\n";
    } else if (mode == "sleep") {  // MARKER
        sleep(60);
    } else if (mode == "crash") {
        std::raise(SIGSEGV);
    } else if (mode == "exit3") {
        std::cout << answer(n) << "\n";
        return 3;
    } else if (mode == "silent") {
    } else if (mode == "hog") {
        // Answers 1 after touching 256 MiB, which a tighter memory limit
        // turns into a failed allocation and abort(). Each page is written
        // through a volatile pointer, so the block cannot be left out.
        const std::size_t size = std::size_t{256} << 20;
        std::vector<char> block(size);
        volatile char* pages = block.data();
        for (std::size_t i = 0; i < size; i += 4096) pages[i] = static_cast<char>(n);
        std::cout << (pages[size - 4096] == static_cast<char>(n) ? 1 : 0) << "\n";
    } else if (mode == "pad") {
        // The answer, then line feeds up to argv[2] bytes in all.
        const std::string line = std::to_string(answer(n)) + "\n";
        std::cout << line << std::string(std::stoul(argv[2]) - line.size(), '\n');
    } else if (mode == "long-token") {
        std::cout << std::string(100000, '7') << "\n";
    } else if (mode == "escape-codes") {
        std::cout << "\x1b[2J\n";  // clears a terminal if printed raw
    } else if (mode == "spin") {  // SECONDS [MARKER]: answers after that much CPU time
        spin(CLOCK_PROCESS_CPUTIME_ID, std::stod(argv[2]));
        std::cout << answer(n) << "\n";
    } else if (mode == "spin-on") {  // N SECONDS: spins on test N only
        if (n == std::stoi(argv[2])) spin(CLOCK_PROCESS_CPUTIME_ID, std::stod(argv[3]));
        std::cout << answer(n) << "\n";
    } else if (mode == "spin-threads") {  // SECONDS: two threads spin that long each
        // A thread's default stack is as large as the stack limit, which
        // counts against the memory limit: this one asks for a small stack.
        static double seconds = std::stod(argv[2]);
        pthread_attr_t small_stack;
        pthread_attr_init(&small_stack);
        pthread_attr_setstacksize(&small_stack, std::size_t{1} << 20);
        pthread_t other;
        const auto spin_thread = [](void*) -> void* {
            spin(CLOCK_THREAD_CPUTIME_ID, seconds);
            return nullptr;
        };
        if (pthread_create(&other, &small_stack, spin_thread, nullptr) != 0) return 4;
        spin(CLOCK_THREAD_CPUTIME_ID, seconds);
        pthread_join(other, nullptr);
        std::cout << answer(n) << "\n";
    } else if (mode == "spin-children") {  // SECONDS: a child spins that long, then the parent
        const pid_t child = fork();
        spin(CLOCK_PROCESS_CPUTIME_ID, std::stod(argv[2]));
        if (child == 0) return 0;
        waitpid(child, nullptr, 0);
        std::cout << answer(n) << "\n";
    } else if (mode == "deep-stack") {  // MIB: recursion through that much stack
        const int sum = deep(std::stoul(argv[2]) << 20);
        std::cout << answer(n) + (sum > 2 ? 1 : 0) << "\n";
    } else if (mode == "leave-child") {  // MARKER
        // Answers, leaving behind a child that would go on writing.
        std::cout << answer(n) << std::endl;
        if (fork() == 0) {
            sleep(60);
            std::cout << "late\n";
        }
    } else if (mode == "leave-group" || mode == "leave-session") {  // MARKER
        std::cout << answer(n) << std::endl;
        leave_escaping_child(mode == "leave-session");
    } else if (mode == "signal-parent") {
        kill(getppid(), SIGUSR1);
        std::cout << answer(n) << "\n";
    } else if (mode == "descriptors") {
        std::cout << answer(n) << "\nopen:" << open_descriptors() << "\n";
    } else if (mode == "signals") {
        std::cout << answer(n) << "\n" << inherited_signals() << "\n";
    } else if (mode == "alone") {  // DIR: answers wrongly when another run is in DIR at the same time
        const std::string flag = std::string(argv[2]) + "/running";
        std::FILE* mine = std::fopen(flag.c_str(), "wx");
        const bool first = mine != nullptr;
        if (first) std::fclose(mine);
        usleep(20000);
        std::remove(flag.c_str());
        std::cout << (first ? answer(n) : -1) << "\n";
    } else {
        std::fprintf(stderr, "candidate: unknown mode '%s'\n", mode.c_str());
        return 2;
    }
    return 0;
}
