// The checker of the CMS package. Called as
// `checker INPUT CORRECT_OUTPUT CONTESTANT_OUTPUT`, it judges the contestant's
// output with referee's rule and prints the outcome, 1.0 or 0.0, on standard
// output and CMS's stock message on standard error, then referee's message as
// an ADMIN_MESSAGE line, which only the administrators see. A fault of the
// jury's files or of the system ends with status 1 and no outcome, which CMS
// takes as a failed evaluation rather than a verdict.
#include <iostream>

#include "answer_check.h"
#include "jury_report.h"

int main(int argc, char* argv[]) {
    // Arguments: the input (unused), the correct output, the contestant's output.
    if (argc != 4) {
        std::cerr << "usage: checker INPUT CORRECT_OUTPUT CONTESTANT_OUTPUT\n";
        return 1;
    }

    // Judge.
    adapter::JuryReport report;
    const referee::Outcome outcome = referee::check_files(argv[3], argv[2], report);

    // Report in CMS's terms.
    if (outcome != referee::Outcome::accepted && outcome != referee::Outcome::wrong_answer) {
        std::cerr << "judge error: " << report.text() << '\n';
        return 1;
    }
    const bool accepted = outcome == referee::Outcome::accepted;
    std::cout << (accepted ? "1.0" : "0.0") << '\n';
    std::cerr << (accepted ? "translate:success" : "translate:wrong") << '\n'
              << "ADMIN_MESSAGE: " << report.text() << '\n';
    return 0;
}
