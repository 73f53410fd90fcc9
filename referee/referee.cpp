// referee: judges one test. Given an ignored name, the contestant's output
// file and the solution file, it compares the first whitespace-delimited
// token of each, byte for byte, and prints a score line ("10" or "0") and a
// verdict. The contest system reads every byte, so the texts are exact, and
// the exit status is 0 on every path.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "answer_check.h"

namespace {

const char argument_error_text[] = "Argument error \n";

// The report goes to standard output through a small buffer that is written
// out at each flush point and at the end. A contest system starts referee
// once per test, and plain write(2) spares it the set-up of the standard
// streams, which costs more than judging a typical test.
class StandardOutput final : public referee::Report {
public:
    bool write(const char* data, std::size_t size) override {
        if (size > sizeof buffer_ - used_) {
            flush();
            // A long run of a token goes out as it is, without a copy.
            if (size >= sizeof buffer_) return write_out(data, size);
        }
        std::memcpy(buffer_ + used_, data, size);
        used_ += size;
        return !failed_;
    }

    void flush() override {
        write_out(buffer_, used_);
        used_ = 0;
    }

private:
    // Once a write has failed nothing more is written: nobody receives it.
    bool write_out(const char* data, std::size_t size) {
        while (size > 0 && !failed_) {
            const ssize_t put = ::write(STDOUT_FILENO, data, size);
            if (put < 0 && errno == EINTR) continue;
            failed_ = put <= 0;
            if (put > 0) {
                data += put;
                size -= static_cast<std::size_t>(put);
            }
        }
        return !failed_;
    }

    char buffer_[4096];
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    // A reader that goes away must not kill the checker: failed writes on
    // standard output are ignored and the exit status stays 0.
    std::signal(SIGPIPE, SIG_IGN);
    StandardOutput report;

    // Arguments: an ignored name, the output file, the solution file.
    if (argc != 4) {
        report.write(argument_error_text, sizeof argument_error_text - 1);
    } else {
        // Judge; the outcome is told by the report alone.
        referee::check_files(argv[2], argv[3], report);
    }

    // What is left in the buffer goes out as the program ends.
    report.flush();
    return 0;
}
