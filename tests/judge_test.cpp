// Black-box tests of judge: the verdicts it gives candidate solutions and its
// exit status, its command-line errors, failures of the kit, the files --keep
// leaves, and that no process or temporary file outlives a run.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string candidate = CANDIDATE_PATH;

std::vector<std::string> joined(std::vector<std::string> options, const std::vector<std::string>& command) {
    options.insert(options.end(), command.begin(), command.end());
    return options;
}

// Runs judge with its temporary files in a directory of the test's own, and
// checks that it leaves nothing there, however it ends.
kit::RunResult judge(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
    const kit::ScratchDir temp;
    environment.push_back("TMPDIR=" + temp.at(""));
    kit::RunOptions options;
    options.environment = environment;
    kit::RunResult result = kit::run(JUDGE_PATH, args, options);
    EXPECT_TRUE(fs::is_empty(temp.at(""))) << "judge left temporary files behind";
    return result;
}

// The seconds of a summary's last line, "Slowest run: S.SSS s, on N = K\n";
// a negative value when there is no such line.
double slowest_seconds(const std::string& summary) {
    const std::string label = "Slowest run: ";
    const std::size_t start = summary.rfind(label);
    if (start == std::string::npos) return -1;
    const std::string line = summary.substr(start + label.size());
    double seconds = 0;
    int n = 0, consumed = 0;
    const bool parsed = std::sscanf(line.c_str(), "%lf s, on N = %d\n%n", &seconds, &n, &consumed) == 2;
    const bool three_decimals = line.find('.') != std::string::npos && line.find(" s,") == line.find('.') + 4;
    if (!parsed || !three_decimals || static_cast<std::size_t>(consumed) != line.size()) return -1;
    return seconds;
}

// The summary with its last line, whose time and test vary, masked.
std::string masked(const std::string& summary) {
    if (slowest_seconds(summary) < 0) return summary;
    return summary.substr(0, summary.rfind("Slowest run: ")) + "Slowest run: T\n";
}

std::string counts(int tests, int accepted, int wrong, int time_limit, int runtime) {
    return std::to_string(tests) + (tests == 1 ? " test: " : " tests: ") + std::to_string(accepted) +
           " accepted, " + std::to_string(wrong) + " wrong answer, " + std::to_string(time_limit) +
           " time limit exceeded, " + std::to_string(runtime) + " runtime error\n";
}

