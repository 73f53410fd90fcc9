// Black-box tests of judge: the verdicts it gives candidate solutions and its
// exit status, CPU and wall time, memory, containment of every process a run
// starts and of judge's own end, its command-line errors, failures of the
// kit, the files --keep leaves and the JSON report.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "judge_run.h"
#include "process.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using kit::eventually;
using kit::judge;
using kit::read_file;

const std::string candidate = CANDIDATE_PATH;

std::vector<std::string> joined(std::vector<std::string> options, const std::vector<std::string>& command) {
    options.insert(options.end(), command.begin(), command.end());
    return options;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One line with what varies masked: "S.SSS s" is "T s", a peak's KiB "M",
// and the summary's last two lines lose their figures and tests.
std::string masked_line(const std::string& line) {
    if (line.rfind("Slowest accepted run: ", 0) == 0 && line != "Slowest accepted run: none")
        return "Slowest accepted run: T";
    if (line.rfind("Peak memory: ", 0) == 0) return "Peak memory: M";
    std::string shown;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t end = i;
        while (end < line.size() && is_digit(line[end])) ++end;
        if (end == i || (i > 0 && is_digit(line[i - 1]))) {
            shown += line[i++];
            continue;
        }
        const bool time = end + 6 <= line.size() && line[end] == '.' && is_digit(line[end + 1]) &&
                          is_digit(line[end + 2]) && is_digit(line[end + 3]) && line.compare(end + 4, 2, " s") == 0;
        const bool peak = shown.size() >= 12 && shown.compare(shown.size() - 12, 12, "peak memory ") == 0 &&
                          line.compare(end, 4, " KiB") == 0;
        if (time) {
            shown += "T s";
            i = end + 6;
        } else if (peak) {
            shown += "M";
            i = end;
        } else {
            shown += line.substr(i, end - i);
            i = end;
        }
    }
    return shown;
}

// The summary (or a message) with what varies masked, line by line.
std::string masked(const std::string& text) {
    std::string shown;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        shown += masked_line(text.substr(start, end - start));
        if (end == std::string::npos) break;
        shown += '\n';
        start = end + 1;
    }
    return shown;
}

std::string counts(int tests, int accepted, int wrong, int time_limit, int runtime) {
    return std::to_string(tests) + (tests == 1 ? " test: " : " tests: ") + std::to_string(accepted) +
           " accepted, " + std::to_string(wrong) + " wrong answer, " + std::to_string(time_limit) +
           " time limit exceeded, " + std::to_string(runtime) + " runtime error\n";
}

// The masked last lines of a summary with an accepted run, and without.
const std::string some_accepted = "Slowest accepted run: T\nPeak memory: M\n";
const std::string none_accepted = "Slowest accepted run: none\nPeak memory: M\n";

// The summary of one test, accepted.
const std::string one_accepted = counts(1, 1, 0, 0, 0) + some_accepted;

// What the summary's last two lines say, unmasked.
struct SummaryEnd {
    double slowest_seconds = -1;
    int slowest_n = -1;
    long peak_kib = -1;
    int peak_n = -1;
};

SummaryEnd summary_end(const std::string& summary) {
    SummaryEnd end;
    const std::size_t slowest = summary.rfind("Slowest accepted run: ");
    if (slowest == std::string::npos) return end;
    std::sscanf(summary.c_str() + slowest, "Slowest accepted run: %lf s of CPU, on N = %d\nPeak memory: %ld KiB, on N = %d",
                &end.slowest_seconds, &end.slowest_n, &end.peak_kib, &end.peak_n);
    return end;
}

// A file of /proc, or what could be read of it before its process ended.
std::string read_proc_file(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
}

// The candidate's processes that hold marker in their command line and can
// still run (zombies left out), each as its pid and its state letter.
std::vector<std::pair<std::string, char>> marked_processes(const std::string& marker) {
    std::vector<std::pair<std::string, char>> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string command_line = read_proc_file(entry.path() / "cmdline");
        if (command_line.rfind(candidate + '\0', 0) != 0 || command_line.find(marker) == std::string::npos)
            continue;
        const std::string stat = read_proc_file(entry.path() / "stat");
        const std::size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos || name_end + 2 >= stat.size()) continue;  // ended while read
        if (stat[name_end + 2] != 'Z') found.emplace_back(pid, stat[name_end + 2]);
    }
    return found;
}

// judge's own state letter from the process table.
char process_state(pid_t pid) {
    const std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? '?' : stat[name_end + 2];
}

// A script the test writes, made executable.
std::string script(const kit::ScratchDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return path;
}

struct VerdictCase {
    const char* name;
    std::vector<std::string> options;  // judge's, before COMMAND
    std::vector<std::string> command;  // after the candidate's path
    std::string summary;               // stdout, masked
    int exit_code;
};

void expect_verdicts(const std::vector<VerdictCase>& cases) {
    for (const auto& c : cases) {
        std::vector<std::string> command{candidate};
        command.insert(command.end(), c.command.begin(), c.command.end());
        const kit::RunResult result = judge(joined(c.options, command));
        EXPECT_EQ(masked(result.out), c.summary) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name << " " << result;
    }
}

