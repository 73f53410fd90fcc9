#include "test_run.h"

#include <sys/statvfs.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "answer_check.h"
#include "count_line.h"
#include "interrupts.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

// How long a message may be in the summary before its middle gives way to
// "...".
constexpr std::size_t longest_message = 100;
// How much of referee's report is read: its head and its tail, since a wrong
// token can be as long as the output and the expected one comes last.
constexpr std::size_t report_end_read = 4096;

const std::string correct_report = std::string(referee::accepted_score_line) + referee::correct_text;
const std::string wrong_report_head = std::string(referee::rejected_score_line) + referee::wrong_text;
const std::string mismatch_middle = referee::must_be_text;
const std::string mismatch_end = referee::must_be_end_text;

// The files of one worker's runs that judge reads and need not keep: made
// once, emptied by each run, removed with the temporary directory.
// Creating and removing files for every test costs more than the runs.
struct ScratchFiles {
    ScratchFiles(const Session& session, unsigned worker) {
        const std::string stem = session.temp_dir + "/worker-" + std::to_string(worker) + ".";
        report = stem + "report";
        errors = stem + "err";
        output = stem + "out";
    }
    std::string report;  // referee's standard output
    std::string errors;  // the kit programs' standard error
    std::string output;  // the candidate's standard output, unless it is kept
};

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::uintmax_t file_size(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) throw std::runtime_error("cannot read " + path + ": " + error.message());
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

// The head and the tail of a file, joined by "..." when its middle is left out.
std::string read_ends(const std::string& path) {
    const std::uintmax_t size = file_size(path);
    if (size <= 2 * report_end_read) return read_part(path, 0, 2 * report_end_read);
    return read_part(path, 0, report_end_read) + "..." + read_part(path, size - report_end_read, report_end_read);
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

std::string quoted(const std::string& text) { return "\"" + one_line(text) + "\""; }

// The first line of what a kit program wrote on standard error, if anything.
std::string first_error_line(const std::string& errors) {
    std::string line = read_part(errors, 0, 200);
    if (const std::size_t end = line.find('\n'); end != std::string::npos) line.resize(end);
    return line.empty() ? "" : " (" + one_line(line) + ")";
}

// Why a kit program's output may be missing: the disk it went to is full.
std::string full_disk_note(const std::string& file) {
    struct statvfs disk {};
    const std::string dir = fs::path(file).parent_path().string();
    if (statvfs(dir.c_str(), &disk) == 0 && disk.f_bavail == 0) return " (no space is left in " + dir + ")";
    return "";
}

// A kit program must end with status 0 within its limits; anything else
// stops judge.
void check_kit_end(const Session& session, const ChildEnd& end, const char* program, int n,
                   const std::string& errors) {
    const std::string failed = std::string(program) + " failed on N = " + std::to_string(n) + ": ";
    if (auto over = time_over(end, session.kit_limits)) throw KitFailure(failed + *over);
    if (end.kind != ChildEnd::Kind::exited || end.status != 0)
        throw KitFailure(failed + describe_end(end) + first_error_line(errors));
}

// One of referee's reports on an output: nothing when the report is none.
std::optional<RunVerdict> referee_verdict(const std::string& report) {
    if (report == correct_report) return RunVerdict{Verdict::accepted, ""};
    const bool mismatch = report.rfind(wrong_report_head, 0) == 0 && report.size() >= mismatch_end.size() &&
                          report.compare(report.size() - mismatch_end.size(), mismatch_end.size(), mismatch_end) ==
                              0 &&
                          report.find(mismatch_middle, wrong_report_head.size()) != std::string::npos;
    if (!mismatch) return std::nullopt;
    return RunVerdict{Verdict::wrong_answer, one_line(report.substr(report.find('\n') + 1))};
}

}  // namespace

std::string test_file(const std::string& dir, int n, const char* suffix) {
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.", n);
    return dir + name + suffix;
}

void make_test(const Session& session, int n, unsigned worker) {
    const ScratchFiles scratch(session, worker);
    const std::string input = test_file(session.test_dir, n, "in");
    const std::string solution = test_file(session.test_dir, n, "ans");
    write_file(input, std::to_string(n) + "\n");
    const ChildEnd made = run_child(limited_run(session.kit_limits, session.partcount, {}, input, solution,
                                                scratch.errors),
                                    session.containment, stop_fd());
    if (made.kind == ChildEnd::Kind::interrupted) return;
    check_kit_end(session, made, "partcount", n, scratch.errors);
    const std::string printed = read_part(solution, 0, kit::longest_count + 2);
    if (!kit::is_count_line(printed))
        throw KitFailure("partcount printed " + quoted(printed) + " on N = " + std::to_string(n) +
                         ", which is not a count and a line feed" + (printed.empty() ? full_disk_note(solution) : ""));
}

std::optional<TestResult> judge_test(const Session& session, const Solution& solution, int n, unsigned worker) {
    const ScratchFiles scratch(session, worker);
    const std::string input = test_file(session.test_dir, n, "in");
    const std::string answer = test_file(session.test_dir, n, "ans");
    const std::string output =
        solution.kept_output_dir ? test_file(*solution.kept_output_dir, n, "out") : scratch.output;

    // The candidate's run, under the limits; its standard error is not kept.
    const ChildEnd ran = run_child(limited_run(session.candidate_limits, solution.program, solution.args, input,
                                               output, "/dev/null"),
                                   session.containment, stop_fd());
    if (ran.kind == ChildEnd::Kind::interrupted) return std::nullopt;
    TestResult result{n, Verdict::accepted, "", ran.cpu_microseconds, ran.wall_microseconds, ran.peak_kib,
                      ran.kind == ChildEnd::Kind::stopped ||
                          (ran.kind == ChildEnd::Kind::signalled && ran.status == SIGXCPU)};
    if (auto verdict = verdict_on_run(ran, session.candidate_limits, file_size(output))) {
        result.verdict = verdict->verdict;
        result.detail = verdict->detail;
        return result;
    }

    // referee's verdict.
    const ChildEnd checked = run_child(limited_run(session.kit_limits, session.referee, {input, output, answer},
                                                   "/dev/null", scratch.report, scratch.errors),
                                       session.containment, stop_fd());
    if (checked.kind == ChildEnd::Kind::interrupted) return std::nullopt;
    check_kit_end(session, checked, "referee", n, scratch.errors);
    const std::string report = read_ends(scratch.report);
    const std::optional<RunVerdict> verdict = referee_verdict(report);
    if (!verdict)
        throw KitFailure("referee printed " + quoted(report) + " on N = " + std::to_string(n) +
                         ", which is none of its reports" + (report.empty() ? full_disk_note(scratch.report) : ""));
    result.verdict = verdict->verdict;
    result.detail = verdict->detail;
    return result;
}

}  // namespace judge
