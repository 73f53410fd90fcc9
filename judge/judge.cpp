// judge: tries a solution on the kit's tests, running partcount and referee
// as programs, the way a contest system does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "program_lookup.h"
#include "options.h"

namespace {

namespace fs = std::filesystem;
using judge::ChildEnd;
using judge::ChildRun;
using judge::Options;

constexpr int exit_all_accepted = 0;
constexpr int exit_some_failed = 1;
constexpr int exit_usage_or_kit_failure = 2;

enum class Verdict { accepted, wrong_answer, time_limit_exceeded, runtime_error };
constexpr Verdict all_verdicts[] = {Verdict::accepted, Verdict::wrong_answer, Verdict::time_limit_exceeded,
                                    Verdict::runtime_error};

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::accepted: return "accepted";
        case Verdict::wrong_answer: return "wrong answer";
        case Verdict::time_limit_exceeded: return "time limit exceeded";
        case Verdict::runtime_error: return "runtime error";
    }
    return "";
}

// How many failing tests the summary lists, and how long a message may be
// there before its middle gives way to "...".
constexpr std::size_t failures_listed = 10;
constexpr std::size_t longest_message = 100;
// How much of referee's report is read: its head and its tail, since a wrong
// token can be as long as the output and the expected one comes last.
constexpr std::size_t report_end_read = 4096;

struct TestResult {
    int n = 0;
    Verdict verdict = Verdict::accepted;
    std::string detail;  // what went wrong, shown in the summary
    double seconds = 0;  // the candidate's wall time
};

// Something judge itself cannot get past: the kit failed, or COMMAND cannot
// be run. Never a verdict on the candidate.
struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- Stopping --------------------------------------------------------------

// Set once judge must stop early: on a signal or on a fatal error in a worker.
std::atomic<bool> stop_requested{false};
// The signal that interrupted judge, 0 when none did.
volatile std::sig_atomic_t interrupting_signal = 0;
// Written to, never read: once readable it wakes every run waiting in poll,
// which then kills its program.
int stop_pipe[2] = {-1, -1};

void request_stop() {
    stop_requested = true;
    const char byte = 0;
    (void)!write(stop_pipe[1], &byte, 1);
}

extern "C" void on_interrupt(int sig) {
    interrupting_signal = sig;
    request_stop();
}

constexpr int interrupting_signals[] = {SIGINT, SIGTERM, SIGHUP};

void install_interrupt_handlers() {
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Fatal(std::string("cannot make a pipe: ") + std::strerror(errno));
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : interrupting_signals) sigaction(sig, &action, nullptr);
}

// --- One test ----------------------------------------------------------------

struct Setup {
    const Options& options;
    std::string candidate;  // COMMAND's path
    std::string partcount, referee;
    std::string temp_dir;   // files judge removes
    std::string tests_dir;  // the kept files' directory, or temp_dir
};

// The files of one test, removed when the test is done unless they are kept.
class TestFiles {
public:
    TestFiles(const Setup& setup, int n) : keep_(setup.options.keep_dir.has_value()) {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", n);
        input = setup.tests_dir + "/" + name + ".in";
        solution = setup.tests_dir + "/" + name + ".ans";
        output = setup.tests_dir + "/" + name + ".out";
        report = setup.temp_dir + "/" + name + ".report";
        errors = setup.temp_dir + "/" + name + ".err";
    }
    ~TestFiles() {
        for (const std::string* file : {&report, &errors}) std::remove(file->c_str());
        if (!keep_)
            for (const std::string* file : {&input, &solution, &output}) std::remove(file->c_str());
    }
    TestFiles(const TestFiles&) = delete;
    TestFiles& operator=(const TestFiles&) = delete;

    std::string input, solution, output;
    std::string report;  // referee's standard output
    std::string errors;  // the kit programs' standard error

private:
    bool keep_;
};

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw Fatal("cannot write " + path);
}

std::uintmax_t file_size(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) throw Fatal("cannot read " + path + ": " + error.message());
    return size;
}