std::string failing(const std::string& lines) { return "First failing tests:\n" + lines; }

// Each kind of candidate gets its verdict, with referee's message shown on
// one readable line, and judge's exit status says whether all passed.
TEST(Verdicts, EachCandidateGetsItsVerdict) {
    const std::string long_token_message =
        "Wrogn output " + std::string(51, '7') + "..." + std::string(21, '7') + " (must be 1)";
    std::string silent_failures;
    const int first_counts[] = {0, 0, 0, 1, 1, 2, 3, 4, 5, 7};
    for (int n = 0; n < 10; ++n)
        silent_failures += "  N = " + std::to_string(n) + ": wrong answer: Wrogn output  (must be " +
                           std::to_string(first_counts[n]) + ")\n";
    expect_verdicts({
        {"correct", {"--tests", "0,1,2,3,7,225,226,600"}, {"correct"}, counts(8, 8, 0, 0, 0) + some_accepted, 0},
        {"32-bit count", {"--tests", "225,226,600"}, {"int32"},
         counts(3, 1, 2, 0, 0) + failing(
             "  N = 226: wrong answer: Wrogn output -2055737337 (must be 2239229959)\n"
             "  N = 600: wrong answer: Wrogn output 1740769465 (must be 30703043607660729)\n") + some_accepted, 1},
        {"crash", {"--tests", "3"}, {"crash"},
         counts(1, 0, 0, 0, 1) + failing("  N = 3: runtime error: killed by SIGSEGV, peak memory M KiB\n") +
             none_accepted, 1},
        {"right answer, failing status", {"--tests", "3"}, {"exit3"},
         counts(1, 0, 0, 0, 1) + failing("  N = 3: runtime error: exit status 3, peak memory M KiB\n") +
             none_accepted, 1},
        {"prints nothing, more failures than listed", {"--tests", "0-11"}, {"silent"},
         counts(12, 0, 12, 0, 0) + failing(silent_failures) + "  and 2 more\n" + none_accepted, 1},
        {"output exactly at the limit", {"--tests", "3", "--output-limit", "1"}, {"pad", "1048576"},
         one_accepted, 0},
        {"output one byte over the limit", {"--tests", "3", "--output-limit", "1"}, {"pad", "1048577"},
         counts(1, 0, 0, 0, 1) + failing("  N = 3: runtime error: output over 1 MiB, peak memory M KiB\n") +
             none_accepted, 1},
        {"long token, cut in the middle", {"--tests", "3"}, {"long-token"},
         counts(1, 0, 1, 0, 0) + failing("  N = 3: wrong answer: " + long_token_message + "\n") + none_accepted, 1},
        {"control bytes shown escaped", {"--tests", "3"}, {"escape-codes"},
         counts(1, 0, 1, 0, 0) + failing("  N = 3: wrong answer: Wrogn output \\x1b[2J (must be 1)\n") +
             none_accepted, 1},
        {"signals its parent, which is not judge", {"--tests", "3,4"}, {"signal-parent"},
         counts(2, 2, 0, 0, 0) + some_accepted, 0},
    });
}

// --time-limit is CPU time, of every thread and every child of the run; the
// wall limit, twice the time limit and a second unless given, ends a run
// that waits.
TEST(Verdicts, TimeIsCpuTimeWithAWallBackstop) {
    expect_verdicts({
        {"CPU time under the limit", {"--tests", "3", "--time-limit", "1"}, {"spin", "0.6"}, one_accepted, 0},
        {"CPU time over the limit", {"--tests", "3", "--time-limit", "0.5"}, {"spin", "0.7"},
         counts(1, 0, 0, 1, 0) + failing("  N = 3: time limit exceeded: T s of CPU, over the 0.5 s limit\n") +
             none_accepted, 1},
        {"two threads add up", {"--tests", "3", "--time-limit", "1"}, {"spin-threads", "0.6"},
         counts(1, 0, 0, 1, 0) + failing("  N = 3: time limit exceeded: T s of CPU, over the 1 s limit\n") +
             none_accepted, 1},
        {"a child adds up", {"--tests", "3", "--time-limit", "1"}, {"spin-children", "0.6"},
         counts(1, 0, 0, 1, 0) + failing("  N = 3: time limit exceeded: T s of CPU, over the 1 s limit\n") +
             none_accepted, 1},
        {"sleeping, at the default wall limit", {"--tests", "3,4", "--time-limit", "0.2"}, {"sleep"},
         counts(2, 0, 0, 2, 0) + failing("  N = 3: time limit exceeded: T s of wall time, at the 1.4 s wall limit\n"
                                         "  N = 4: time limit exceeded: T s of wall time, at the 1.4 s wall limit\n") +
             none_accepted, 1},
        {"sleeping, at a wall limit given", {"--tests", "3", "--time-limit", "5", "--wall-limit", "0.3"}, {"sleep"},
         counts(1, 0, 0, 1, 0) + failing("  N = 3: time limit exceeded: T s of wall time, at the 0.3 s wall limit\n") +
             none_accepted, 1},
    });
}