// The summary of one test, accepted.
const std::string one_accepted = counts(1, 1, 0, 0, 0) + "Slowest run: T\n";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True once the process whose pid the file holds is gone or a zombie, which
// cannot run any more. Waits, since a killed process takes a moment to end.
bool process_ended(const std::string& pid_file) {
    std::string pid = read_file(pid_file);
    pid = pid.substr(0, pid.find('\n'));
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const std::size_t state = line.rfind(')') + 2;  // after "pid (name) "
        if (state < line.size() && line[state] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct VerdictCase {
    const char* name;
    std::vector<std::string> options;  // judge's, before COMMAND
    std::vector<std::string> command;  // after the candidate's path
    std::string summary;               // stdout, the slowest run masked
    int exit_code;
};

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
    const std::vector<VerdictCase> cases = {
        {"correct", {"--tests", "0,1,2,3,7,225,226,600"}, {"correct"},
         counts(8, 8, 0, 0, 0) + "Slowest run: T\n", 0},
        {"32-bit count", {"--tests", "225,226,600"}, {"int32"},
         counts(3, 1, 2, 0, 0) + "First failing tests:\n"
             "  N = 226: wrong answer: Wrogn output -2055737337 (must be 2239229959)\n"
             "  N = 600: wrong answer: Wrogn output 1740769465 (must be 30703043607660729)\n"
             "Slowest run: T\n", 1},
        {"too slow", {"--tests", "3,4", "--time-limit", "0.2"}, {"sleep"},
         counts(2, 0, 0, 2, 0) + "First failing tests:\n  N = 3: time limit exceeded\n"
             "  N = 4: time limit exceeded\nSlowest run: T\n", 1},
        {"crash", {"--tests", "3"}, {"crash"},
         counts(1, 0, 0, 0, 1) + "First failing tests:\n  N = 3: runtime error: killed by SIGSEGV\n"
             "Slowest run: T\n", 1},
        {"right answer, failing status", {"--tests", "3"}, {"exit3"},
         counts(1, 0, 0, 0, 1) + "First failing tests:\n  N = 3: runtime error: exit status 3\n"
             "Slowest run: T\n", 1},
        {"prints nothing, more failures than listed", {"--tests", "0-11"}, {"silent"},
         counts(12, 0, 12, 0, 0) + "First failing tests:\n" + silent_failures + "  and 2 more\nSlowest run: T\n", 1},
        {"over the memory limit", {"--tests", "3", "--memory-limit", "64"}, {"hog"},
         counts(1, 0, 0, 0, 1) + "First failing tests:\n  N = 3: runtime error: killed by SIGABRT\n"
             "Slowest run: T\n", 1},
        {"within a larger memory limit", {"--tests", "3", "--memory-limit", "1024", "--time-limit", "30"}, {"hog"},
         one_accepted, 0},
        {"output exactly at the limit", {"--tests", "3", "--output-limit", "1"}, {"pad", "1048576"},
         one_accepted, 0},
        {"output one byte over the limit", {"--tests", "3", "--output-limit", "1"}, {"pad", "1048577"},
         counts(1, 0, 0, 0, 1) + "First failing tests:\n  N = 3: runtime error: output over 1 MiB\n"
             "Slowest run: T\n", 1},
        {"long token, cut in the middle", {"--tests", "3"}, {"long-token"},
         counts(1, 0, 1, 0, 0) + "First failing tests:\n  N = 3: wrong answer: " + long_token_message + "\n"
             "Slowest run: T\n", 1},
        {"control bytes shown escaped", {"--tests", "3"}, {"escape-codes"},
         counts(1, 0, 1, 0, 0) + "First failing tests:\n  N = 3: wrong answer: Wrogn output \\x1b[2J (must be 1)\n"
             "Slowest run: T\n", 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command{candidate};
        command.insert(command.end(), c.command.begin(), c.command.end());
        const kit::RunResult result = judge(joined(c.options, command));
        EXPECT_EQ(masked(result.out), c.summary) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name << " " << result;
    }
}

// Every test by default, here on four jobs: the correct candidate passes all
// 601, and the 32-bit one fails from N = 226 exactly.
TEST(Verdicts, EveryTestOnParallelJobs) {
    const kit::RunResult correct = judge({"-j", "4", candidate, "correct"});
    EXPECT_EQ(masked(correct.out), counts(601, 601, 0, 0, 0) + "Slowest run: T\n");
    EXPECT_EQ(correct.exit_code, 0) << correct;

    const kit::RunResult int32 = judge({"--jobs=4", candidate, "int32"});
    EXPECT_EQ(int32.out.substr(0, int32.out.find("  N = 227")),
              counts(601, 226, 375, 0, 0) +
                  "First failing tests:\n  N = 226: wrong answer: Wrogn output -2055737337 (must be 2239229959)\n");
    EXPECT_NE(int32.out.find("\n  and 365 more\n"), std::string::npos) << int32.out;
    EXPECT_EQ(int32.exit_code, 1) << int32;
}

// The slowest run is the one killed at the time limit, and no faster than it.
TEST(Verdicts, SlowestRunIsTheOneKilled) {
    const kit::RunResult result = judge({"--tests", "3", "--time-limit", "0.3", candidate, "sleep"});
    EXPECT_NE(result.out.find("Slowest run: "), std::string::npos) << result;
    EXPECT_GE(slowest_seconds(result.out), 0.3) << result;
}

// Processes a candidate leaves behind are killed with it, whether it ends on
// its own or is interrupted; an interrupted judge ends by the signal.
TEST(Processes, NoneOutliveTheirRun) {
    const kit::ScratchDir dir;
    const kit::RunResult left = judge({"--tests", "3", candidate, "leave-child", dir.at("pid")});
    EXPECT_EQ(masked(left.out), one_accepted);
    EXPECT_TRUE(process_ended(dir.at("pid")));

    const kit::RunResult interrupted =
        judge({"--tests", "3,4", "--time-limit", "60", candidate, "interrupt-judge", dir.at("pid")});
    EXPECT_EQ(interrupted.signal, SIGINT) << interrupted;
    EXPECT_EQ(interrupted.out, "");
    EXPECT_EQ(interrupted.err, "judge: interrupted\n");
    EXPECT_TRUE(process_ended(dir.at("pid")));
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

struct RefusalCase {
    std::vector<std::string> args;
    std::string err;
};

void expect_refusals(const std::vector<RefusalCase>& cases, const std::vector<std::string>& environment = {}) {
    for (const auto& c : cases) {
        const kit::RunResult result = judge(c.args, environment);
        EXPECT_EQ(result.err, c.err) << ::testing::PrintToString(c.args);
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
    const std::string seconds = "': give seconds, more than 0 and at most 86400" + hint;
    const std::string mib = "': give a whole number of MiB, from 1 to 1048576" + hint;
    const std::string jobs = "': give a whole number of jobs, 1 or more" + hint;
    std::vector<RefusalCase> cases;
    for (const char* bad : {"", "abc", "0", "-1", "1s", "nan", "inf", "86401", "1,5"})
        cases.push_back({{"--time-limit", bad, candidate}, "judge: bad --time-limit '" + std::string(bad) + seconds});
    for (const char* option : {"--memory-limit", "--output-limit"})
        for (const char* bad : {"", "abc", "0", "-1", "1.5", "256M", "1048577", "99999999999999999999"})
            cases.push_back({{option, bad, candidate}, "judge: bad " + std::string(option) + " '" + bad + mib});
    for (const char* bad : {"0", "-1", "two", "1.5"})
        cases.push_back({{"-j", bad, candidate}, "judge: bad -j '" + std::string(bad) + jobs});
    expect_refusals(cases);
}

// Times with a fraction are read whatever the locale, and options may be
// joined to their values.
TEST(Usage, ValueFormsAreRead) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--time-limit", "2.5", "--tests", "3"}, {"--time-limit=0.5", "--tests=3"},
          {"-j2", "--tests", "3"}, {"--tests", "3", "--"}}) {
        const kit::RunResult result = judge(joined(options, {candidate, "correct"}), {"LC_ALL=de_DE.UTF-8"});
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

// A summary or help text that cannot be written is an error, not a verdict.
TEST(Usage, FailedWritesEndWithStatus2) {
    kit::RunOptions full;
    full.stdout_to = kit::Stdout::full_device;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--tests", "3", candidate, "correct"}, {"--help"}}) {
        const kit::RunResult result = kit::run(JUDGE_PATH, args, full);
        EXPECT_EQ(result.err, "judge: cannot write to standard output\n") << ::testing::PrintToString(args);
        EXPECT_EQ(result.exit_code, 2) << result;
    }
}

// --help goes to standard output with status 0 and names every option.
TEST(Usage, HelpNamesEveryOption) {
    const kit::RunResult result = judge({"--help"});
    EXPECT_EQ(result.out.rfind("Usage: judge [options] COMMAND [ARG...]\n", 0), 0u) << result.out;
    for (const char* option : {"--tests", "--time-limit", "--memory-limit", "--output-limit", "-j, --jobs",
                               "--keep", "--partcount", "--referee", "-h, --help"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(judge({"-h", "--bogus"}).out, result.out);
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

// A kit program that fails or prints no score line stops judge with status
// 2: it is never a verdict on the candidate.
TEST(Programs, KitFailuresStopJudge) {
    const kit::ScratchDir dir;
    const auto script = [&dir](const std::string& name, const std::string& body) {
        const std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    };
    const std::string complaining = script("complaining", "echo 'partcount: broken' >&2; exit 1");
    const std::string silent = script("silent", "exit 0");
    const std::string crashing = script("crashing", "kill -SEGV $$");
    const std::string odd_score = script("odd-score", "printf '7\\nCorrect solution \\n'");
    const std::string no_line_end = script("no-line-end", "printf 10");
    const std::vector<std::string> command{candidate, "correct"};
    expect_refusals({
        {joined({"--tests", "3", "--partcount", complaining}, command),
         "judge: partcount failed on N = 3: exit status 1 (partcount: broken)\n"},
        {joined({"--tests", "3", "--partcount", silent}, command), "judge: partcount printed nothing on N = 3\n"},
        {joined({"--tests", "3", "--referee", crashing}, command),
         "judge: referee failed on N = 3: killed by SIGSEGV\n"},
        {joined({"--tests", "3", "--referee", silent}, command),
         "judge: referee printed no score line on N = 3; it printed \"\"\n"},
        {joined({"--tests", "3", "--referee", odd_score}, command),
         "judge: referee printed no score line on N = 3; it printed \"7 Correct solution\"\n"},
        {joined({"--tests", "3", "--referee", no_line_end}, command),
         "judge: referee printed no score line on N = 3; it printed \"10\"\n"},
    });
}

// Without --partcount and --referee, judge takes the programs beside it,
// else those on PATH, else says it cannot find them.
TEST(Programs, KitProgramsAreFoundBesideJudgeThenOnPath) {
    const kit::ScratchDir dir;
    const std::string lone_judge = dir.at("judge");
    fs::copy_file(JUDGE_PATH, lone_judge);
    const std::string kit_bin = fs::path(PARTCOUNT_PATH).parent_path().string();
    ASSERT_EQ(kit_bin, fs::path(REFEREE_PATH).parent_path().string());

    const kit::RunResult beside = judge({"--tests", "3", candidate, "correct"}, {"PATH=/nonexistent"});
    EXPECT_EQ(masked(beside.out), one_accepted);
    EXPECT_EQ(beside.exit_code, 0) << beside;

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

}  // namespace
