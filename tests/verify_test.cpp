// Black-box tests of judge --verify: folders of solutions laid out here, the
// verdict each gets against the one its folder expects, the table, the
// time-limit advice, the JSON report, and the kit's own example solutions.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "judge_run.h"
#include "process.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using kit::judge;
using kit::read_file;

const std::string candidate = CANDIDATE_PATH;

// A file of a folder of solutions: its path in the folder and its bytes.
// A file whose bytes start with "#!" is made executable.
struct File {
    std::string path;
    std::string bytes;
};

// A solution that runs the test tree's candidate in one of its modes.
File script(const std::string& path, const std::string& mode) {
    return {path, "#!/bin/sh\nexec " + candidate + " " + mode + "\n"};
}

// The count, in C and in Python, by the recurrence over the parts. On tests
// below N = 100 the C one first spins for SPIN seconds of CPU time, given at
// compile time, and touches 16 MiB, so that its slowest and largest run is
// not its last. cbrt, never over 9 here, needs the maths library.
const std::string c_sums =
    "#include <math.h>\n#include <stdio.h>\n#include <stdlib.h>\n#include <time.h>\n"
    "#ifndef SPIN\n#define SPIN 0\n#endif\n"
    "int main(void) {\n"
    "    int n = 0;\n"
    "    if (scanf(\"%d\", &n) != 1 || n < 0 || n > 600) n = 0;\n"
    "    if (cbrt(n) > 9) return 1;\n"
    "    if (n < 100) {\n"
    "        volatile unsigned long spins = 0;\n"
    "        while (clock() < (clock_t)(SPIN * CLOCKS_PER_SEC)) spins++;\n"
    "        volatile char* block = malloc(16 << 20);\n"
    "        for (long i = 0; block != NULL && i < (16 << 20); i += 4096) block[i] = 1;\n"
    "    }\n"
    "    long long ways[601] = {1};\n"
    "    for (int part = 1; part <= n; ++part)\n"
    "        for (int s = n; s >= part; --s) ways[s] += ways[s - part];\n"
    "    printf(\"%lld\\n\", n == 0 ? 0 : ways[n] - 1);\n"
    "    return 0;\n"
    "}\n";
const std::string python_sums =
    "n = max(int(input()), 0)\n"
    "ways = [1] + [0] * n\n"
    "for part in range(1, n + 1):\n"
    "    for s in range(n, part - 1, -1):\n"
    "        ways[s] += ways[s - part]\n"
    "print(ways[n] - 1 if n else 0)\n";
// Uses all the CPU time it is given.
const File endless{"time_limit_exceeded/endless", "#!/bin/sh\nwhile :; do :; done\n"};

// Lays the files out in a folder solutions/ of dir, and returns its path.
std::string lay_out(const kit::ScratchDir& dir, const std::vector<File>& files) {
    fs::create_directories(dir.at("solutions"));
    for (const File& file : files) {
        const std::string path = dir.at("solutions/" + file.path);
        fs::create_directories(fs::path(path).parent_path());
        dir.write("solutions/" + file.path, file.bytes);
        if (file.bytes.rfind("#!", 0) == 0) fs::permissions(path, fs::perms::owner_all);
    }
    return dir.at("solutions");
}

// The table's rows, each cut into its cells at the runs of blanks that
// align them, and without the header. A row has 11 cells.
std::vector<std::vector<std::string>> table_rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("folder ", 0), 0u) << out;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        for (std::size_t start = 0; start < line.size();) {
            const std::size_t gap = line.find("  ", start);
            cells.push_back(line.substr(start, gap - start));
            start = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
        }
        if (cells.size() != 11) break;
        rows.push_back(cells);
    }
    return rows;
}

// A row's cells up to the first failing N, joined by '|'.
std::string row_text(const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t c = 0; c < 9; ++c) text += (c == 0 ? "" : "|") + cells[c];
    return text;
}