// A CPU-bound run is judged on its own CPU time, however busy the machine:
// here every processor is kept busy beside it.
TEST(Verdicts, CpuTimeHoldsOnABusyMachine) {
    std::atomic<bool> busy{true};
    std::vector<std::thread> spinners;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        spinners.emplace_back([&busy] {
            while (busy) {
            }
        });
    const kit::RunResult result =
        judge({"--tests", "3,4", "--time-limit", "1", "--wall-limit", "60", candidate, "spin", "0.6"});
    busy = false;
    for (auto& spinner : spinners) spinner.join();
    EXPECT_EQ(masked(result.out), counts(2, 2, 0, 0, 0) + some_accepted);
    EXPECT_EQ(result.exit_code, 0) << result;
}

// The memory limit is the data a run can allocate, the stack as large; the
// peak resident memory is shown.
TEST(Verdicts, MemoryLimitAndPeak) {
    expect_verdicts({
        {"over the memory limit", {"--tests", "3", "--memory-limit", "64"}, {"hog"},
         counts(1, 0, 0, 0, 1) + failing("  N = 3: runtime error: killed by SIGABRT, peak memory M KiB\n") +
             none_accepted, 1},
        {"a deep recursion within the memory limit", {"--tests", "3", "--time-limit", "10"}, {"deep-stack", "30"},
         one_accepted, 0},
    });
    const kit::RunResult hog =
        judge({"--tests", "3", "--memory-limit", "1024", "--time-limit", "30", candidate, "hog"});
    EXPECT_EQ(masked(hog.out), one_accepted);
    EXPECT_GE(summary_end(hog.out).peak_kib, 256 * 1024) << hog;
    EXPECT_LT(summary_end(hog.out).peak_kib, 1024 * 1024) << hog;
}

// Every test by default, here on four jobs: the correct candidate passes all
// 601, and the 32-bit one fails from N = 226 exactly.
TEST(Verdicts, EveryTestOnParallelJobs) {
    const kit::RunResult correct = judge({"-j", "4", candidate, "correct"});
    EXPECT_EQ(masked(correct.out), counts(601, 601, 0, 0, 0) + some_accepted);
    EXPECT_EQ(correct.exit_code, 0) << correct;

    const kit::RunResult int32 = judge({"--jobs=4", candidate, "int32"});
    EXPECT_EQ(int32.out.substr(0, int32.out.find("  N = 227")),
              counts(601, 226, 375, 0, 0) +
                  "First failing tests:\n  N = 226: wrong answer: Wrogn output -2055737337 (must be 2239229959)\n");
    EXPECT_NE(int32.out.find("\n  and 365 more\n"), std::string::npos) << int32.out;
    EXPECT_EQ(int32.exit_code, 1) << int32;
}

// At the default of one job, no two runs overlap.
TEST(Verdicts, OneRunAtATimeByDefault) {
    const kit::ScratchDir dir;
    const kit::RunResult result = judge({"--tests", "0-9", candidate, "alone", dir.at("")});
    EXPECT_EQ(masked(result.out), counts(10, 10, 0, 0, 0) + some_accepted);
}

// The slowest accepted run is named with its CPU time, and a time shown
// with a time-limit verdict is over the limit.
TEST(Verdicts, TimesShownAgreeWithVerdicts) {
    const kit::RunResult slowest = judge({"--tests", "3,4,5", candidate, "spin-on", "4", "0.3"});
    EXPECT_EQ(summary_end(slowest.out).slowest_n, 4) << slowest;
    EXPECT_GE(summary_end(slowest.out).slowest_seconds, 0.3) << slowest;

    const kit::RunResult over = judge({"--tests", "3", "--time-limit", "0.2", candidate, "spin", "0.25"});
    double shown = 0;
    const std::size_t detail = over.out.find("time limit exceeded: ");
    ASSERT_NE(detail, std::string::npos) << over;
    std::sscanf(over.out.c_str() + detail, "time limit exceeded: %lf s of CPU", &shown);
    EXPECT_GT(shown, 0.2) << over;
    EXPECT_EQ(summary_end(over.out).slowest_n, -1) << "a run over the limit is no accepted run: " << over;
}

// Processes a candidate leaves behind are gone once judge has printed the
// run's verdict, whether they stay in its process group or leave it, and
// its kept output is its own.
TEST(Processes, NoneOutliveTheirRun) {
    for (const char* mode : {"leave-child", "leave-group", "leave-session"}) {
        const kit::ScratchDir dir;
        const std::string marker = dir.at(std::string("marker-") + mode);
        const kit::RunResult result = judge({"--tests", "3", "--keep", dir.at("kept"), candidate, mode, marker});
        EXPECT_EQ(masked(result.out), one_accepted) << mode;
        EXPECT_EQ(marked_processes(marker).size(), 0u) << mode;
        EXPECT_EQ(read_file(dir.at("kept/003.out")), "1\n") << mode;
    }
}

