// Black-box tests of export-task: each package's layout; its adapter built
// and run the way its contest system builds and calls it, on a table of
// answers; the tests' files against partcount and the exported input
// validator; the command's errors and its all-or-nothing write; and, where
// problemtools is at hand, Kattis' own verifier on the Kattis package.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;  // "..."s keeps zero bytes in a literal

// Every program the tests start is stopped after this long.
const int run_limit_seconds = 60;

// The test the adapters judge: N = 226, the first count past 32 bits.
const int judged_n = 226;
const std::string judged_input = std::to_string(judged_n) + "\n";
const std::string judged_answer = "2239229959";
const std::string judged_answer_in_32_bits = "-2055737337";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_root() {
    return geteuid() == 0;
}

// Runs argv[0] with the rest as arguments under a time limit, with standard
// input opened from stdin_file by the shell, the way a contest system hands
// a program its input. With as_nobody the program runs as user and group
// 65534 with no other groups, as contest systems run checkers.
kit::RunResult run_limited(const std::vector<std::string>& argv, const std::string& stdin_file = "/dev/null",
                           bool as_nobody = false, int limit_seconds = run_limit_seconds) {
    std::vector<std::string> args{std::to_string(limit_seconds), "sh", "-c", "exec \"$@\" < \"$0\"", stdin_file};
    if (as_nobody) args.insert(args.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    args.insert(args.end(), argv.begin(), argv.end());
    return kit::run("/usr/bin/timeout", args);
}

kit::RunResult export_task(const std::vector<std::string>& args) {
    std::vector<std::string> argv{EXPORT_TASK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_limited(argv);
}

// A scratch directory that another user can enter, for files that a test
// run as nobody reads or writes.
struct OpenScratchDir : kit::ScratchDir {
    OpenScratchDir() { fs::permissions(at(""), fs::perms(0777)); }
};

// One package, exported into its own scratch directory.
struct Exported {
    OpenScratchDir scratch;
    fs::path dir;
    explicit Exported(const std::string& format) : dir(scratch.at(format)) {
        const kit::RunResult result = export_task({format, dir.string()});
        EXPECT_EQ(result.exit_code, 0) << result;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
};

// ---- the packages' layout

// Each package holds the files its system looks for, executables marked so.
TEST(Layout, EachPackageHoldsWhatItsSystemReads) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"kattis",
         {"problem.yaml", ".timelimit", "problem_statement/problem.en.tex", "data/sample/007.in",
          "data/sample/007.ans", "data/secret/000.in", "data/secret/600.ans", "input_validators/validate_n.cpp",
          "output_validators/partcount_validator/build",
          "output_validators/partcount_validator/kattis_validator.cpp",
          "output_validators/partcount_validator/answer_check.cpp",
          "submissions/accepted/distinct_sums.cpp", "submissions/wrong_answer/count_in_32_bits.cpp",
          "submissions/time_limit_exceeded/enumerate_partitions.cpp"}},
        {"cms", {"task.yaml", "check/checker", "input/input0.txt", "output/output600.txt"}},
        {"polygon",
         {"problem.xml", "check.cpp", "tests/01", "tests/01.a", "tests/601", "tests/601.a",
          "solutions/accepted/distinct_sums.cpp"}},
    };
    const std::vector<std::string> executables = {"output_validators/partcount_validator/build", "check/checker"};
    for (const auto& [format, paths] : expected) {
        const Exported package(format);
        for (const std::string& path : paths) {
            EXPECT_TRUE(fs::is_regular_file(package.dir / path)) << format << ": " << path;
        }
        for (const std::string& path : executables) {
            if (fs::exists(package.dir / path)) {
                EXPECT_EQ(access((package.dir / path).c_str(), X_OK), 0) << format << ": " << path;
            }
        }
        const auto perms = fs::status(package.dir).permissions();
        EXPECT_NE(perms & fs::perms::others_read, fs::perms::none) << format << ": a package others can read";
    }
}