std::vector<std::string> row_texts(const std::string& out) {
    std::vector<std::string> texts;
    for (const auto& cells : table_rows(out)) texts.push_back(row_text(cells));
    return texts;
}

bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// The largest CPU time of a solution's runs in the report, in whole
// milliseconds as the report gives them.
long long slowest_cpu_ms(const nlohmann::json& entry) {
    double slowest = 0;
    for (const auto& run : entry["runs"]) slowest = std::max(slowest, run["cpu_seconds"].get<double>());
    return std::llround(slowest * 1000);
}

// The report has an entry for each row, in the same order, that says what
// the row says, with a run for each test.
void expect_report_agrees(const nlohmann::json& report, const std::string& out, std::size_t tests) {
    const nlohmann::json& entries = report["solutions"];
    const auto rows = table_rows(out);
    ASSERT_EQ(entries.size(), rows.size()) << report.dump(1);
    const char* const verdicts[] = {"accepted", "wrong answer", "time limit exceeded", "runtime error"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const nlohmann::json& entry = entries[i];
        const std::vector<std::string>& row = rows[i];
        EXPECT_EQ(entry["folder"], row[0]);
        EXPECT_EQ(entry["file"], row[1]);
        EXPECT_EQ(entry["verdict"], row[2]);
        EXPECT_EQ(entry["as_expected"], row[3] == "as expected") << row[1];
        const bool compiled = row[2] != "compile error";
        for (std::size_t v = 0; v < 4; ++v)
            EXPECT_EQ(compiled ? std::to_string(entry["counts"][verdicts[v]].get<int>()) : "-", row[4 + v])
                << row[1] << " " << verdicts[v];
        EXPECT_EQ(entry["first_failing"].is_null() ? "-" : std::to_string(entry["first_failing"].get<int>()), row[8]);
        EXPECT_EQ(entry["runs"].size(), compiled ? tests : 0) << row[1];
        if (!compiled) continue;
        char slowest[32];
        std::snprintf(slowest, sizeof slowest, "%.3f s", static_cast<double>(slowest_cpu_ms(entry)) / 1000);
        EXPECT_EQ(row[9], slowest) << row[1];
        long peak = 0;
        for (const auto& run : entry["runs"]) peak = std::max(peak, run["peak_kib"].get<long>());
        EXPECT_EQ(row[10], std::to_string(peak) + " KiB") << row[1];
    }
}

struct VerifyCase {
    const char* name;
    std::vector<File> files;
    std::vector<std::string> rows;     // folder|file|verdict|expectation|AC|WA|TLE|RTE|first failing
    std::vector<std::string> lines;    // other lines the output holds
    int exit_code;
};