// A run as an ordinary user is contained as well: in a user namespace of its
// own, or with the fallback.
TEST(Processes, NoneOutliveARunOfAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run judge as nobody";
    const kit::ScratchDir dir;
    fs::permissions(dir.at(""), fs::perms::all);
    const std::string marker = dir.at("marker-nobody");
    kit::RunOptions options;
    options.environment = {"TMPDIR=" + dir.at("")};
    const kit::RunResult result =
        kit::run("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", JUDGE_PATH, "--tests", "3",
                                      candidate, "leave-session", marker},
                 options);
    EXPECT_EQ(masked(result.out), one_accepted) << result;
    EXPECT_EQ(marked_processes(marker).size(), 0u);
}

// Where no namespace may be made (here a user namespace that allows no
// more), judge falls back to a subreaper, says so, and still ends every
// process a run leaves, in its process group or out of it.
TEST(Processes, NoneOutliveARunWithoutNamespaces) {
    const kit::ScratchDir dir;
    for (const char* mode : {"leave-child", "leave-group", "leave-session"}) {
        const std::string marker = dir.at(std::string("marker-") + mode);
        const std::string report = dir.at(std::string("report-") + mode);
        kit::RunOptions options;
        options.environment = {"TMPDIR=" + dir.at("")};
        const kit::RunResult result = kit::run(
            "/usr/bin/unshare",
            {"--user", "--map-root-user", "/bin/sh", "-c",
             "echo 0 > /proc/sys/user/max_pid_namespaces && echo 0 > /proc/sys/user/max_user_namespaces && "
             "exec \"$@\"",
             "sh", JUDGE_PATH, "--tests", "3", "--report", report, candidate, mode, marker},
            options);
        EXPECT_EQ(masked(result.out), one_accepted) << mode << " " << result;
        EXPECT_EQ(marked_processes(marker).size(), 0u) << mode;
        EXPECT_EQ(nlohmann::json::parse(read_file(report))["containment"], "subreaper") << mode;
    }
}

// Whatever signal ends judge, even one it cannot handle, its runs end with it
// and its temporary files go; a handled one ends judge by the same signal.
TEST(Processes, NoneOutliveJudge) {
    for (int sig : {SIGKILL, SIGQUIT, SIGUSR1, SIGTERM, SIGINT, SIGHUP}) {
        const kit::ScratchDir dir;
        const std::string marker = dir.at("marker-" + std::to_string(sig));
        kit::RunOptions options;
        options.while_running = [&marker, sig](pid_t judge_pid) {
            if (eventually([&marker] { return marked_processes(marker).size() == 4; })) kill(judge_pid, sig);
        };
        const kit::RunResult result =
            judge({"-j", "4", "--tests", "3-10", "--time-limit", "60", candidate, "sleep", marker}, {}, options);
        EXPECT_EQ(result.signal, sig) << result;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, sig == SIGKILL ? "" : "judge: interrupted\n") << sig;
        EXPECT_TRUE(eventually([&marker] { return marked_processes(marker).empty(); })) << sig;
    }
}

// Ctrl-Z stops the run with judge, and once continued the run goes on with
// the stop left out of its wall time: here the stop is longer than the wall
// limit. The run needs little CPU and has a wall limit to spare, so that a
// busy machine cannot push it past the limit with the stop left out.
TEST(Processes, JobControlStopsRunsWithJudge) {
    const kit::ScratchDir dir;
    const std::string marker = dir.at("marker-stop");
    bool all_stopped = false;
    kit::RunOptions options;
    options.while_running = [&](pid_t judge_pid) {
        if (!eventually([&] { return marked_processes(marker).size() == 1; })) return;
        kill(judge_pid, SIGTSTP);
        const auto stopped = [&] {
            const auto runs = marked_processes(marker);
            return process_state(judge_pid) == 'T' && runs.size() == 1 && runs[0].second == 'T';
        };
        all_stopped = eventually(stopped);
        std::this_thread::sleep_for(std::chrono::milliseconds(5500));
        all_stopped = all_stopped && stopped();
        kill(judge_pid, SIGCONT);
    };
    const kit::RunResult result = judge({"--tests", "3", "--time-limit", "1", "--wall-limit", "5", candidate, "spin", "0.3", marker}, {},
                                        options);
    EXPECT_TRUE(all_stopped);
    EXPECT_EQ(masked(result.out), one_accepted) << result;
}

// A run gets descriptors 0, 1 and 2 only, even beside other runs, and every
// signal at its default action and unblocked, whatever judge inherited.
TEST(Processes, RunsInheritNothingOfJudges) {
    const kit::ScratchDir dir;
    // One that judge inherits, left open across exec as a caller may leave it.
    const int inherited = open("/dev/null", O_RDONLY);
    const kit::RunResult descriptors =
        judge({"-j", "4", "--tests", "0-40", "--keep", dir.at("fds"), candidate, "descriptors"});
    close(inherited);
    EXPECT_EQ(masked(descriptors.out), counts(41, 41, 0, 0, 0) + some_accepted);
    for (int n = 0; n <= 40; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "fds/%03d.", n);
        EXPECT_EQ(read_file(dir.at(name + std::string("out"))),
                  read_file(dir.at(name + std::string("ans"))) + "open: 0 1 2\n") << n;
    }

    kit::RunOptions ignoring;
    ignoring.ignored_signals = {SIGPIPE, SIGINT, SIGQUIT, SIGUSR2};
    const kit::RunResult signals = judge({"--tests", "3", "--keep", dir.at("signals"), candidate, "signals"}, {},
                                         ignoring);
    EXPECT_EQ(masked(signals.out), one_accepted);
    EXPECT_EQ(read_file(dir.at("signals/003.out")), "1\nignored: none blocked: none\n");
}