// The settings that systems act on: standard input and output, the 1 s
// limit, the custom validator, the checker, every test.
TEST(Layout, SettingsNameStandardStreamsLimitsAndCustomChecking) {
    const Exported kattis("kattis");
    EXPECT_EQ(read_file(kattis.dir / ".timelimit"), "1\n");
    const std::string yaml = read_file(kattis.dir / "problem.yaml");
    EXPECT_NE(yaml.find("validation: custom\n"), std::string::npos) << yaml;
    const std::string statement = read_file(kattis.dir / "problem_statement/problem.en.tex");
    for (const char* part : {"\\problemname{", "\\section*{Input}", "\\section*{Output}", "600", "1+2+4"}) {
        EXPECT_NE(statement.find(part), std::string::npos) << part;
    }

    const Exported cms("cms");
    const std::string task = read_file(cms.dir / "task.yaml");
    for (const char* line : {"infile: \"\"\n", "outfile: \"\"\n", "n_input: 601\n", "time_limit: 1.0\n"}) {
        EXPECT_NE(task.find(line), std::string::npos) << line << " in " << task;
    }
    const kit::RunResult file = run_limited({"file", (cms.dir / "check/checker").string()});
    EXPECT_NE(file.out.find("statically linked"), std::string::npos) << file;

    const Exported polygon("polygon");
    const std::string xml = read_file(polygon.dir / "problem.xml");
    for (const char* part : {"<test-count>601</test-count>", "<time-limit>1000</time-limit>",
                             "<input-path-pattern>tests/%02d</input-path-pattern>",
                             "<answer-path-pattern>tests/%02d.a</answer-path-pattern>", "<checker name=\"check\" type=\"testlib\">",
                             "<source path=\"check.cpp\""}) {
        EXPECT_NE(xml.find(part), std::string::npos) << part;
    }
}

// ---- the tests' files

// Where each package keeps the input and the answer of the test of N.
struct TestFiles {
    const char* format;
    fs::path (*input)(int n);
    fs::path (*answer)(int n);
};
std::string three_digits(int n) {
    return std::string(n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n);
}
std::string polygon_test(int n) {
    return "tests/" + std::string(n + 1 < 10 ? "0" : "") + std::to_string(n + 1);
}
std::string kattis_group(int n) {
    return n == 1 || n == 7 || n == 12 ? "data/sample/" : "data/secret/";
}
const TestFiles test_files[] = {
    {"kattis", [](int n) { return fs::path(kattis_group(n) + three_digits(n) + ".in"); },
     [](int n) { return fs::path(kattis_group(n) + three_digits(n) + ".ans"); }},
    {"cms", [](int n) { return fs::path("input/input" + std::to_string(n) + ".txt"); },
     [](int n) { return fs::path("output/output" + std::to_string(n) + ".txt"); }},
    {"polygon", [](int n) { return fs::path(polygon_test(n)); }, [](int n) { return fs::path(polygon_test(n) + ".a"); }},
};

std::size_t count_files(const fs::path& dir) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) count += entry.is_regular_file() ? 1u : 0u;
    return count;
}

// Every N from 0 to 600 is one test, and no other: its input is N and a line
// feed, its answer exactly what partcount prints for it.
TEST(TestData, EveryNIsATestWithPartcountsAnswer) {
    kit::ScratchDir inputs;
    std::vector<std::string> partcount_out;
    for (int n = 0; n <= 600; ++n) {
        const std::string input = inputs.write("in", std::to_string(n) + "\n");
        partcount_out.push_back(run_limited({PARTCOUNT_PATH}, input).out);
    }
    ASSERT_EQ(partcount_out[static_cast<std::size_t>(judged_n)], judged_answer + "\n");

    for (const TestFiles& files : test_files) {
        const Exported package(files.format);
        for (int n = 0; n <= 600; ++n) {
            ASSERT_EQ(read_file(package.dir / files.input(n)), std::to_string(n) + "\n") << files.format << " N=" << n;
            ASSERT_EQ(read_file(package.dir / files.answer(n)), partcount_out[static_cast<std::size_t>(n)])
                << files.format << " N=" << n;
        }
    }
    const Exported kattis("kattis");
    EXPECT_EQ(count_files(kattis.dir / "data"), 2 * 601u);
    const Exported cms("cms");
    EXPECT_EQ(count_files(cms.dir / "input") + count_files(cms.dir / "output"), 2 * 601u);
    const Exported polygon("polygon");
    EXPECT_EQ(count_files(polygon.dir / "tests"), 2 * 601u);
}

