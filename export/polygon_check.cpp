// The checker of the Polygon package, on testlib's protocol. Called as
// `check INPUT OUTPUT ANSWER [RESULT_FILE...]`, it judges the contestant's
// output with referee's rule and exits 0 (ok), 1 (wrong answer) or 3 (fail:
// the jury's files or the system are at fault). Its comment on standard
// error can reach contestants on some systems, so it never holds the answer.
#include <iostream>

#include "answer_check.h"
#include "jury_report.h"

namespace {

const int ok_status = 0;
const int wrong_answer_status = 1;
const int fail_status = 3;

}  // namespace

int main(int argc, char* argv[]) {
    // Arguments: the input (unused), the contestant's output, the answer;
    // testlib's result-file arguments after them are ignored.
    if (argc < 4) {
        std::cerr << "FAIL usage: check INPUT OUTPUT ANSWER\n";
        return fail_status;
    }

    // Judge.
    adapter::JuryReport report;
    const referee::Outcome outcome = referee::check_files(argv[2], argv[3], report);

    // Report in testlib's terms.
    switch (outcome) {
        case referee::Outcome::accepted:
            std::cerr << "ok the answer is correct\n";
            return ok_status;
        case referee::Outcome::wrong_answer:
            std::cerr << "wrong answer the first token is not the answer\n";
            return wrong_answer_status;
        default:
            std::cerr << "FAIL " << report.text() << '\n';
            return fail_status;
    }
}