// Each solution gets a verdict that is set against its folder's, whatever
// language it is in; files that are no solution are left out with a note,
// and one solution that misses its verdict fails the round.
TEST(Verify, EachSolutionAgainstItsFolder) {
    const std::vector<VerifyCase> cases = {
        {"every folder, every kind of file",
         {script("accepted/correct", "correct"), {"accepted/sums.c", c_sums}, {"accepted/sums.py", python_sums},
          script("wrong_answer/int32", "int32"), {"wrong_answer/notes.txt", "a 32-bit count\n"}, endless,
          script("run_time_error/crash", "crash"), {"drafts/sums.cpp", "int main() {}\n"}},
         {"accepted|correct|accepted|as expected|2|0|0|0|-",
          "accepted|sums.c|accepted|as expected|2|0|0|0|-",
          "accepted|sums.py|accepted|as expected|2|0|0|0|-",
          "wrong_answer|int32|wrong answer|as expected|1|1|0|0|226",
          "time_limit_exceeded|endless|time limit exceeded|as expected|0|0|2|0|3",
          "run_time_error|crash|runtime error|as expected|0|0|0|2|3"},
         {"Skipped drafts: not one of accepted/, wrong_answer/, time_limit_exceeded/, run_time_error/",
          "Skipped wrong_answer/notes.txt: not a .c, .cpp or .py source, nor an executable file"},
         0},
        {"a solution in the wrong folder",
         {script("accepted/correct", "correct"), script("accepted/int32", "int32")},
         {"accepted|correct|accepted|as expected|2|0|0|0|-",
          "accepted|int32|wrong answer|EXPECTED accepted|1|1|0|0|226"},
         {},
         1},
        {"the first failing verdict is the solution's",
         {{"run_time_error/wrong-then-crash", "#!/bin/sh\nread n\n[ \"$n\" = 226 ] && kill -SEGV $$\necho 0\n"}},
         {"run_time_error|wrong-then-crash|wrong answer|EXPECTED run_time_error|0|1|0|1|3"},
         {},
         1},
        {"a source that does not compile",
         {script("accepted/correct", "correct"), {"accepted/broken.cpp", "int main() { return }\n"}},
         {"accepted|broken.cpp|compile error|EXPECTED accepted|-|-|-|-|-",
          "accepted|correct|accepted|as expected|2|0|0|0|-"},
         {"accepted/broken.cpp did not compile:"},
         1},
    };
    for (const auto& c : cases) {
        const kit::ScratchDir dir;
        const std::string report = dir.at("report.json");
        const kit::RunResult result = judge(
            {"--tests", "3,226", "--wall-limit", "1.5", "--report", report, "--verify", lay_out(dir, c.files)});
        EXPECT_EQ(row_texts(result.out), c.rows) << c.name << "\n" << result;
        SCOPED_TRACE(c.name);
        expect_report_agrees(nlohmann::json::parse(read_file(report)), result.out, 2);
        for (const std::string& line : c.lines) EXPECT_TRUE(has_line(result.out, line)) << c.name << ": " << line;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name << " " << result;
    }
}

// A failed compile shows the compiler's own first lines, which name the
// error.
TEST(Verify, CompileErrorShowsTheCompilersLines) {
    const kit::ScratchDir dir;
    const kit::RunResult result =
        judge({"--tests", "3", "--verify", lay_out(dir, {{"accepted/broken.c", "int main(void) { return }\n"}})});
    const std::string heading = "accepted/broken.c did not compile:\n";
    const std::size_t start = result.out.find(heading);
    ASSERT_NE(start, std::string::npos) << result;
    std::istringstream lines(result.out.substr(start + heading.size()));
    bool named = false;
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        named = named || (line.find("broken.c:1:") != std::string::npos && line.find(": error: ") != std::string::npos);
    EXPECT_TRUE(named) << result.out;
    EXPECT_EQ(result.exit_code, 1) << result;
}

// The advice is twice the slowest accepted run, rounded up to a tenth of a
// second, from the time the report gives that run. Named with a warning: an
// accepted solution with less than a factor 2 to spare under the limit in
// use, and a too-slow one that would pass under 1.5 times the advice, but not
// one ended at the wall limit, whose CPU time says nothing. The report holds
// every run of every solution and agrees with the table.
TEST(Verify, AdviceAndReportFollowFromTheRuns) {
    const kit::ScratchDir dir;
    const std::string solutions = lay_out(dir, {{"accepted/spin.c", "#define SPIN 0.3\n" + c_sums},
                                                {"time_limit_exceeded/spin.c", "#define SPIN 0.8\n" + c_sums},
                                                script("time_limit_exceeded/sleep", "sleep"),
                                                script("wrong_answer/int32", "int32")});
    const std::string report_file = dir.at("report.json");
    const kit::RunResult result =
        judge({"--tests", "3,226", "--time-limit", "0.5", "--report", report_file, "--verify", solutions});
    ASSERT_EQ(result.exit_code, 0) << result;
    const nlohmann::json report = nlohmann::json::parse(read_file(report_file));
    expect_report_agrees(report, result.out, 2);

    // Rows come folder by folder, then by name.
    const nlohmann::json& entries = report["solutions"];
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_EQ(entries[3]["folder"].get<std::string>() + "/" + entries[3]["file"].get<std::string>(),
              "time_limit_exceeded/spin.c");
    const long long accepted_ms = slowest_cpu_ms(entries[0]);
    const long long advice_ms = std::max(1LL, (2 * accepted_ms + 99) / 100) * 100;
    char advice[64];
    std::snprintf(advice, sizeof advice, "Time limit advice: %g s, ", static_cast<double>(advice_ms) / 1000);
    EXPECT_NE(result.out.find(advice), std::string::npos) << advice << "\n" << result.out;
    EXPECT_EQ(report["advice"]["time_limit_seconds"], static_cast<double>(advice_ms) / 1000);

    const auto warned = [&result](const std::string& solution) {
        return result.out.find("\nWarning: " + solution + " ") != std::string::npos;
    };
    EXPECT_EQ(warned("accepted/spin.c"), 2 * accepted_ms > 500) << result.out;
    EXPECT_EQ(warned("time_limit_exceeded/spin.c"), 2 * slowest_cpu_ms(entries[3]) <= 3 * advice_ms) << result.out;
    EXPECT_FALSE(warned("time_limit_exceeded/sleep")) << result.out;
}