// The exported input validator, built as problemtools builds a C++ program,
// passes every test's input and turns away every other form of input.
TEST(TestData, InputValidatorPassesEveryTestAndOnlyTheFormNLineFeed) {
    const Exported kattis("kattis");
    const std::string validator = kattis.scratch.at("validate_n");
    const kit::RunResult built = run_limited(
        {"g++", "-O2", "-std=gnu++17", "-o", validator, (kattis.dir / "input_validators/validate_n.cpp").string()});
    ASSERT_EQ(built.exit_code, 0) << built;

    for (const auto& entry : fs::recursive_directory_iterator(kattis.dir / "data")) {
        if (entry.path().extension() != ".in") continue;
        EXPECT_EQ(run_limited({validator}, entry.path().string()).exit_code, 42) << entry.path();
    }
    const std::vector<std::string> rejected = {"", "\n", "7", "601\n", "-1\n", "+7\n", "07\n", "00\n", " 7\n",
                                               "7 \n", "7\r\n", "7\n\n", "7\n8\n", "1000\n", "abc\n", "6O0\n"};
    for (const std::string& input : rejected) {
        const std::string file = kattis.scratch.write("junk.in", input);
        EXPECT_EQ(run_limited({validator}, file).exit_code, 43) << kit::visible(input);
    }
}

// ---- the adapters, built and called as their systems do

enum class Verdict { accepted, rejected, judge_error };

std::ostream& operator<<(std::ostream& os, Verdict verdict) {
    return os << (verdict == Verdict::accepted ? "accepted" : verdict == Verdict::rejected ? "rejected" : "judge error");
}

// One call of an adapter, in the terms every system shares.
struct Judgement {
    Verdict verdict = Verdict::judge_error;
    bool well_formed = true;  // the reply follows the system's protocol
    std::string team_sees;    // everything the system may show the team
    std::string jury_sees;    // referee's message as the jury gets it
    kit::RunResult run;
};

// The files of one judged test.
struct JudgedFiles {
    std::string input, output, answer;
};

// An adapter of one format: how the system builds it and how it calls it.
class Adapter {
public:
    virtual ~Adapter() = default;
    virtual const char* format() const = 0;
    virtual Judgement judge(const JudgedFiles& test, bool as_nobody) const = 0;
    const Exported& package() const { return package_; }

protected:
    explicit Adapter(const char* format) : package_(format) {}
    const Exported package_;
};

// Kattis and DOMjudge run `build` in the validator's folder, then
// `run INPUT ANSWER FEEDBACK_DIR < TEAM_OUTPUT`: 42 accepts, 43 rejects,
// anything else is a judge error; judgemessage.txt is for the jury, and
// teammessage.txt, if any, for the team.
class KattisAdapter final : public Adapter {
public:
    KattisAdapter() : Adapter("kattis") {
        const fs::path folder = package_.dir / "output_validators/partcount_validator";
        built_ = run_limited({(folder / "build").string()});
        run_ = folder / "run";
    }
    const char* format() const override { return "kattis"; }
    Judgement judge(const JudgedFiles& test, bool as_nobody) const override {
        Judgement judgement;
        const OpenScratchDir feedback;
        judgement.run = run_limited({run_.string(), test.input, test.answer, feedback.at("")}, test.output, as_nobody);
        const int status = judgement.run.exit_code;
        judgement.verdict = status == 42 ? Verdict::accepted : status == 43 ? Verdict::rejected : Verdict::judge_error;
        judgement.well_formed = judgement.run.out.empty() && status != -1;
        judgement.team_sees = read_file(feedback.at("teammessage.txt"));
        judgement.jury_sees = read_file(feedback.at("judgemessage.txt"));
        return judgement;
    }
    const kit::RunResult& built() const { return built_; }

private:
    kit::RunResult built_;
    fs::path run_;
};