// --keep leaves exactly each test's input, solution file and output, in a
// directory it makes.
TEST(Keep, LeavesEachTestsFiles) {
    const kit::ScratchDir dir;
    const std::string kept = dir.at("tests/set");
    const kit::RunResult result = judge({"--tests", "0,226", "--keep", kept, candidate, "int32"});
    EXPECT_EQ(result.exit_code, 1) << result;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(kept)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"000.in", "000.ans", "000.out", "226.in", "226.ans", "226.out"}));
    EXPECT_EQ(read_file(kept + "/000.in"), "0\n");
    EXPECT_EQ(read_file(kept + "/000.ans"), "0\n");
    EXPECT_EQ(read_file(kept + "/000.out"), "0\n");
    EXPECT_EQ(read_file(kept + "/226.in"), "226\n");
    EXPECT_EQ(read_file(kept + "/226.ans"), "2239229959\n");
    EXPECT_EQ(read_file(kept + "/226.out"), "-2055737337\n");
}

// A directory of judge's own from an earlier run is used again, its files
// remade or, for tests not judged now, removed; a candidate's output is its
// own, never an earlier one's. A directory with other files is refused.
TEST(Keep, ReusesOnlyItsOwnDirectory) {
    const kit::ScratchDir dir;
    const std::string kept = dir.at("kept");
    EXPECT_EQ(judge({"--tests", "3,4", "--keep", kept, candidate, "correct"}).exit_code, 0);
    const kit::RunResult silent = judge({"--tests", "3", "--keep", kept, candidate, "silent"});
    EXPECT_EQ(masked(silent.out),
              counts(1, 0, 1, 0, 0) + failing("  N = 3: wrong answer: Wrogn output  (must be 1)\n") + none_accepted);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(kept)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"003.in", "003.ans", "003.out"}));

    dir.write("kept/notes.txt", "mine\n");
    const kit::RunResult refused = judge({"--tests", "3", "--keep", kept, candidate, "correct"});
    EXPECT_EQ(refused.err, "judge: --keep directory " + kept +
                               " holds notes.txt, which judge did not write; give a new or empty directory\n");
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(read_file(dir.at("kept/notes.txt")), "mine\n");
}

// --tests-dir judges against a test set on disk without running partcount.
TEST(Keep, TestsDirIsJudgedWithoutPartcount) {
    const kit::ScratchDir dir;
    const std::string set = dir.at("set");
    EXPECT_EQ(judge({"--tests", "225-227", "--keep", set, candidate, "correct"}).exit_code, 0);
    const std::string broken = script(dir, "broken", "exit 1");
    const kit::RunResult result =
        judge({"--tests", "225-227", "--tests-dir", set, "--partcount", broken, candidate, "int32"});
    EXPECT_EQ(masked(result.out),
              counts(3, 1, 2, 0, 0) +
                  failing("  N = 226: wrong answer: Wrogn output -2055737337 (must be 2239229959)\n"
                          "  N = 227: wrong answer: Wrogn output -1924453311 (must be 2370513985)\n") +
                  some_accepted);
    const kit::RunResult missing = judge({"--tests", "228", "--tests-dir", set, candidate, "correct"});
    EXPECT_EQ(missing.err, "judge: --tests-dir " + set + " has no readable " + set +
                               "/228.in: No such file or directory\n");
    EXPECT_EQ(missing.exit_code, 2);
}

// --report writes every run as JSON that parses and agrees with the summary.
TEST(Report, JsonAgreesWithTheSummary) {
    const kit::ScratchDir dir;
    const std::string file = dir.at("report.json");
    const kit::RunResult result = judge({"--tests", "225,226,600", "--report", file, candidate, "int32"});
    EXPECT_EQ(result.exit_code, 1) << result;
    const kit::RunResult tool = kit::run("/usr/bin/python3", {"-m", "json.tool", file});
    EXPECT_EQ(tool.exit_code, 0) << tool;

    const nlohmann::json report = nlohmann::json::parse(read_file(file));
    EXPECT_EQ(report["counts"]["accepted"], 1);
    EXPECT_EQ(report["counts"]["wrong answer"], 2);
    EXPECT_EQ(report["counts"]["time limit exceeded"], 0);
    EXPECT_EQ(report["counts"]["runtime error"], 0);
    ASSERT_EQ(report["runs"].size(), 3u);
    const SummaryEnd end = summary_end(result.out);
    long peak = 0;
    for (const auto& run : report["runs"]) {
        const int n = run["n"];
        const std::string verdict = run["verdict"];
        const std::string detail = run["detail"];
        if (verdict == "accepted") {
            EXPECT_EQ(n, end.slowest_n);
            EXPECT_DOUBLE_EQ(run["cpu_seconds"].get<double>(), end.slowest_seconds);
        } else {
            EXPECT_NE(result.out.find("  N = " + std::to_string(n) + ": " + verdict + ": " + detail + "\n"),
                      std::string::npos) << detail;
        }
        EXPECT_GE(run["wall_seconds"].get<double>(), 0);
        peak = std::max(peak, run["peak_kib"].get<long>());
    }
    EXPECT_EQ(peak, end.peak_kib);
}