// Up to limit bytes of path from offset.
std::string read_part(const std::string& path, std::uintmax_t offset, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A report's text on one line: each line's trailing blanks dropped, lines
// joined by a blank, bytes that are not printable shown as \xNN, and the
// middle cut out when it is long.
std::string one_line(const std::string& text) {
    std::string shown;
    for (char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\n') {
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            shown += ' ';
        } else if (c >= 32 && c < 127) {
            shown += byte;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        }
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (shown.size() <= longest_message) return shown;
    const std::size_t tail = longest_message / 3;
    return shown.substr(0, longest_message - tail - 3) + "..." + shown.substr(shown.size() - tail);
}

// The first line of what a kit program wrote on standard error, if anything.
std::string first_error_line(const std::string& errors) {
    std::string line = read_part(errors, 0, 200);
    if (const std::size_t end = line.find('\n'); end != std::string::npos) line.resize(end);
    return line.empty() ? "" : " (" + one_line(line) + ")";
}

std::string describe_end(const ChildEnd& end) {
    switch (end.kind) {
        case ChildEnd::Kind::exited: return "exit status " + std::to_string(end.status);
        case ChildEnd::Kind::signalled: {
            const char* abbrev = sigabbrev_np(end.status);
            if (abbrev == nullptr) return "killed by signal " + std::to_string(end.status);
            return std::string("killed by SIG") + abbrev;
        }
        case ChildEnd::Kind::timed_out: return "time limit exceeded";
        case ChildEnd::Kind::interrupted: return "interrupted";
    }
    return "";
}

ChildEnd run(const ChildRun& child) {
    try {
        return judge::run_child(child, stop_pipe[0]);
    } catch (const judge::StartFailure& failure) {
        throw Fatal(failure.what());
    }
}

// A kit program must end with status 0; anything else stops judge.
void check_kit_run(const ChildEnd& end, const char* program, int n, const std::string& errors) {
    if (end.kind == ChildEnd::Kind::exited && end.status == 0) return;
    throw Fatal(std::string(program) + " failed on N = " + std::to_string(n) + ": " + describe_end(end) +
                first_error_line(errors));
}

// referee's verdict on the output: its score line, then its message.
void read_report(const TestFiles& files, int n, TestResult& result) {
    const std::uintmax_t size = file_size(files.report);
    std::string report = read_part(files.report, 0, 2 * report_end_read);
    if (size > 2 * report_end_read) {
        report.resize(report_end_read);
        report += "..." + read_part(files.report, size - report_end_read, report_end_read);
    }
    const std::size_t line_end = report.find('\n');
    const std::string score = report.substr(0, line_end);
    if (line_end == std::string::npos || (score != "10" && score != "0"))
        throw Fatal("referee printed no score line on N = " + std::to_string(n) + "; it printed \"" +
                    one_line(report) + "\"");
    if (score == "0") {
        result.verdict = Verdict::wrong_answer;
        result.detail = one_line(report.substr(line_end + 1));
    }
}

// Judges test n; nothing when judge was stopped before the test could end.
std::optional<TestResult> judge_test(const Setup& setup, int n) {
    const TestFiles files(setup, n);
    write_file(files.input, std::to_string(n) + "\n");

    // The solution file, from partcount.
    ChildRun reference{setup.partcount, {}, files.input, files.solution, files.errors, {}, {}, {}};
    const ChildEnd made = run(reference);
    if (made.kind == ChildEnd::Kind::interrupted) return std::nullopt;
    check_kit_run(made, "partcount", n, files.errors);
    if (file_size(files.solution) == 0)
        throw Fatal("partcount printed nothing on N = " + std::to_string(n));

    // The candidate's run, under the limits; its standard error is not kept.
    const Options& options = setup.options;
    ChildRun candidate{setup.candidate,
                        {options.command.begin() + 1, options.command.end()},
                        files.input,
                        files.output,
                        "/dev/null",
                        options.memory_limit,
                        options.output_limit + 1,  // one byte more tells a full output from one over the limit
                        options.time_limit};
    const ChildEnd ran = run(candidate);
    if (ran.kind == ChildEnd::Kind::interrupted) return std::nullopt;
    TestResult result{n, Verdict::runtime_error, "", ran.seconds};
    if (ran.kind == ChildEnd::Kind::timed_out) {
        result.verdict = Verdict::time_limit_exceeded;
        return result;
    }
    if (file_size(files.output) > options.output_limit) {
        result.detail = "output over " + std::to_string(options.output_limit / judge::mebibyte) + " MiB";
        return result;
    }
    if (ran.kind != ChildEnd::Kind::exited || ran.status != 0) {
        result.detail = describe_end(ran);
        return result;
    }

    // referee's verdict.
    ChildRun checker{setup.referee, {files.input, files.output, files.solution}, "/dev/null", files.report,
                     files.errors, {}, {}, {}};
    const ChildEnd checked = run(checker);
    if (checked.kind == ChildEnd::Kind::interrupted) return std::nullopt;
    check_kit_run(checked, "referee", n, files.errors);
    result.verdict = Verdict::accepted;
    read_report(files, n, result);
    return result;
}

// --- All tests ---------------------------------------------------------------

// What the workers share: the next test to take, the results, and the first
// fatal error. One mutex guards results, counts, failure and the progress line.
struct Session {
    const Setup& setup;
    std::atomic<std::size_t> next_test{0};
    std::vector<std::optional<TestResult>> results;
    std::optional<std::string> failure;
    std::size_t judged = 0, failing = 0;
    bool show_progress = false;
    std::mutex mutex;

    explicit Session(const Setup& s) : setup(s), results(s.options.tests.size()) {}

    void work() {
        while (!stop_requested) {
            const std::size_t index = next_test++;
            if (index >= results.size()) return;
            try {
                std::optional<TestResult> result = judge_test(setup, setup.options.tests[index]);
                if (!result) return;
                std::lock_guard<std::mutex> lock(mutex);
                ++judged;
                if (result->verdict != Verdict::accepted) ++failing;
                results[index] = std::move(result);
                if (show_progress)
                    std::cerr << "\r\33[Kjudged " << judged << " of " << results.size() << ", " << failing
                              << " failing" << std::flush;
            } catch (const std::exception& error) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure) failure = error.what();
                request_stop();
                return;
            }
        }
    }
};

