// The referee library on descriptors of every kind it may be given: the
// report must not depend on whether a file is a regular file (the solution
// file is then mapped) or a pipe (then read), nor on where the descriptor
// already stands, as with a Kattis validator's standard input.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "answer_check.h"
#include "scratch_dir.h"

namespace {

// Keeps the whole report, and the points where it was flushed.
class KeptReport final : public referee::Report {
public:
    bool write(const char* data, std::size_t size) override {
        text.append(data, size);
        return true;
    }
    void flush() override { text += "<flush>"; }
    std::string text;
};

// How a file reaches the library.
enum class Source { regular_file, regular_file_after_a_prefix, pipe };
const Source sources[] = {Source::regular_file, Source::regular_file_after_a_prefix, Source::pipe};

// A descriptor reading bytes from the given source; a pipe is fed by a
// thread that the caller joins once it has closed the descriptor's peer.
class OpenFile {
public:
    OpenFile(const kit::ScratchDir& dir, const std::string& name, const std::string& bytes, Source source) {
        if (source == Source::pipe) {
            int ends[2];
            if (pipe(ends) != 0) ADD_FAILURE() << "pipe failed";
            fd_ = ends[0];
            feeder_ = std::thread([bytes, in = ends[1]] {
                for (std::size_t at = 0; at < bytes.size();) {
                    const ssize_t put = ::write(in, bytes.data() + at, bytes.size() - at);
                    if (put <= 0) break;  // the reader is done and gone
                    at += static_cast<std::size_t>(put);
                }
                close(in);
            });
            return;
        }
        // A prefix of 5000 bytes puts the start off a page boundary, past the
        // first page; the descriptor is left standing just after it.
        const std::string prefix = source == Source::regular_file_after_a_prefix ? std::string(5000, 'p') : "";
        fd_ = open(dir.write(name, prefix + bytes).c_str(), O_RDONLY);
        if (fd_ < 0 || lseek(fd_, static_cast<off_t>(prefix.size()), SEEK_SET) < 0) ADD_FAILURE() << "cannot open " << name;
    }
    ~OpenFile() {
        close(fd_);
        if (feeder_.joinable()) feeder_.join();
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::thread feeder_;
};

std::string judged(const std::string& output, Source output_source, const std::string& solution, Source solution_source) {
    kit::ScratchDir dir;
    OpenFile output_file(dir, "out", output, output_source);
    OpenFile solution_file(dir, "sol", solution, solution_source);
    KeptReport report;
    referee::check_open_files(output_file.fd(), solution_file.fd(), report);
    return report.text;
}

std::string wrong(const std::string& output_token, const std::string& expected_token) {
    return "0\n<flush>Wrogn output \n" + output_token + " (must be " + expected_token + ")\n<flush>";
}
const std::string correct = "10\n<flush>Correct solution \n";

struct Case {
    const char* name;
    std::string output;
    std::string solution;
    std::string report;
};

// Every case is judged alike from every pair of sources, with tokens and
// blank runs across the reads' sizes (the first read is a page, the later
// ones grow) and across pages of a mapped solution file.
TEST(Sources, SameReportFromFilesPipesAndOffsets) {
    // A pipe whose reader stops early must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string long_token(300000, '7');
    const std::string page_token(4096, '5');
    std::string blanks;
    while (blanks.size() < 70000) blanks += " \t\n\v\f\r";
    const std::vector<Case> cases = {
        {"short match", "42\n", "42\n", correct},
        {"short mismatch", "41\n", "42\n", wrong("41", "42")},
        {"empty against a token", "", "42\n", wrong("", "42")},
        {"both blank", " \n", "\t\r\n", correct},
        {"token of one page", page_token, page_token + "\n", correct},
        {"token one byte past a page", page_token + "5", page_token, wrong(page_token + "5", page_token)},
        {"long equal tokens", long_token + " tail", blanks + long_token, correct},
        {"long tokens, last byte differs", long_token.substr(1) + "8", long_token,
         wrong(long_token.substr(1) + "8", long_token)},
        {"long output, short expected", long_token, "7", wrong(long_token, "7")},
        {"blanks ahead of the output", blanks + "42 7", "42", correct},
        {"expected cut short", "4", "42", wrong("4", "42")},
    };
    for (const Case& c : cases) {
        for (Source output_source : sources) {
            for (Source solution_source : sources) {
                EXPECT_EQ(judged(c.output, output_source, c.solution, solution_source), c.report)
                    << c.name << ", output source " << static_cast<int>(output_source) << ", solution source "
                    << static_cast<int>(solution_source);
            }
        }
    }
}

}  // namespace