struct RefusalCase {
    std::vector<std::string> args;
    std::string err;  // masked
};

void expect_refusals(const std::vector<RefusalCase>& cases, const std::vector<std::string>& environment = {}) {
    for (const auto& c : cases) {
        const kit::RunResult result = judge(c.args, environment);
        EXPECT_EQ(masked(result.err), c.err) << ::testing::PrintToString(c.args);
        EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.args);
        EXPECT_EQ(result.exit_code, 2) << ::testing::PrintToString(c.args) << " " << result;
    }
}

const std::string hint = "\nTry 'judge --help' for more.\n";

// Options judge cannot read are turned away with a message, a pointer to
// --help and status 2, before any test runs.
TEST(Usage, BadOptionsAreTurnedAway) {
    const std::string not_a_list = "' is not a number N or a range A-B" + hint;
    expect_refusals({
        {{}, "judge: no COMMAND given" + hint},
        {{"--tests", "3"}, "judge: no COMMAND given" + hint},
        {{"--bogus", candidate}, "judge: unknown option '--bogus'" + hint},
        {{"-x", candidate}, "judge: unknown option '-x'" + hint},
        {{"--help=yes"}, "judge: unknown option '--help=yes'" + hint},
        {{"--tests"}, "judge: option '--tests' needs a value" + hint},
        {{"-j"}, "judge: option '-j' needs a value" + hint},
        {{"--tests", "601", candidate}, "judge: bad test list '601': tests run from 0 to 600" + hint},
        {{"--tests", "0-601", candidate}, "judge: bad test list '0-601': tests run from 0 to 600" + hint},
        {{"--tests", "5-3", candidate}, "judge: bad test list '5-3': range '5-3' runs backwards" + hint},
        {{"--tests", "1,,2", candidate}, "judge: bad test list '1,,2': '" + not_a_list},
        {{"--tests", "", candidate}, "judge: bad test list '': '" + not_a_list},
        {{"--tests", "3,", candidate}, "judge: bad test list '3,': '" + not_a_list},
        {{"--tests", "-3", candidate}, "judge: bad test list '-3': '-3" + not_a_list},
        {{"--tests", "+3", candidate}, "judge: bad test list '+3': '+3" + not_a_list},
        {{"--tests", "3 4", candidate}, "judge: bad test list '3 4': '3 4" + not_a_list},
        {{"--tests", "1-2-3", candidate}, "judge: bad test list '1-2-3': '1-2-3" + not_a_list},
        {{"--tests", "99999999999", candidate}, "judge: bad test list '99999999999': '99999999999" + not_a_list},
    });
}

// A limit must be a number in its range and unit.
TEST(Usage, BadLimitsAreTurnedAway) {
    const std::string seconds = "': give seconds, from 0.001 to 86400" + hint;
    const std::string mib = "': give a whole number of MiB, from 1 to 1048576" + hint;
    const std::string jobs = "': give a whole number of jobs, 1 or more" + hint;
    std::vector<RefusalCase> cases;
    for (const char* option : {"--time-limit", "--wall-limit"})
        for (const char* bad : {"", "abc", "0", "0.0009", "-1", "1s", "nan", "inf", "86401", "1,5"})
            cases.push_back({{option, bad, candidate}, "judge: bad " + std::string(option) + " '" + bad + seconds});
    for (const char* option : {"--memory-limit", "--output-limit"})
        for (const char* bad : {"", "abc", "0", "-1", "1.5", "256M", "1048577", "99999999999999999999"})
            cases.push_back({{option, bad, candidate}, "judge: bad " + std::string(option) + " '" + bad + mib});
    for (const char* bad : {"0", "-1", "two", "1.5"})
        cases.push_back({{"-j", bad, candidate}, "judge: bad -j '" + std::string(bad) + jobs});
    expect_refusals(cases);
}

// Times with a fraction are read with a point, as C reads them (judge sets
// no locale), options may be joined to their values, and -j far above the
// processors is taken.
TEST(Usage, ValueFormsAreRead) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--time-limit", "2.5", "--tests", "3"}, {"--time-limit=0.5", "--tests=3"},
          {"--wall-limit=0.5", "--tests=3"}, {"-j2", "--tests", "3"}, {"-j", "100000", "--tests", "3"},
          {"--tests", "3", "--"}}) {
        const kit::RunResult result = judge(joined(options, {candidate, "correct"}));
        EXPECT_EQ(masked(result.out), one_accepted) << ::testing::PrintToString(options);
        EXPECT_EQ(result.exit_code, 0) << result;
    }
}

