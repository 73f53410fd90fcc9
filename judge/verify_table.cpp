/*
 * Prints a verification round as text: the aligned table, the compile messages, the skipped files
 * and the advice. print_table turns the header and rows into Cells, measures each column over all
 * of them and only then writes, since one long cell in the last row widens the lines above it.
 * print_advice finds solutions through the indices in TimeAdvice, so it needs the rows in the
 * order the advice was computed from.
 */
#include "verify_table.h"

#include <algorithm>
#include <array>

#include "solution_set.h"

namespace judge {
namespace {

constexpr const char* green = "\33[32m";
constexpr const char* red = "\33[31m";
constexpr const char* yellow = "\33[33m";
constexpr const char* plain = "\33[0m";

// Indexed by verdict, so the order must follow all_verdicts; the assertion below compares only the
// lengths.
const char* const verdict_abbreviations[] = {"AC", "WA", "TLE", "RTE"};
static_assert(std::size(verdict_abbreviations) == std::size(all_verdicts));

// Four text columns, one count for each of the four verdicts, then three figures. Another verdict
// would shift the fixed indices 8 to 10 in cells_of and the header's last titles.
constexpr std::size_t column_count = 11;
// Which columns are text, aligned left; the others are figures, aligned right.
constexpr bool text_column[column_count] = {true, true, true, true};
constexpr std::size_t expectation_column = 3;

using Cells = std::array<std::string, column_count>;

// Looks a verdict up in the folder table in reverse; the name is empty when no folder stands for
// it.
std::string folder_of(Verdict verdict) {
    for (const VerdictFolder& folder : verdict_folders)
        if (folder.verdict == verdict) return folder.name;
    return "";
}

Cells header() {
    Cells cells{"folder", "file", "verdict", "", "", "", "", "", "first failing", "slowest CPU", "peak memory"};
    // Fills the four cells left empty above, at the same offset where cells_of puts the counts.
    for (std::size_t v = 0; v < std::size(all_verdicts); ++v) cells[4 + v] = verdict_abbreviations[v];
    return cells;
}

Cells cells_of(const SolutionRow& row) {
    const SolutionSummary& s = row.summary;
    Cells cells;
    cells[0] = row.folder;
    cells[1] = row.file;
    cells[2] = verdict_text(s);
    cells[3] = s.as_expected ? "as expected" : "EXPECTED " + folder_of(s.expected);
    for (std::size_t v = 0; v < std::size(all_verdicts); ++v)
        cells[4 + v] = s.compiled ? std::to_string(s.counts[v]) : "-";
    cells[8] = s.first_failing ? std::to_string(*s.first_failing) : "-";
    cells[9] = s.compiled ? seconds_text(s.slowest_cpu_microseconds) + " s" : "-";
    cells[10] = s.compiled ? std::to_string(s.peak_kib) + " KiB" : "-";
    return cells;
}

std::string shown(const SolutionRow& row) { return row.folder + "/" + row.file; }

// The codes take no room on screen but do count in size(), so a text must be measured for padding
// before it passes through here.
std::string coloured(const std::string& text, const char* code, bool colour) {
    return colour ? code + text + plain : text;
}

}  // namespace

void print_table(std::ostream& out, const std::vector<SolutionRow>& rows, bool colour) {
    std::vector<Cells> lines{header()};
    for (const SolutionRow& row : rows) lines.push_back(cells_of(row));
    std::size_t widths[column_count] = {};
    for (const Cells& cells : lines)
        for (std::size_t c = 0; c < column_count; ++c) widths[c] = std::max(widths[c], cells[c].size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::string line;
        for (std::size_t c = 0; c < column_count; ++c) {
            const std::string& cell = lines[l][c];
            // The subtraction cannot wrap below zero, as widths[c] is the largest size in this
            // column.
            const std::string padding(widths[c] - cell.size(), ' ');
            std::string shown_cell = cell;
            if (l > 0 && c == expectation_column)
                shown_cell = coloured(cell, rows[l - 1].summary.as_expected ? green : red, colour);
            line += (c == 0 ? "" : "  ") + (text_column[c] ? shown_cell + padding : padding + shown_cell);
        }
        out << line << "\n";
    }
    for (const SolutionRow& row : rows) {
        if (row.summary.compiled) continue;
        out << shown(row) << " did not compile:\n";
        std::size_t start = 0;
        for (std::size_t end; (end = row.compile_error.find('\n', start)) != std::string::npos; start = end + 1)
            out << "  " << row.compile_error.substr(start, end - start) << "\n";
    }
}

void print_skipped(std::ostream& out, const std::vector<std::string>& skipped) {
    for (const std::string& note : skipped) out << "Skipped " << note << "\n";
}

void print_advice(std::ostream& out, const std::vector<SolutionRow>& rows, const TimeAdvice& advice,
                  std::int64_t limit_ms, bool colour) {
    const std::string limit_in_use = limit_text(static_cast<double>(limit_ms) / 1000) + " s";
    const std::string warning = coloured("Warning:", yellow, colour);
    // Must come before rows is indexed, as rows may be empty. Both warning lists are empty in this
    // case, so returning early drops no warning.
    if (!advice.advised_ms) {
        out << "Time limit advice: none, since no solution in accepted/ was accepted\n";
        return;
    }
    const SolutionRow& slowest = rows[advice.slowest_accepted];
    out << "Time limit advice: " << limit_text(static_cast<double>(*advice.advised_ms) / 1000)
        << " s, twice the slowest accepted run (" << seconds_text(slowest.summary.slowest_cpu_microseconds)
        << " s of CPU, " << shown(slowest) << ") rounded up to a tenth of a second; the limit in use is "
        << limit_in_use << "\n";
    // Exact in whole milliseconds, because the advice is a multiple of 100: 700 ms gives 1050 and
    // prints as 1.05 s.
    const std::string margin = limit_text(static_cast<double>(*advice.advised_ms * 3 / 2) / 1000) + " s";
    for (const std::size_t i : advice.would_pass) {
        out << warning << " " << shown(rows[i]) << " would pass under 1.5 times the advice, " << margin
            << ": its slowest run took " << seconds_text(rows[i].summary.slowest_cpu_microseconds) << " s of CPU\n";
    }
    // Measured against the limit in use and not the advice, so these warnings can appear even when
    // the advice equals that limit or lies below it.
    for (const std::size_t i : advice.near_limit)
        out << warning << " " << shown(rows[i]) << " has less than a factor 2 to spare under the limit in use, "
            << limit_in_use << ": its slowest run took " << seconds_text(rows[i].summary.slowest_cpu_microseconds)
            << " s of CPU\n";
}

}  // namespace judge
