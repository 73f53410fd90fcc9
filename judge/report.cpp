/*
 * Turns finished test results into what the user gets: a yes or no for the exit status, a text
 * summary, and a JSON document. json_report only builds the document, and write_json puts a
 * document it is handed into a file, so the two can be used apart. The results are read and left
 * unchanged.
 */
#include "report.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace judge {
namespace {

// How many failing tests the summary lists.
constexpr std::size_t failures_listed = 10;

// Used as an index into an array as long as all_verdicts, so the values of Verdict must start at 0
// and leave no gaps.
std::size_t verdict_index(Verdict verdict) { return static_cast<std::size_t>(verdict); }

// Cuts to whole milliseconds instead of rounding: 1234567 gives 1234, then 1.234.
double seconds(std::int64_t microseconds) { return static_cast<double>(microseconds / 1000) / 1000; }

}  // namespace

// True for an empty list as well.
bool all_accepted(const std::vector<TestResult>& results) {
    for (const auto& result : results)
        if (result.verdict != Verdict::accepted) return false;
    return true;
}

void print_summary(std::ostream& out, const std::vector<TestResult>& results) {
    std::size_t counts[std::size(all_verdicts)] = {};
    // These pointers, and those in failures, point into results, which must stay as it is while
    // they are in use.
    const TestResult* slowest_accepted = nullptr;
    const TestResult* largest = nullptr;
    std::vector<const TestResult*> failures;
    for (const auto& result : results) {
        counts[verdict_index(result.verdict)]++;
        // Compares whole milliseconds, so 1500900 and 1500100 tie at 1500 and the earlier run in
        // the list is kept.
        if (result.verdict == Verdict::accepted &&
            (slowest_accepted == nullptr || result.cpu_microseconds / 1000 > slowest_accepted->cpu_microseconds / 1000))
            slowest_accepted = &result;
        // Runs of every verdict count here, not just accepted ones; the first of equal peaks
        // stays.
        if (largest == nullptr || result.peak_kib > largest->peak_kib) largest = &result;
        if (result.verdict != Verdict::accepted) failures.push_back(&result);
    }
    out << results.size() << (results.size() == 1 ? " test: " : " tests: ");
    for (Verdict verdict : all_verdicts)
        out << (verdict == Verdict::accepted ? "" : ", ") << counts[verdict_index(verdict)] << " "
            << verdict_name(verdict);
    out << "\n";
    if (!failures.empty()) out << "First failing tests:\n";
    for (std::size_t i = 0; i < failures.size() && i < failures_listed; ++i) {
        out << "  N = " << failures[i]->n << ": " << verdict_name(failures[i]->verdict);
        if (!failures[i]->detail.empty()) out << ": " << failures[i]->detail;
        out << "\n";
    }
    // With 13 failures, 10 are listed and this line says 3 more.
    if (failures.size() > failures_listed) out << "  and " << failures.size() - failures_listed << " more\n";
    if (slowest_accepted == nullptr)
        out << "Slowest accepted run: none\n";
    else
        out << "Slowest accepted run: " << seconds_text(slowest_accepted->cpu_microseconds) << " s of CPU, on N = "
            << slowest_accepted->n << "\n";
    if (largest != nullptr) out << "Peak memory: " << largest->peak_kib << " KiB, on N = " << largest->n << "\n";
}

nlohmann::json json_report(const Session& session, const std::vector<std::string>& command,
                           const std::vector<TestResult>& results) {
    // Made an array explicitly, so that no results give [] and not null.
    nlohmann::json runs = nlohmann::json::array();
    nlohmann::json counts = nlohmann::json::object();
    // Starting at 0 shows verdicts that no run got, and the get<int>() below would throw on a
    // missing count, which reads as null.
    for (Verdict verdict : all_verdicts) counts[verdict_name(verdict)] = 0;
    for (const auto& result : results) {
        runs.push_back({{"n", result.n},
                        {"verdict", verdict_name(result.verdict)},
                        {"cpu_seconds", seconds(result.cpu_microseconds)},
                        {"wall_seconds", seconds(result.wall_microseconds)},
                        {"peak_kib", result.peak_kib},
                        {"detail", result.detail}});
        counts[verdict_name(result.verdict)] = counts[verdict_name(result.verdict)].get<int>() + 1;
    }
    // Memory and output limits are held in bytes; the shift by 20 gives MiB again, as 268435456
    // gives 256.
    const Limits& limits = session.candidate_limits;
    return {
        {"command", command},
        {"limits",
         {{"cpu_seconds", limits.cpu},
          {"wall_seconds", limits.wall},
          {"memory_mib", session.options.memory_limit >> 20},
          {"output_mib", session.options.output_limit >> 20}}},
        {"containment", session.containment == Containment::pid_namespace ? "pid namespace" : "subreaper"},
        {"counts", counts},
        {"runs", runs},
    };
}

void write_json(const std::string& file, const nlohmann::json& report) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Bytes that are not UTF-8 (a token's, in a detail) are replaced rather
    // than failing the report.
    out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // check catches that as well as a full disk, which may only show once the buffer is flushed.
    if (!out.flush()) throw std::runtime_error("cannot write --report " + file);
}

}  // namespace judge