// Words after COMMAND are COMMAND's own, even when they look like judge's
// options.
TEST(Usage, WordsAfterCommandAreItsOwn) {
    const kit::RunResult result = judge({"--tests", "3", candidate, "correct", "--tests", "bogus", "-j"});
    EXPECT_EQ(masked(result.out), one_accepted);
    EXPECT_EQ(result.exit_code, 0) << result;
}

// A summary or help text that cannot be written, to a full device or to a
// reader that has gone, is an error, not a verdict.
TEST(Usage, FailedWritesEndWithStatus2) {
    for (kit::Stdout to : {kit::Stdout::full_device, kit::Stdout::broken_pipe}) {
        kit::RunOptions failing_output;
        failing_output.stdout_to = to;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--tests", "3", candidate, "correct"}, {"--help"}}) {
            const kit::RunResult result = kit::run(JUDGE_PATH, args, failing_output);
            EXPECT_EQ(result.err, "judge: cannot write to standard output\n") << ::testing::PrintToString(args);
            EXPECT_EQ(result.exit_code, 2) << result;
        }
    }
}

// --help goes to standard output with status 0 and names every option.
TEST(Usage, HelpNamesEveryOption) {
    const kit::RunResult result = judge({"--help"});
    EXPECT_EQ(result.out.rfind("Usage: judge [options] COMMAND [ARG...]\n       judge [options] --verify [DIR]\n", 0),
              0u)
        << result.out;
    for (const char* option : {"--tests", "--time-limit", "--wall-limit", "--memory-limit", "--output-limit",
                               "-j, --jobs", "--keep", "--tests-dir", "--report", "--partcount", "--referee",
                               "\n  --verify ", "-h, --help", "PID namespace", "subreaper", "memory limit exceeded"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(judge({"-h", "--bogus"}).out, result.out);
}

// Where judge cannot work (no TMPDIR, or a caller's hard limit below a
// limit asked for) it says so, naming the cause, before any test runs.
TEST(Usage, SurroundingsJudgeNeeds) {
    expect_refusals({{{"--tests", "3", candidate, "correct"},
                      "judge: cannot make a temporary directory in TMPDIR /nonexistent: No such file or directory\n"}},
                    {"TMPDIR=/nonexistent"});
    std::vector<std::pair<std::vector<std::string>, std::string>> limited = {
        {{"--stack=67108864"}, "judge: --memory-limit 256 needs a hard stack size limit of 256 MiB, above the one "
                               "here (64 MiB; see ulimit -Hs)\n"},
        {{"--cpu=20", "--", JUDGE_PATH, "--time-limit", "30"},
         "judge: --time-limit 30 needs a hard CPU time limit of 32 s, above the one here (20 s; see ulimit -Ht)\n"},
    };
#ifndef KIT_SANITIZE  // a sanitized judge's shadow memory is data far over 64 MiB
    limited.push_back({{"--data=67108864"}, "judge: --memory-limit 256 needs a hard data size limit of 256 MiB, "
                                            "above the one here (64 MiB; see ulimit -Hd)\n"});
#endif
    for (const auto& [limit, err] : limited) {
        std::vector<std::string> args = limit;
        if (args.size() == 1) args.insert(args.end(), {"--", JUDGE_PATH});
        args.insert(args.end(), {"--tests", "3", candidate, "correct"});
        const kit::RunResult result = kit::run("/usr/bin/prlimit", args);
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.exit_code, 2) << result;
    }
}

// A program that cannot be run, the candidate or one of the kit's, stops
// judge with status 2 and says which and why.
TEST(Programs, UnrunnableOnesAreNamed) {
    const kit::ScratchDir dir;
    const std::string not_a_program = dir.write("garbage", "garbage");
    fs::permissions(not_a_program, fs::perms::owner_all);
    const std::string plain_file = dir.write("plain", "#!/bin/sh\n");
    fs::create_directory(dir.at("directory"));
    expect_refusals({
        {{"no-such-command-anywhere"}, "judge: cannot run no-such-command-anywhere: not found on PATH\n"},
        {{dir.at("missing")}, "judge: cannot run " + dir.at("missing") + ": No such file or directory\n"},
        {{dir.at("directory")}, "judge: cannot run " + dir.at("directory") + ": not an executable file\n"},
        {{plain_file}, "judge: cannot run " + plain_file + ": not an executable file\n"},
        {{"--tests", "3", not_a_program}, "judge: cannot run " + not_a_program + ": Exec format error\n"},
        {{"--partcount", dir.at("missing"), candidate},
         "judge: cannot run --partcount " + dir.at("missing") + ": No such file or directory\n"},
        {{"--referee", dir.at("directory"), candidate},
         "judge: cannot run --referee " + dir.at("directory") + ": not an executable file\n"},
        {{"--keep", plain_file + "/tests", "--tests", "3", candidate, "correct"},
         "judge: cannot make --keep directory " + plain_file + "/tests: Not a directory\n"},
    });
}

// A kit program that fails, hangs or prints anything but what it must stops
// judge with status 2, naming the program, the test and what it printed: it
// is never a verdict on the candidate.
TEST(Programs, KitFailuresStopJudge) {
    const kit::ScratchDir dir;
    const std::string complaining = script(dir, "complaining", "echo 'partcount: broken' >&2; exit 1");
    const std::string silent = script(dir, "silent", "exit 0");
    const std::string garbage = script(dir, "garbage", "echo garbage");
    const std::string padded = script(dir, "padded", "echo 01");
    const std::string hanging = script(dir, "hanging", "exec sleep 60");
    const std::string crashing = script(dir, "crashing", "kill -SEGV $$");
    const std::string odd_score = script(dir, "odd-score", "printf '7\\nCorrect solution \\n'");
    const std::string no_line_end = script(dir, "no-line-end", "printf 10");
    const std::string no_blank = script(dir, "no-blank", "printf '10\\nCorrect solution\\n'");
    const std::vector<std::string> command{candidate, "correct"};
    const std::string not_a_count = " on N = 3, which is not a count and a line feed\n";
    const std::string no_report = " on N = 3, which is none of its reports\n";
    expect_refusals({
        {joined({"--tests", "3", "--partcount", complaining}, command),
         "judge: partcount failed on N = 3: exit status 1 (partcount: broken)\n"},
        {joined({"--tests", "3", "--partcount", silent}, command), "judge: partcount printed \"\"" + not_a_count},
        {joined({"--tests", "3", "--partcount", garbage}, command),
         "judge: partcount printed \"garbage\"" + not_a_count},
        {joined({"--tests", "3", "--partcount", padded}, command), "judge: partcount printed \"01\"" + not_a_count},
        {joined({"--tests", "3", "--partcount", hanging}, command),
         "judge: partcount failed on N = 3: T s of wall time, at the 10 s wall limit\n"},
        {joined({"--tests", "3", "--referee", crashing}, command),
         "judge: referee failed on N = 3: killed by SIGSEGV\n"},
        {joined({"--tests", "3", "--referee", silent}, command), "judge: referee printed \"\"" + no_report},
        {joined({"--tests", "3", "--referee", garbage}, command), "judge: referee printed \"garbage\"" + no_report},
        {joined({"--tests", "3", "--referee", odd_score}, command),
         "judge: referee printed \"7 Correct solution\"" + no_report},
        {joined({"--tests", "3", "--referee", no_line_end}, command), "judge: referee printed \"10\"" + no_report},
        {joined({"--tests", "3", "--referee", no_blank}, command),
         "judge: referee printed \"10 Correct solution\"" + no_report},
    });
}

// Without --partcount and --referee, judge takes the programs beside it,
// even when others are on PATH, else those on PATH, else says it cannot
// find them.
TEST(Programs, KitProgramsAreFoundBesideJudgeThenOnPath) {
    const kit::ScratchDir dir;
    const std::string lone_judge = dir.at("judge");
    fs::copy_file(JUDGE_PATH, lone_judge);
    const std::string kit_bin = fs::path(PARTCOUNT_PATH).parent_path().string();
    ASSERT_EQ(kit_bin, fs::path(REFEREE_PATH).parent_path().string());
    fs::create_directory(dir.at("impostors"));
    script(dir, "impostors/partcount", "echo garbage");
    script(dir, "impostors/referee", "echo garbage");

    for (const std::string& path : {std::string("/nonexistent"), dir.at("impostors")}) {
        const kit::RunResult beside = judge({"--tests", "3", candidate, "correct"}, {"PATH=" + path});
        EXPECT_EQ(masked(beside.out), one_accepted) << path;
        EXPECT_EQ(beside.exit_code, 0) << beside;
    }

    kit::RunOptions on_path;
    on_path.environment = {"PATH=/nonexistent:" + kit_bin};
    const kit::RunResult found = kit::run(lone_judge, {"--tests", "3", candidate, "correct"}, on_path);
    EXPECT_EQ(masked(found.out), one_accepted);
    EXPECT_EQ(found.exit_code, 0) << found;

    kit::RunOptions nowhere;
    nowhere.environment = {"PATH=/nonexistent"};
    const kit::RunResult lost = kit::run(lone_judge, {"--tests", "3", candidate, "correct"}, nowhere);
    EXPECT_EQ(lost.err, "judge: cannot find partcount beside judge or on PATH; name it with --partcount PATH\n");
    EXPECT_EQ(lost.exit_code, 2) << lost;
}

// An empty entry of PATH, even the last, is the current directory, as a
// shell takes it.
TEST(Programs, EmptyPathEntryIsTheCurrentDirectory) {
    const std::string name = fs::path(candidate).filename().string();
    for (const char* path : {"/nonexistent:", ":/nonexistent", "/nonexistent::/bin"}) {
        kit::RunOptions options;
        options.working_dir = fs::path(candidate).parent_path().string();
        const kit::RunResult result = judge({"--tests", "3", name, "correct"}, {std::string("PATH=") + path}, options);
        EXPECT_EQ(masked(result.out), one_accepted) << path << " " << result;
    }
}

}  // namespace
