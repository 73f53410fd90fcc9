// referee: judges one test. Given an ignored name, the contestant's output
// file and the solution file, it compares the first whitespace-delimited
// token of each, byte for byte, and prints a score line ("10" or "0") and a
// verdict. The contest system reads every byte, so the texts are exact, and
// the exit status is 0 on every path.
#include <csignal>
#include <cstddef>
#include <iostream>

#include "answer_check.h"

namespace {

const char argument_error_text[] = "Argument error \n";

// The report goes to standard output as it is made.
class StandardOutput final : public referee::Report {
public:
    bool write(const char* data, std::size_t size) override {
        return static_cast<bool>(std::cout.write(data, static_cast<std::streamsize>(size)));
    }
    void flush() override { std::cout.flush(); }
};

}  // namespace

int main(int argc, char* argv[]) {
    // A reader that goes away must not kill the checker: failed writes on
    // standard output are ignored and the exit status stays 0.
    std::signal(SIGPIPE, SIG_IGN);

    // Arguments: an ignored name, the output file, the solution file.
    if (argc != 4) {
        std::cout << argument_error_text;
        return 0;
    }

    // Judge; the outcome is told by the report alone.
    StandardOutput report;
    referee::check_files(argv[2], argv[3], report);
    return 0;
}
