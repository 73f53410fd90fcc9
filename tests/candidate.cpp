// Candidate solutions for judge's tests, one per mode named by the first
// argument. Each reads N from standard input as a contestant's program would.
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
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

void write_pid(const char* path, pid_t pid) {
    std::ofstream(path) << pid << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    int n = 0;
    std::cin >> n;

    if (mode == "correct") {
        std::cout << count_sums<std::int64_t>(n) << "\n";
    } else if (mode == "int32") {
        // The sums wrap modulo 2^32 and are read back as signed: right below
        // 2^31, wrong from N = 226 on.
        std::cout << static_cast<std::int32_t>(count_sums<std::uint32_t>(n)) << "\n";
    } else if (mode == "sleep") {
        sleep(60);
    } else if (mode == "crash") {
        std::raise(SIGSEGV);
    } else if (mode == "exit3") {
        std::cout << count_sums<std::int64_t>(n) << "\n";
        return 3;
    } else if (mode == "silent") {
    } else if (mode == "hog") {
        // Answers 1 after touching 256 MiB, which a tighter address-space
        // limit turns into a failed allocation and abort().
        // The read is volatile so that the compiler cannot drop the
        // allocation (clang does, for a block that is only ever read back).
        std::vector<char> block(std::size_t{256} << 20, 1);
        std::cout << static_cast<int>(static_cast<volatile char*>(block.data())[12345]) << "\n";
    } else if (mode == "pad") {
        // The answer, then line feeds up to argv[2] bytes in all.
        const std::string answer = std::to_string(count_sums<std::int64_t>(n)) + "\n";
        std::cout << answer << std::string(std::stoul(argv[2]) - answer.size(), '\n');
    } else if (mode == "long-token") {
        std::cout << std::string(100000, '7') << "\n";
    } else if (mode == "escape-codes") {
        std::cout << "\x1b[2J\n";  // clears a terminal if printed raw
    } else if (mode == "leave-child") {
        // Answers, leaving behind a child that would go on writing; the
        // child's pid goes to the file argv[2].
        std::cout << count_sums<std::int64_t>(n) << std::endl;
        const pid_t child = fork();
        if (child == 0) {
            sleep(60);
            std::cout << "late\n";
            return 0;
        }
        write_pid(argv[2], child);
    } else if (mode == "interrupt-judge") {
        // Interrupts judge, its parent, and waits to be killed; its own pid
        // goes to the file argv[2].
        write_pid(argv[2], getpid());
        kill(getppid(), SIGINT);
        sleep(60);
    } else {
        std::fprintf(stderr, "candidate: unknown mode '%s'\n", mode.c_str());
        return 2;
    }
    return 0;
}