// With no folder named, judge tries the kit's own example solutions, which
// each get the verdict they were written for.
TEST(Verify, KitsOwnExamplesGetTheirVerdicts) {
    const kit::RunResult result = judge({"--tests", "3,226,600", "--time-limit", "0.5", "--verify"});
    EXPECT_EQ(row_texts(result.out),
              (std::vector<std::string>{
                  "accepted|distinct_sums.cpp|accepted|as expected|3|0|0|0|-",
                  "wrong_answer|count_in_32_bits.cpp|wrong answer|as expected|1|2|0|0|226",
                  "time_limit_exceeded|enumerate_partitions.cpp|time limit exceeded|as expected|1|0|2|0|226",
              }))
        << result;
    EXPECT_EQ(result.exit_code, 0) << result;
}

struct RefusalCase {
    std::vector<File> files;
    std::vector<std::string> args;  // after --verify DIR
    std::vector<std::string> environment;
    std::string err;                // @ stands for the folder
};

// A folder judge cannot verify, or a program missing to run its solutions,
// stops judge with status 2 before any test runs.
TEST(Verify, UnusableFoldersAreTurnedAway) {
    const std::string no_solutions =
        "judge: no solutions in @: put them in accepted/, wrong_answer/, time_limit_exceeded/ or run_time_error/\n";
    const std::vector<RefusalCase> cases = {
        {{}, {}, {}, no_solutions},
        {{{"accepted/notes.txt", "x\n"}}, {}, {}, no_solutions},
        {{{"accepted/sums.cpp", "int main() {}\n"}}, {}, {"PATH=/nonexistent"},
         "judge: cannot compile accepted/sums.cpp: g++ not found on PATH\n"},
        {{{"accepted/sums.py", python_sums}}, {}, {"PATH=/nonexistent"},
         "judge: cannot run accepted/sums.py: python3 not found on PATH\n"},
        {{script("accepted/correct", "correct")}, {"extra"}, {},
         "judge: --verify takes one folder, DIR, after the options\nTry 'judge --help' for more.\n"},
    };
    for (const auto& c : cases) {
        const kit::ScratchDir dir;
        const std::string solutions = lay_out(dir, c.files);
        std::vector<std::string> args{"--verify", solutions};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const kit::RunResult result = judge(args, c.environment);
        std::string err = c.err;
        if (const std::size_t at = err.find('@'); at != std::string::npos) err.replace(at, 1, solutions);
        EXPECT_EQ(result.err, err) << ::testing::PrintToString(args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.exit_code, 2) << result;
    }
    const kit::RunResult missing = judge({"--verify", "/nonexistent/solutions"});
    EXPECT_EQ(missing.err, "judge: cannot read solutions from /nonexistent/solutions: not a folder\n");
    EXPECT_EQ(missing.exit_code, 2) << missing;
}

}  // namespace
