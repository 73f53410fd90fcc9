// The output validator of the Kattis/DOMjudge package. Called as
// `run INPUT ANSWER FEEDBACK_DIR [FLAGS] < TEAM_OUTPUT`, it judges the team's
// output with referee's rule and exits 42 (accepted), 43 (wrong answer) or 1
// (judge error). referee's message goes to FEEDBACK_DIR/judgemessage.txt,
// which only the jury sees; the team is told nothing beyond the verdict.
#include <fstream>
#include <iostream>
#include <string>

#include "answer_check.h"
#include "jury_report.h"

namespace {

const int accepted_status = 42;
const int wrong_answer_status = 43;
const int judge_error_status = 1;

// Any outcome but these two is the jury's or the system's fault, never the team's.
int exit_status(referee::Outcome outcome) {
    switch (outcome) {
        case referee::Outcome::accepted: return accepted_status;
        case referee::Outcome::wrong_answer: return wrong_answer_status;
        default: return judge_error_status;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Arguments: the test's input (unused), the judge's answer, the feedback
    // directory; flags after them are ignored.
    if (argc < 4) {
        std::cerr << "usage: run INPUT ANSWER FEEDBACK_DIR < TEAM_OUTPUT\n";
        return judge_error_status;
    }
    const std::string answer_name = argv[2];
    const std::string feedback_dir = argv[3];

    // Judge. The team's output is standard input as the system opened it:
    // reopening it by name would need rights on the file that this process,
    // run as another user, may not have.
    adapter::JuryReport report;
    referee::Outcome outcome = referee::Outcome::solution_not_opened;
    const int answer_fd = referee::open_for_reading(answer_name.c_str());
    if (answer_fd < 0) {
        const std::string text = "Cannot open the judge's answer file " + answer_name;
        report.write(text.data(), text.size());
    } else {
        outcome = referee::check_open_files(0, answer_fd, report);
    }

    // Tell the jury; the verdict stands even when the message cannot be kept.
    std::ofstream message(feedback_dir + "/judgemessage.txt", std::ios::binary);
    message << report.text() << '\n';
    if (!message.flush()) std::cerr << "cannot write " << feedback_dir << "/judgemessage.txt\n";
    if (exit_status(outcome) == judge_error_status) std::cerr << report.text() << '\n';
    return exit_status(outcome);
}
