// Tests of the runner itself, where a fault would go unseen elsewhere: a
// program that outlives its time limit is killed, with whatever it started,
// and fails the test that ran it.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <sstream>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "process.h"

namespace {

// Whether process pid ends, given a generous 10 s for a kill already sent to
// take effect.
bool ends(pid_t pid) {
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) return errno == ESRCH;  // ended and reaped
    pollfd readable{process, POLLIN, 0};
    const bool ended = poll(&readable, 1, 10'000) == 1;
    close(process);
    return ended;
}

// A shell that starts a long sleep, says its pid and waits for it: at the
// limit the test fails saying so, and the sleep, in the shell's process
// group, is killed too.
TEST(TimeLimit, KillsTheProcessGroupAndFailsTheTest) {
    kit::RunOptions options;
    options.wall_time_limit = std::chrono::seconds(1);
    kit::RunResult result;
    EXPECT_NONFATAL_FAILURE(result = kit::run("/bin/sh", {"-c", "sleep 300 & echo $!; wait"}, options),
                            "was killed after 1 s");
    EXPECT_EQ(result.signal, SIGKILL) << result;
    std::istringstream out(result.out);
    pid_t sleep_pid = 0;
    ASSERT_TRUE(out >> sleep_pid) << result;
    EXPECT_TRUE(ends(sleep_pid)) << "sleep " << sleep_pid << " outlived the kill";
}

}  // namespace