// CMS runs `checker INPUT CORRECT_OUTPUT CONTESTANT_OUTPUT`: the outcome on
// the first line of standard output, the contestant's message as the first
// line of standard error, then the administrators' ADMIN_MESSAGE line. A
// checker that fails (no outcome, a non-zero status) is a failed evaluation.
class CmsAdapter final : public Adapter {
public:
    CmsAdapter() : Adapter("cms") {}
    const char* format() const override { return "cms"; }
    Judgement judge(const JudgedFiles& test, bool as_nobody) const override {
        Judgement judgement;
        const fs::path checker = package_.dir / "check/checker";
        judgement.run = run_limited({checker.string(), test.input, test.answer, test.output}, "/dev/null", as_nobody);
        const kit::RunResult& run = judgement.run;
        const std::string admin_prefix = "ADMIN_MESSAGE: ";
        const std::size_t first_end = run.err.find('\n');
        const std::string first_line = run.err.substr(0, first_end);
        const std::string rest = first_end == std::string::npos ? "" : run.err.substr(first_end + 1);
        if (run.exit_code == 0 && (run.out == "1.0\n" || run.out == "0.0\n")) {
            judgement.verdict = run.out == "1.0\n" ? Verdict::accepted : Verdict::rejected;
            judgement.well_formed = first_line == (run.out == "1.0\n" ? "translate:success" : "translate:wrong") &&
                                    rest.compare(0, admin_prefix.size(), admin_prefix) == 0 &&
                                    rest.find('\n') == rest.size() - 1;
            judgement.jury_sees = rest.substr(admin_prefix.size(), rest.size() - admin_prefix.size() - 1);
        } else {
            judgement.verdict = Verdict::judge_error;
            judgement.well_formed = run.exit_code > 0 && run.out.empty();
            judgement.jury_sees = run.err;
        }
        judgement.team_sees = run.out + first_line;
        return judgement;
    }
};

// Polygon builds check.cpp alone with `g++ -O2 -std=gnu++17 -static` and, as
// testlib does, calls `check INPUT OUTPUT ANSWER`: 0 ok, 1 wrong answer,
// 3 fail. Its comment on standard error can reach the team.
class PolygonAdapter final : public Adapter {
public:
    PolygonAdapter() : Adapter("polygon") {
        check_ = package_.scratch.at("check");
        built_ = run_limited({"g++", "-O2", "-std=gnu++17", "-static", "-o", check_.string(),
                              (package_.dir / "check.cpp").string()});
    }
    const char* format() const override { return "polygon"; }
    Judgement judge(const JudgedFiles& test, bool as_nobody) const override {
        Judgement judgement;
        judgement.run = run_limited({check_.string(), test.input, test.output, test.answer}, "/dev/null", as_nobody);
        const int status = judgement.run.exit_code;
        judgement.verdict = status == 0 ? Verdict::accepted : status == 1 ? Verdict::rejected : Verdict::judge_error;
        judgement.well_formed = (status == 0 || status == 1 || status == 3) && judgement.run.out.empty();
        judgement.team_sees = judgement.run.err;
        judgement.jury_sees = judgement.run.err;
        return judgement;
    }
    const kit::RunResult& built() const { return built_; }

private:
    fs::path check_;
    kit::RunResult built_;
};

std::vector<std::unique_ptr<Adapter>> all_adapters() {
    std::vector<std::unique_ptr<Adapter>> adapters;
    adapters.push_back(std::make_unique<KattisAdapter>());
    adapters.push_back(std::make_unique<CmsAdapter>());
    adapters.push_back(std::make_unique<PolygonAdapter>());
    return adapters;
}

// The jury's copy of referee's message: printable ASCII on one line (valid
// UTF-8, none of the bytes CMS refuses) and at most 4 KiB.
void expect_printable_and_capped(const std::string& text, const std::string& where) {
    EXPECT_LE(text.size(), 4096u + 1) << where;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool final_line_feed = c == '\n' && i + 1 == text.size();
        EXPECT_TRUE((c >= 0x20 && c <= 0x7e) || final_line_feed)
            << where << ": byte " << int(c) << " at " << i << " of " << kit::visible(text.substr(0, 200));
        if (!((c >= 0x20 && c <= 0x7e) || final_line_feed)) break;
    }
}

struct AnswerCase {
    const char* name;
    std::string output;
    Verdict expected;
    std::string mismatch;  // the mismatch line the jury must see, when short enough
};

const std::string long_token = judged_answer + std::string(std::size_t{1} << 20, '7');

const AnswerCase answer_cases[] = {
    {"the answer and a line feed", judged_answer + "\n", Verdict::accepted, ""},
    {"the answer amid whitespace", " \t\r\n" + judged_answer + " and more\n", Verdict::accepted, ""},
    {"the answer with no line feed", judged_answer, Verdict::accepted, ""},
    {"the count in 32 bits", judged_answer_in_32_bits + "\n", Verdict::rejected,
     judged_answer_in_32_bits + " (must be " + judged_answer + ")"},
    {"empty output", "", Verdict::rejected, " (must be " + judged_answer + ")"},
    {"blanks only", " \n\n", Verdict::rejected, " (must be " + judged_answer + ")"},
    {"a plus sign", "+" + judged_answer + "\n", Verdict::rejected, "+" + judged_answer + " (must be " + judged_answer + ")"},
    {"a leading zero", "0" + judged_answer + "\n", Verdict::rejected, "0" + judged_answer + " (must be"},
    {"a decimal point", judged_answer + ".0\n", Verdict::rejected, judged_answer + ".0 (must be"},
    {"one digit short", judged_answer.substr(1) + "\n", Verdict::rejected, ""},
    {"a zero byte after the answer", judged_answer + "\0\n"s, Verdict::rejected, judged_answer + "\\x00 (must be"},
    {"a \\xff token", "\xff\n", Verdict::rejected, "\\xff (must be " + judged_answer + ")"},
    {"a 1 MiB token", long_token + "\n", Verdict::rejected, ""},
};

