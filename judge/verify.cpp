/*
 * Carries a verification round from plan to report. plan_verify finds the solutions and their
 * toolchain, verify_solutions judges them one after another and derives the advice, and
 * print_round or json_round shows the result. The order of plan.scan.files carries through the
 * round's solutions, the summaries and the table rows, so the indices inside TimeAdvice fit each
 * of them; reordering or dropping an entry in one would make the advice name the wrong solution.
 */
#include "verify.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "report.h"
#include "session.h"
#include "verify_table.h"

namespace judge {
namespace {

std::int64_t limit_ms(const Session& session) { return std::llround(session.candidate_limits.cpu * 1000); }

// Keeps the order of the round, because print_advice applies the advice's indices to these rows.
std::vector<SolutionRow> rows_of(const VerifyRound& round) {
    std::vector<SolutionRow> rows;
    for (const VerifiedSolution& solution : round.solutions)
        rows.push_back({solution.file.folder, solution.file.name, solution.runnable.compile_error, solution.summary});
    return rows;
}

nlohmann::json shown_names(const VerifyRound& round, const std::vector<std::size_t>& indices) {
    nlohmann::json names = nlohmann::json::array();
    for (const std::size_t i : indices) names.push_back(round.solutions[i].file.shown());
    return names;
}

}  // namespace

VerifyPlan plan_verify(const Options& options) {
    VerifyPlan plan;
    plan.scan = scan_solutions(options.verify_dir ? *options.verify_dir : default_solutions_dir());
    // The toolchain is looked up for the files found, so the scan has to come first.
    plan.toolchain = find_toolchain(plan.scan.files);
    return plan;
}

std::optional<VerifyRound> verify_solutions(const Session& session, const VerifyPlan& plan,
                                            const VerifyProgress& progress) {
    std::optional<std::vector<RunnableSolution>> runnable = make_runnable(session, plan.scan.files, plan.toolchain);
    if (!runnable) return std::nullopt;
    VerifyRound round;
    round.skipped = plan.scan.skipped;
    std::vector<SolutionSummary> summaries;
    for (std::size_t i = 0; i < plan.scan.files.size(); ++i) {
        // Pairs by index: make_runnable has to return one entry for each file, in the same order.
        VerifiedSolution verified{plan.scan.files[i], std::move((*runnable)[i]), {}, {}};
        // A reference into verified, to be used only until verified is moved into the round at the
        // end of the loop body.
        const std::vector<std::string>& command = verified.runnable.command;
        // An empty command marks a solution that did not compile: it is not run and its runs stay
        // empty, but it still gets a summary and a place in the round.
        if (!command.empty()) {
            const Solution solution{command[0], {command.begin() + 1, command.end()}, std::nullopt};
            std::optional<std::vector<TestResult>> runs =
                judge_solution(session, solution, [&](std::size_t judged, std::size_t failing) {
                    progress(verified.file, judged, failing);
                });
            // A stop part-way drops the whole round, solutions already judged included, so no
            // advice is drawn from an incomplete set.
            if (!runs) return std::nullopt;
            verified.runs = std::move(*runs);
        }
        verified.summary = summarize(verified.file.expected, !command.empty(), verified.runs);
        summaries.push_back(verified.summary);
        round.solutions.push_back(std::move(verified));
    }
    round.advice = advise_time_limit(summaries, limit_ms(session));
    return round;
}

void print_round(std::ostream& out, const Session& session, const VerifyRound& round, bool colour) {
    const std::vector<SolutionRow> rows = rows_of(round);
    print_table(out, rows, colour);
    print_skipped(out, round.skipped);
    print_advice(out, rows, round.advice, limit_ms(session), colour);
}

nlohmann::json json_round(const Session& session, const VerifyRound& round) {
    nlohmann::json solutions = nlohmann::json::array();
    for (const VerifiedSolution& solution : round.solutions) {
        nlohmann::json entry = json_report(session, solution.runnable.command, solution.runs);
        const SolutionSummary& summary = solution.summary;
        entry["folder"] = solution.file.folder;
        entry["file"] = solution.file.name;
        entry["path"] = solution.file.path;  // the command of a compiled one is judge's own, removed
        entry["verdict"] = verdict_text(summary);
        entry["as_expected"] = summary.as_expected;
        entry["first_failing"] = summary.first_failing ? nlohmann::json(*summary.first_failing) : nullptr;
        if (!summary.compiled) entry["compile_error"] = solution.runnable.compile_error;
        solutions.push_back(std::move(entry));
    }
    const TimeAdvice& advice = round.advice;
    nlohmann::json advised = nullptr, slowest = nullptr;
    // Without advice slowest_accepted is just its default 0 and points at no chosen solution, so
    // it is read only in here; otherwise both values stay null in the JSON.
    if (advice.advised_ms) {
        advised = static_cast<double>(*advice.advised_ms) / 1000;
        slowest = round.solutions[advice.slowest_accepted].file.shown();
    }
    return {
        {"solutions", solutions},
        {"skipped", round.skipped},
        {"advice",
         {{"time_limit_seconds", advised},
          {"slowest_accepted", slowest},
          {"would_pass", shown_names(round, advice.would_pass)},
          {"near_limit", shown_names(round, advice.near_limit)}}},
    };
}

// An empty round gives true; a solution that did not compile gives false, as summarize never marks
// it as expected.
bool all_as_expected(const VerifyRound& round) {
    for (const VerifiedSolution& solution : round.solutions)
        if (!solution.summary.as_expected) return false;
    return true;
}

}  // namespace judge
