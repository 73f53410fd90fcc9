// Judging one test: the answer token of the contestant's output file against
// that of the solution file, and the exact report the contest system reads.
// referee's main and every adapter for another contest system's checker
// protocol judge through here, so the token rule and the texts live once.
#pragma once

#include <cstddef>

namespace referee {

// Where a judgement's report goes. write returns false once writing has
// failed; the judging then stops reading the output token, since nobody can
// receive it. flush marks the points where referee flushes its standard
// output.
class Report {
public:
    virtual bool write(const char* data, std::size_t size) = 0;
    virtual void flush() = 0;

protected:
    ~Report() = default;
};

// referee's texts, exact to the byte: contest systems read them, and judge
// checks what a referee prints against them.
inline constexpr char accepted_score_line[] = "10\n";
inline constexpr char rejected_score_line[] = "0\n";
inline constexpr char cannot_open_output_text[] = "Cannot open output file ";
inline constexpr char cannot_open_solution_text[] = "Cannot open solution file ";
inline constexpr char correct_text[] = "Correct solution \n";
inline constexpr char wrong_text[] = "Wrogn output \n";
inline constexpr char must_be_text[] = " (must be ";
inline constexpr char must_be_end_text[] = ")\n";

enum class Outcome { accepted, wrong_answer, output_not_opened, solution_not_opened };

// Opens a file for reading only; -1 when it cannot be opened or is a
// directory.
int open_for_reading(const char* name);

// Judges the output file against the solution file by name: the output file
// is opened first, the solution file only once that is open. The report is
// "10\nCorrect solution \n", or "0\nWrogn output \n" and the mismatch line
// "TOKEN (must be EXPECTED)\n", or "0\nCannot open output file NAME\n", or
// "0\nCannot open solution file NAME\n".
Outcome check_files(const char* output_name, const char* solution_name, Report& report);

// The same for two files already open, which the caller closes. The output
// token is streamed to the report in blocks, never held whole. One judgement
// at a time: the blocks read are static.
Outcome check_open_files(int output_fd, int solution_fd, Report& report);

}  // namespace referee