// Every answer gets its verdict from every adapter; the team is never shown
// the expected answer, and the jury gets referee's message, printable and
// capped.
TEST(Adapters, EachAnswerGetsItsVerdictAndTheTeamNeverSeesTheAnswer) {
    for (const auto& adapter : all_adapters()) {
        OpenScratchDir files;
        for (const AnswerCase& answer : answer_cases) {
            const JudgedFiles test{files.write("226.in", judged_input), files.write("226.out", answer.output),
                            files.write("226.ans", judged_answer + "\n")};
            const std::string where = std::string(adapter->format()) + ", " + answer.name;
            const Judgement judgement = adapter->judge(test, false);
            EXPECT_EQ(judgement.verdict, answer.expected) << where << " " << judgement.run;
            EXPECT_TRUE(judgement.well_formed) << where << " " << judgement.run;
            if (answer.output.find(judged_answer) == std::string::npos) {
                EXPECT_EQ(judgement.team_sees.find(judged_answer), std::string::npos)
                    << where << ": " << kit::visible(judgement.team_sees);
            }
            expect_printable_and_capped(judgement.jury_sees, where);
            if (!answer.mismatch.empty() && std::string(adapter->format()) != "polygon") {
                EXPECT_NE(judgement.jury_sees.find(answer.mismatch), std::string::npos)
                    << where << ": " << kit::visible(judgement.jury_sees.substr(0, 300));
            }
        }
    }
}

// A 1 MiB token is cut in the jury's message, with a mark saying so.
TEST(Adapters, JuryMessageOfAHugeTokenIsCutAndMarked) {
    for (const auto& adapter : all_adapters()) {
        if (std::string(adapter->format()) == "polygon") continue;  // its comment never quotes the token
        OpenScratchDir files;
        const JudgedFiles test{files.write("in", judged_input), files.write("out", long_token), files.write("ans", judged_answer + "\n")};
        const Judgement judgement = adapter->judge(test, false);
        const std::string& jury = judgement.jury_sees;
        const std::string body = jury.back() == '\n' ? jury.substr(0, jury.size() - 1) : jury;
        EXPECT_EQ(body.size(), 4096u) << adapter->format();
        EXPECT_EQ(body.substr(body.size() - 3), "...") << adapter->format();
    }
}

// An endless token (/dev/zero's zero bytes) is rejected once the jury's
// message is full, without reading on for ever.
TEST(Adapters, EndlessTokenIsRejectedWithoutReadingItAll) {
    for (const auto& adapter : all_adapters()) {
        OpenScratchDir files;
        const JudgedFiles test{files.write("in", judged_input), "/dev/zero", files.write("ans", judged_answer + "\n")};
        const Judgement judgement = adapter->judge(test, false);
        EXPECT_EQ(judgement.verdict, Verdict::rejected) << adapter->format() << " " << judgement.run;
        EXPECT_TRUE(judgement.well_formed) << adapter->format() << " " << judgement.run;
    }
}

// What is the jury's or the system's fault is a judge error, never a verdict
// on the team: an answer file that is missing or a directory, and an output
// file that the checker, run as another user, may not open.
TEST(Adapters, FilesTheTeamCannotHelpAreAJudgeError) {
    for (const auto& adapter : all_adapters()) {
        OpenScratchDir files;
        const std::string input = files.write("in", judged_input);
        const std::string output = files.write("out", judged_answer + "\n");
        fs::create_directory(files.at("answer_dir"));
        for (const std::string& answer : {files.at("no_such_answer"), files.at("answer_dir")}) {
            const Judgement judgement = adapter->judge({input, output, answer}, false);
            EXPECT_EQ(judgement.verdict, Verdict::judge_error) << adapter->format() << ", " << answer << " " << judgement.run;
            EXPECT_TRUE(judgement.well_formed) << adapter->format() << " " << judgement.run;
        }
    }
}