// Prints the summary; true when every test was accepted.
bool print_summary(const std::vector<std::optional<TestResult>>& results) {
    std::size_t counts[std::size(all_verdicts)] = {};
    const TestResult* slowest = nullptr;
    std::vector<const TestResult*> failures;
    for (const auto& result : results) {
        counts[static_cast<std::size_t>(result->verdict)]++;
        if (slowest == nullptr || result->seconds > slowest->seconds) slowest = &*result;
        if (result->verdict != Verdict::accepted) failures.push_back(&*result);
    }
    std::cout << results.size() << (results.size() == 1 ? " test: " : " tests: ");
    for (Verdict verdict : all_verdicts)
        std::cout << (verdict == Verdict::accepted ? "" : ", ") << counts[static_cast<std::size_t>(verdict)] << " "
                  << verdict_name(verdict);
    std::cout << "\n";
    if (!failures.empty()) std::cout << "First failing tests:\n";
    for (std::size_t i = 0; i < failures.size() && i < failures_listed; ++i) {
        std::cout << "  N = " << failures[i]->n << ": " << verdict_name(failures[i]->verdict);
        if (!failures[i]->detail.empty()) std::cout << ": " << failures[i]->detail;
        std::cout << "\n";
    }
    if (failures.size() > failures_listed)
        std::cout << "  and " << failures.size() - failures_listed << " more\n";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", slowest->seconds);
    std::cout << "Slowest run: " << seconds << " s, on N = " << slowest->n << "\n";
    return failures.empty();
}

// status, once standard output has taken everything; a summary that was lost
// must not pass for a judged run.
int written(int status) {
    if (std::cout.flush()) return status;
    std::cerr << "judge: cannot write to standard output\n";
    return exit_usage_or_kit_failure;
}

int usage_error(const std::string& message) {
    std::cerr << "judge: " << message << "\nTry 'judge --help' for more.\n";
    return exit_usage_or_kit_failure;
}

int fatal_error(const std::string& message) {
    std::cerr << "judge: " << message << "\n";
    return exit_usage_or_kit_failure;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line.
    Options options;
    try {
        options = judge::parse_options(argc, argv);
    } catch (const judge::UsageError& error) {
        return usage_error(error.what());
    }
    if (options.help) {
        std::cout << judge::help_text;
        return written(exit_all_accepted);
    }

    // The programs, found before any test runs.
    std::string candidate, partcount, referee;
    try {
        candidate = kit::command_path(options.command[0]);
        partcount = kit::kit_program_path("partcount", options.partcount);
        referee = kit::kit_program_path("referee", options.referee);
    } catch (const kit::ProgramNotFound& error) {
        return fatal_error(error.what());
    }

    // The directories: a temporary one always, the kept tests' one on demand.
    std::string temp_dir;
    try {
        install_interrupt_handlers();
        std::string pattern = (fs::temp_directory_path() / "judge-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw Fatal("cannot make a temporary directory " + pattern + ": " + std::strerror(errno));
        temp_dir = pattern;
        if (options.keep_dir) {
            std::error_code error;
            fs::create_directories(*options.keep_dir, error);
            if (error) throw Fatal("cannot make --keep directory " + *options.keep_dir + ": " + error.message());
        }
    } catch (const std::exception& error) {
        std::error_code ignored;
        if (!temp_dir.empty()) fs::remove_all(temp_dir, ignored);
        return fatal_error(error.what());
    }

    // The tests, on as many workers as jobs.
    const Setup setup{options, candidate, partcount, referee, temp_dir, options.keep_dir.value_or(temp_dir)};
    Session session(setup);
    session.show_progress = isatty(STDERR_FILENO) != 0;
    {
        std::vector<std::thread> workers;
        const std::size_t count = std::min<std::size_t>(options.jobs, options.tests.size());
        for (std::size_t i = 1; i < count; ++i) workers.emplace_back([&session] { session.work(); });
        session.work();
        for (auto& worker : workers) worker.join();
    }
    if (session.show_progress) std::cerr << "\r\33[K" << std::flush;

    // Cleaning up, then the outcome.
    std::error_code ignored;
    fs::remove_all(temp_dir, ignored);
    if (interrupting_signal != 0) {
        const int sig = interrupting_signal;
        std::cerr << "judge: interrupted\n" << std::flush;
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return 128 + sig;  // the shell's status for a death by sig, should raise ever return
    }
    if (session.failure) return fatal_error(*session.failure);
    const bool all_accepted = print_summary(session.results);
    return written(all_accepted ? exit_all_accepted : exit_some_failed);
}
