// judge: tries a solution on the kit's tests, running partcount and referee
// as programs, the way a contest system does.
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "interrupts.h"
#include "options.h"
#include "report.h"
#include "session.h"
#include "verify.h"

namespace {

constexpr int exit_all_accepted = 0;
constexpr int exit_some_failed = 1;
constexpr int exit_usage_or_kit_failure = 2;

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

// The progress line, cut to the terminal's width so that it never wraps
// onto a line of its own.
void show_progress(const std::string& what, std::size_t judged, std::size_t total, std::size_t failing) {
    std::string line = what + "judged " + std::to_string(judged) + " of " + std::to_string(total) + ", " +
                       std::to_string(failing) + " failing";
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && line.size() >= size.ws_col)
        line.resize(size.ws_col - 1u);
    std::cerr << "\r\33[K" << line << std::flush;
}

[[noreturn]] void end_interrupted(const judge::Session& session) {
    judge::close_session(session);
    std::cerr << "judge: interrupted\n" << std::flush;
    judge::end_by_signal(judge::interrupting_signal());
}

}  // namespace

int main(int argc, char** argv) {
    // judge's own signals, first, so that even --help meets a reader that
    // has gone with an error rather than SIGPIPE.
    try {
        judge::install_signal_handlers();
    } catch (const std::exception& error) {
        return fatal_error(error.what());
    }

    // The command line.
    judge::Options options;
    try {
        options = judge::parse_options(argc, argv);
    } catch (const judge::UsageError& error) {
        return usage_error(error.what());
    }
    if (options.help) {
        std::cout << judge::help_text;
        return written(exit_all_accepted);
    }

    // The session (programs, limits, containment and directories), and what
    // it judges: COMMAND, or the solutions of a folder.
    judge::Session session;
    judge::Solution solution;
    judge::VerifyPlan plan;
    try {
        session = judge::open_session(options);
        if (options.verify)
            plan = judge::plan_verify(options);
        else
            solution = judge::solution_of(session, options.command);
    } catch (const std::exception& error) {
        judge::close_session(session);
        return fatal_error(error.what());
    }
    const bool on_terminal = isatty(STDERR_FILENO) != 0;
    if (on_terminal) std::cerr << "judge: " << judge::containment_text(session.containment) << "\n";

    // The tests' solution files, made once, then each solution on every test.
    std::optional<std::vector<judge::TestResult>> results;
    std::optional<judge::VerifyRound> round;
    try {
        judge::make_tests(session);
        if (judge::interrupting_signal() != 0) end_interrupted(session);
        const std::size_t total = session.options.tests.size();
        if (options.verify)
            round = judge::verify_solutions(
                session, plan, [&](const judge::SolutionFile& file, std::size_t judged, std::size_t failing) {
                    if (on_terminal) show_progress(file.shown() + ": ", judged, total, failing);
                });
        else
            results = judge::judge_solution(session, solution, [&](std::size_t judged, std::size_t failing) {
                if (on_terminal) show_progress("", judged, total, failing);
            });
        if (on_terminal) std::cerr << "\r\33[K" << std::flush;
    } catch (const std::exception& error) {
        if (on_terminal) std::cerr << "\r\33[K" << std::flush;
        judge::close_session(session);
        if (judge::interrupting_signal() != 0) end_interrupted(session);
        return fatal_error(error.what());
    }
    if (judge::interrupting_signal() != 0) end_interrupted(session);
    judge::close_session(session);

    // The outcome.
    try {
        if (options.report_file)
            judge::write_json(*options.report_file, options.verify
                                                        ? judge::json_round(session, *round)
                                                        : judge::json_report(session, options.command, *results));
    } catch (const std::exception& error) {
        return fatal_error(error.what());
    }
    if (options.verify) {
        judge::print_round(std::cout, session, *round, isatty(STDOUT_FILENO) != 0);
        return written(judge::all_as_expected(*round) ? exit_all_accepted : exit_some_failed);
    }
    judge::print_summary(std::cout, *results);
    return written(judge::all_accepted(*results) ? exit_all_accepted : exit_some_failed);
}