// Contest systems store the team's output readable by themselves only and
// run the checker as another user. Kattis hands the output on standard
// input, which the validator must read as given; CMS and testlib systems
// name the file, which the checker then cannot open: a judge error, not a
// wrong answer.
TEST(Adapters, OutputOfMode600ReadAsAnotherUser) {
    if (!is_root()) GTEST_SKIP() << "needs root, to run the adapters as user 65534";
    for (const auto& adapter : all_adapters()) {
        OpenScratchDir files;
        const std::string output = files.write("out", judged_answer + "\n");
        ASSERT_EQ(chmod(output.c_str(), 0600), 0);
        const JudgedFiles test{files.write("in", judged_input), output, files.write("ans", judged_answer + "\n")};
        const Judgement judgement = adapter->judge(test, true);
        const Verdict expected = std::string(adapter->format()) == "kattis" ? Verdict::accepted : Verdict::judge_error;
        EXPECT_EQ(judgement.verdict, expected) << adapter->format() << " " << judgement.run;
        EXPECT_TRUE(judgement.well_formed) << adapter->format() << " " << judgement.run;
    }
}

// The systems build the adapters from the package alone, without warnings.
TEST(Adapters, BuildFromThePackageAloneWithoutWarnings) {
    const KattisAdapter kattis;
    EXPECT_EQ(kattis.built().exit_code, 0) << kattis.built();
    EXPECT_EQ(kattis.built().err, "");
    const PolygonAdapter polygon;
    EXPECT_EQ(polygon.built().exit_code, 0) << polygon.built();
    EXPECT_EQ(polygon.built().err, "");
    // The single file stands alone: none of the kit's headers is included.
    EXPECT_EQ(read_file(polygon.package().dir / "check.cpp").find("#include \""), std::string::npos);
}

// ---- export-task's command line and its all-or-nothing write

// Entries of a directory other than those named.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

// Every failure ends with status 2 and a message, and leaves nothing behind:
// no package, no half-written sibling.
TEST(Command, FailuresEndWithStatus2AndLeaveNothing) {
    kit::ScratchDir scratch;
    const auto script = [&scratch](const std::string& name, const std::string& body) {
        const std::string path = scratch.write(name, "#!/bin/sh\n" + body + "\n");
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    };
    const std::string garbage = script("garbage_partcount", "echo 12abc");
    const std::string padded = script("padded_partcount", "echo 007");
    const std::string failing = script("failing_partcount", "exit 1");
    fs::create_directory(scratch.at("work"));
    const std::string out = scratch.at("work/out");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no arguments", {}, "expected FORMAT and DIR"},
        {"an unknown format", {"icpc2025", out}, "unknown format 'icpc2025'"},
        {"an unknown option", {"--fast", "kattis", out}, "unknown option --fast"},
        {"a missing partcount", {"--partcount", scratch.at("none"), "kattis", out}, "cannot run --partcount"},
        {"a partcount that fails", {"--partcount", failing, "kattis", out}, "exited with status 1"},
        {"a partcount that writes no count", {"--partcount", garbage, "polygon", out}, "wrote no count"},
        {"a partcount that pads its count", {"--partcount", padded, "kattis", out}, "wrote no count"},
        {"a missing CMS checker", {"--cms-checker", scratch.at("none"), "cms", out}, "cannot run --cms-checker"},
    };
    for (const Case& c : cases) {
        const kit::RunResult result = export_task(c.args);
        EXPECT_EQ(result.exit_code, 2) << c.name << " " << result;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << " " << result;
        EXPECT_TRUE(entries(scratch.at("work")).empty()) << c.name << ": " << entries(scratch.at("work")).front();
    }
}

// DIR may be missing or empty; a DIR with files in it is refused and kept
// as it was unless --force, which replaces it whole.
TEST(Command, ADirWithFilesIsReplacedOnlyWithForce) {
    kit::ScratchDir scratch;
    const std::string dir = scratch.at("pkg");
    fs::create_directory(dir);
    EXPECT_EQ(export_task({"polygon", dir}).exit_code, 0) << "an empty DIR";
    EXPECT_TRUE(fs::exists(dir + "/check.cpp"));

    EXPECT_EQ(export_task({"kattis", scratch.at("deeper/still/pkg")}).exit_code, 0) << "missing parents";
    EXPECT_TRUE(fs::exists(scratch.at("deeper/still/pkg/problem.yaml")));
    fs::remove_all(scratch.at("deeper"));

    scratch.write("pkg/mine.txt", "kept");
    const kit::RunResult refused = export_task({"cms", dir});
    EXPECT_EQ(refused.exit_code, 2) << refused;
    EXPECT_NE(refused.err.find("not empty"), std::string::npos) << refused;
    EXPECT_EQ(read_file(dir + "/mine.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir + "/task.yaml"));

    const kit::RunResult forced = export_task({"--force", "cms", dir});
    EXPECT_EQ(forced.exit_code, 0) << forced;
    EXPECT_TRUE(fs::exists(dir + "/task.yaml"));
    EXPECT_FALSE(fs::exists(dir + "/mine.txt"));
    EXPECT_FALSE(fs::exists(dir + "/check.cpp"));
    EXPECT_EQ(entries(scratch.at("")), std::vector<std::string>{"pkg"}) << "siblings left behind";

    const std::string file = scratch.write("plain", "x");
    const kit::RunResult not_dir = export_task({"--force", "kattis", file});
    EXPECT_EQ(not_dir.exit_code, 2) << not_dir;
    EXPECT_EQ(read_file(file), "x");
}

// A signal that would end export-task while it writes the package takes
// effect once the package is whole in DIR, so no half-written copy is left
// beside it.
TEST(Command, ASignalWhileWritingLeavesNoHalfWrittenCopy) {
    kit::ScratchDir scratch;
    fs::create_directory(scratch.at("work"));
    const std::string dir = scratch.at("work/pkg");
    bool signalled = false;
    kit::RunOptions options;
    options.while_running = [&](pid_t pid) {
        // As soon as the temporary copy appears; given up once the package
        // is in place, or past a bound well inside the run's time limit.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (!signalled && !fs::exists(dir) && std::chrono::steady_clock::now() < give_up) {
            for (const std::string& name : entries(scratch.at("work"))) {
                if (name.rfind(".pkg.new-", 0) == 0 && kill(pid, SIGTERM) == 0) signalled = true;
            }
        }
    };
    const kit::RunResult result = kit::run(EXPORT_TASK_PATH, {"polygon", dir}, options);
    ASSERT_TRUE(signalled) << "the temporary copy was never seen " << result;
    EXPECT_EQ(result.signal, SIGTERM) << result;
    EXPECT_EQ(entries(scratch.at("work")), std::vector<std::string>{"pkg"});
    EXPECT_TRUE(fs::exists(dir + "/check.cpp"));
}

// ---- Kattis' own verifier

// problemtools' verifyproblem, run as the README says, passes the Kattis
// package with no error or warning, every example solution getting its
// verdict. It lives beside the kit's tree, as in CI; without it the test is
// skipped.
TEST(Verifier, KattisPackagePassesVerifyproblem) {
#if defined(KIT_SANITIZE)
    // The package is the same bytes in every build; the sanitizers would only
    // add the verifier's minutes again.
    GTEST_SKIP() << "Kattis' verifier is run in the build without sanitizers";
#endif
    const fs::path verifier = fs::path(KIT_SOURCE_DIR) / "../shared/tools/verifyproblem";
    if (!fs::exists(verifier)) GTEST_SKIP() << "no " << verifier.lexically_normal() << ": Kattis' verifier not checked";
    const Exported kattis("kattis");
    kit::RunOptions verifier_time;
    verifier_time.wall_time_limit = std::chrono::seconds(1200);  // the verifier takes minutes
    const kit::RunResult result = kit::run(
        "/usr/bin/timeout", {"1200", verifier.string(), kattis.dir.string(), "-p", "config", "data", "validators",
                             "submissions", "-e"}, verifier_time);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::string& out = result.out;
    for (const char* line : {"AC submission distinct_sums.cpp (C++) OK", "WA submission count_in_32_bits.cpp (C++) OK",
                             "TLE submission enumerate_partitions.cpp (C++) OK"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out << result.err;
    }
    const std::string ending = "0 errors, 0 warnings\n";
    EXPECT_TRUE(out.size() >= ending.size() && out.compare(out.size() - ending.size(), ending.size(), ending) == 0)
        << out << result.err;
}

}  // namespace
