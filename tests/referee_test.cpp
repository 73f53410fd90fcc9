// Black-box tests of referee: the five outcomes byte for byte, the files it
// turns away and the order it opens them in, the token rule against a small
// model, judging as an unprivileged user, bounded memory on a huge token, and
// write failures on standard output.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"
#include "program_lookup.h"
#include "scratch_dir.h"

namespace {

using namespace std::string_literals;  // "..."s keeps zero bytes in a literal

const std::string correct = "10\nCorrect solution \n";

std::string wrong(const std::string& output_token, const std::string& expected_token) {
    return "0\nWrogn output \n" + output_token + " (must be " + expected_token + ")\n";
}

// How a test lays out one of the two files.
struct File {
    enum Kind { text, missing, directory } kind;
    std::string bytes;
};
File text(const std::string& bytes) { return {File::text, bytes}; }
const File missing{File::missing, ""};
const File directory{File::directory, ""};

std::string lay_out(const kit::ScratchDir& dir, const std::string& name, const File& file) {
    if (file.kind == File::text) return dir.write(name, file.bytes);
    if (file.kind == File::directory) std::filesystem::create_directory(dir.at(name));
    return dir.at(name);
}

kit::RunResult referee(const std::vector<std::string>& args, kit::Stdout stdout_to = kit::Stdout::captured) {
    kit::RunOptions options;
    options.stdout_to = stdout_to;
    return kit::run(REFEREE_PATH, args, options);
}

void expect_outcome(const kit::RunResult& result, const std::string& out, const std::string& name) {
    EXPECT_EQ(kit::visible(result.out), kit::visible(out)) << name;
    EXPECT_EQ(result.err, "") << name;
    EXPECT_EQ(result.exit_code, 0) << name << " " << result;
}

// Any count of arguments but three is an argument error, and nothing is
// opened: the named files need not exist.
TEST(Arguments, WrongCountIsAnArgumentError) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"in"}, {"in", "out"}, {"in", "out", "sol", "more"}, {"in", "out", "sol", "more", "still"}};
    for (const auto& args : cases) {
        expect_outcome(referee(args), "Argument error \n", std::to_string(args.size()) + " arguments");
    }
}

struct Case {
    const char* name;
    File output;
    File solution;
    std::string out;  // what referee must print; "{output}" and "{solution}" stand for the paths
};

std::string with_paths(std::string text, const std::string& output, const std::string& solution) {
    for (const auto& [mark, path] : {std::pair{"{output}"s, output}, std::pair{"{solution}"s, solution}}) {
        if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), path);
    }
    return text;
}

// Lays out the case's files in a fresh directory and judges them.
void expect_case(const Case& c) {
    kit::ScratchDir dir;
    const std::string output = lay_out(dir, "out", c.output);
    const std::string solution = lay_out(dir, "sol", c.solution);
    expect_outcome(referee({"in", output, solution}), with_paths(c.out, output, solution), c.name);
}

// Each row lays out the output and solution files and gives the exact bytes
// referee prints for them.
TEST(Outcomes, ExactBytesForEachCase) {
    const std::string long_token(1 << 20, '7');
    const std::vector<Case> cases = {
        {"output file missing", missing, text("42\n"), "0\nCannot open output file {output}\n"},
        {"both files missing", missing, missing, "0\nCannot open output file {output}\n"},
        {"solution file missing", text("42\n"), missing, "0\nCannot open solution file {solution}\n"},
        {"output file is a directory", directory, text("42\n"), "0\nCannot open output file {output}\n"},
        {"solution file is a directory", text("42\n"), directory, "0\nCannot open solution file {solution}\n"},
        {"both are directories", directory, directory, "0\nCannot open output file {output}\n"},
        {"equal tokens", text("42\n"), text("42\n"), correct},
        {"both files empty", text(""), text(""), correct},
        {"whitespace only against empty", text(" \t\n\v\f\r"), text(""), correct},
        {"empty output against 42", text(""), text("42\n"), wrong("", "42")},
        {"42 against empty solution", text("42"), text(""), wrong("42", "")},
        {"no line end against CR LF", text("42"), text("42\r\n"), correct},
        {"blank lines, tabs and form feeds ahead", text("\n\n\t\f 42"), text("\r\n\v42\n"), correct},
        {"text after the tokens", text("42 7\nmore"), text("42\n"), correct},
        {"leading zero", text("042\n"), text("42\n"), wrong("042", "42")},
        {"plus sign", text("+42\n"), text("42\n"), wrong("+42", "42")},
        {"fraction", text("42.0\n"), text("42\n"), wrong("42.0", "42")},
        {"case differs", text("ABC\n"), text("abc\n"), wrong("ABC", "abc")},
        {"output token a prefix", text("4\n"), text("42\n"), wrong("4", "42")},
        {"output token longer", text("421\n"), text("42\n"), wrong("421", "42")},
        {"first bytes differ", text("52\n"), text("42\n"), wrong("52", "42")},
        {"second token differs only", text("42 7"), text("42 8"), correct},
        {"zero bytes in equal tokens", text("4\0" "2\n"s), text("4\0" "2"s), correct},
        {"tokens differ after a zero byte", text("4\0" "1"s), text("4\0" "2"s), wrong("4\0" "1"s, "4\0" "2"s)},
        {"zero byte against nothing", text("\0"s), text(""), wrong("\0"s, "")},
        {"high bytes in equal tokens", text("\xff\x80\xa0"), text("\xff\x80\xa0\n"), correct},
        {"no-break space is a token byte", text("\xa0" "42"), text("42"), wrong("\xa0" "42", "42")},
        {"vertical tab ends the token", text("4\v2"), text("4"), correct},
        {"long token written whole", text(long_token + "\n"), text("42\n"), wrong(long_token, "42")},
        {"long expected token", text("42"), text(long_token), wrong("42", long_token)},
    };
    for (const Case& c : cases) expect_case(c);
}

// Names are used as given: an empty one, or one under a missing directory,
// cannot be opened; the first argument is never looked at.
TEST(Outcomes, NamesUsedAsGiven) {
    kit::ScratchDir dir;
    const std::string answer = dir.write("answer", "42\n");
    expect_outcome(referee({"in", "", answer}), "0\nCannot open output file \n", "empty output name");
    expect_outcome(referee({"in", answer, ""}), "0\nCannot open solution file \n", "empty solution name");
    const std::string nowhere = dir.at("no-such-dir/out");
    expect_outcome(referee({"in", nowhere, answer}), "0\nCannot open output file " + nowhere + "\n",
                   "missing directory");
    expect_outcome(referee({"", answer, answer}), correct, "empty first argument");
    expect_outcome(referee({dir.at("nothing"), answer, answer}), correct, "first argument names nothing");
}

// The solution file is opened only once the output file is: with the output
// file missing, a solution file that is a FIFO without a writer, whose open
// would wait for ever, is never touched.
TEST(Opening, SolutionFileUntriedWhenOutputFileMissing) {
    kit::ScratchDir dir;
    const std::string output = dir.at("out");
    const std::string fifo = dir.at("sol");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    expect_outcome(referee({"in", output, fifo}), "0\nCannot open output file " + output + "\n",
                   "output file missing, solution file a FIFO");
}

// Contest systems run the checker as another user on stored files it may read
// but not write: a file of mode 0444 and one of mode 0644 owned by root are
// judged. A file only root may read is not, which shows that the run really
// was unprivileged.
TEST(Unprivileged, JudgesFilesItMayOnlyRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run referee as user 65534 through setpriv";
    const std::optional<std::string> setpriv = kit::find_program("setpriv");
    if (!setpriv) GTEST_SKIP() << "setpriv (util-linux) is not on PATH";

    namespace fs = std::filesystem;
    kit::ScratchDir dir;
    // mkdtemp makes the directory 0700, and the build tree may be out of reach
    // too: user 65534 gets a directory it can enter and a referee of its own.
    fs::permissions(dir.at(""), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string own_referee = dir.at("referee");
    fs::copy_file(REFEREE_PATH, own_referee);
    const auto file_with_mode = [&dir](const std::string& name, fs::perms mode) {
        const std::string path = dir.write(name, "42\n");
        fs::permissions(path, mode);
        return path;
    };
    const std::string read_only = file_with_mode("read-only", fs::perms::owner_read | fs::perms::group_read |
                                                                  fs::perms::others_read);
    const std::string root_writes = file_with_mode("root-writes", fs::perms::owner_read | fs::perms::owner_write |
                                                                      fs::perms::group_read | fs::perms::others_read);
    const std::string root_only = file_with_mode("root-only", fs::perms::owner_read | fs::perms::owner_write);

    const auto unprivileged_referee = [&](const std::string& output, const std::string& solution) {
        return kit::run(*setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", own_referee, "in", output,
                                   solution});
    };
    expect_outcome(unprivileged_referee(read_only, root_writes), correct, "0444 output, root's 0644 solution");
    expect_outcome(unprivileged_referee(root_only, read_only), "0\nCannot open output file " + root_only + "\n",
                   "output only root may read");
}

// The token rule, written out plainly: skip the six whitespace bytes, then
// take every byte up to the next one.
std::string model_token(const std::string& bytes) {
    auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    while (begin < bytes.size() && is_space(bytes[begin])) ++begin;
    std::size_t end = begin;
    while (end < bytes.size() && !is_space(bytes[end])) ++end;
    return bytes.substr(begin, end - begin);
}

// What referee must print for an output file and a solution file, by the model.
std::string model_outcome(const std::string& output_bytes, const std::string& solution_bytes) {
    const std::string output_token = model_token(output_bytes);
    const std::string expected_token = model_token(solution_bytes);
    return output_token == expected_token ? correct : wrong(output_token, expected_token);
}

// Seeded random files: runs of token bytes (digits, the zero byte, high
// bytes and the neighbours of the whitespace values), some long enough for
// the checker's wide search, between runs of whitespace. Half the output
// files start with the solution file's bytes, so both verdicts and near
// misses come up often.
TEST(TokenRule, AgreesWithModelOnRandomFiles) {
    std::mt19937 random(20261222);
    const std::string whitespace = " \t\n\v\f\r";
    const std::string token_bytes = "0123456789\0\x08\x0e\x1f!\x80\x89\xa0\xff"s;
    auto pick = [&](const std::string& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    auto random_file = [&] {
        std::string bytes;
        for (std::size_t runs = below(4); runs > 0; --runs) {
            for (std::size_t n = below(3); n > 0; --n) bytes += pick(whitespace);
            for (std::size_t n = below(2) ? below(4) : below(150); n > 0; --n) bytes += pick(token_bytes);
        }
        return bytes;
    };
    kit::ScratchDir dir;
    for (int round = 0; round < 400; ++round) {
        const std::string solution_bytes = random_file();
        const std::string output_bytes = round % 2 ? solution_bytes + random_file() : random_file();
        const std::string output = dir.write("out", output_bytes);
        const std::string solution = dir.write("sol", solution_bytes);
        expect_outcome(referee({"in", output, solution}), model_outcome(output_bytes, solution_bytes),
                       "output \"" + kit::visible(output_bytes) + "\", solution \"" +
                           kit::visible(solution_bytes) + "\"");
        if (HasFailure()) break;
    }
}

// Every byte value right after a token, against the model. The output file
// has the value after its token and the solution file its partner, the value
// with the top bit flipped, so a byte wrongly taken for whitespace, or wrongly
// not, changes the verdict whichever way its partner goes. In a short file
// the search goes byte by byte. In a long one the token crosses a read
// block's end (for blocks of up to 256 KiB) and the byte sits more than 64
// bytes into the next block with more than 64 after it, where the search
// looks at many bytes a step; there its place within a 64-byte stretch moves
// with its value, by a step of 37, which puts the six whitespace values in all
// four 16-byte quarters. A second run puts "x" ahead of the output token,
// which then is written out from its first byte.
TEST(TokenRule, EveryByteValueAfterAToken) {
    const std::size_t largest_block = 1 << 18;
    struct Shape {
        std::string token;
        std::string tail;
    };
    kit::ScratchDir dir;
    for (unsigned value = 0; value < 256; ++value) {
        const Shape shapes[] = {
            {"42", "7"},
            {std::string(largest_block + 64 + value * 37 % 64, '9'), std::string(200, '7')},
        };
        for (const auto& [token, tail] : shapes) {
            const std::string output_probe = token + static_cast<char>(value) + tail;
            const std::string solution_bytes = token + static_cast<char>(value ^ 0x80) + tail;
            for (const std::string& output_bytes : {output_probe, "x" + output_probe}) {
                expect_outcome(referee({"in", dir.write("out", output_bytes), dir.write("sol", solution_bytes)}),
                               model_outcome(output_bytes, solution_bytes),
                               "byte " + std::to_string(value) + " after a " + std::to_string(token.size()) +
                                   "-byte output token" + (output_bytes == output_probe ? "" : " after x"));
                if (HasFailure()) return;
            }
        }
    }
}

// A token spanning many read blocks, whitespace at a block's edge, and a
// mismatch deep inside a long token.
TEST(TokenRule, LongTokensAcrossBlocks) {
    const std::string token((3 << 20) + 5, '9');
    const std::string differs = token.substr(0, 2 << 20) + "8" + token.substr((2 << 20) + 1);
    const std::vector<Case> cases = {
        {"equal long tokens", text(token + " tail"), text(token), correct},
        {"space at a block edge", text(std::string(1 << 20, '\n') + "42"), text("42"), correct},
        {"mismatch deep inside", text(differs), text(token), wrong(differs, token)},
        {"longer by one byte", text(token + "9"), text(token), wrong(token + "9", token)},
    };
    for (const Case& c : cases) expect_case(c);
}

// The output token is never held whole: a 64 MiB token is judged, and
// written out whole, under a 32 MiB address-space limit.
TEST(Memory, HugeOutputTokenUnderAddressSpaceLimit) {
#if defined(KIT_SANITIZE)
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit worth setting";
#else
    kit::ScratchDir dir;
    const std::string token(64 << 20, 'x');
    kit::RunOptions options;
    options.address_space_limit = rlim_t{32} << 20;
    kit::RunResult result =
        kit::run(REFEREE_PATH, {"in", dir.write("out", token + "\n"), dir.write("sol", "42\n")}, options);
    EXPECT_TRUE(result.out == wrong(token, "42")) << "output of " << result.out.size() << " bytes";
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0) << result.signal;
#endif
}

// A standard output that cannot take the verdict is ignored: status 0, no
// signal, nothing on stderr, for a short verdict and for a long mismatch line.
TEST(WriteFailure, IgnoredWithStatusZero) {
    kit::ScratchDir dir;
    const std::string short_output = dir.write("short", "41\n");
    const std::string long_output = dir.write("long", std::string(4 << 20, '1'));
    const std::string solution = dir.write("sol", "42\n");
    for (const std::string& output : {short_output, long_output}) {
        for (kit::Stdout stdout_to : {kit::Stdout::closed, kit::Stdout::full_device, kit::Stdout::broken_pipe}) {
            kit::RunResult result = referee({"in", output, solution}, stdout_to);
            EXPECT_EQ(result.signal, 0) << result;
            EXPECT_EQ(result.exit_code, 0) << result;
            EXPECT_EQ(result.err, "");
        }
    }
}

// Feeds a FIFO with a token of '1' bytes while referee reads it, and counts
// the bytes that went in before the reader went away.
class FifoFeeder {
public:
    FifoFeeder(const std::string& path, std::size_t size) : thread_([this, path, size] { feed(path, size); }) {}
    ~FifoFeeder() { stop(); }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    // Once referee has ended: the bytes it read, and at most a pipe's worth
    // that it never got to.
    std::size_t fed() {
        stop();
        return fed_;
    }

private:
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

    void feed(const std::string& path, std::size_t size) {
        // A blocking open would wait for ever for a referee that never opens
        // the FIFO; without a reader this one fails with ENXIO.
        int fd = -1;
        while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO && !stopping_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (fd < 0) return;
        fcntl(fd, F_SETFL, 0);  // writes wait for referee to read
        const std::string chunk(1 << 16, '1');
        while (fed_ < size) {
            const ssize_t n = write(fd, chunk.data(), std::min(chunk.size(), size - fed_));
            if (n > 0)
                fed_ += static_cast<std::size_t>(n);
            else if (errno != EINTR)
                break;  // EPIPE: referee has closed the FIFO
        }
        close(fd);
    }

    std::atomic<bool> stopping_{false};
    std::size_t fed_ = 0;
    std::thread thread_;  // last, so that it starts once the members it uses exist
};

// Once standard output has failed there is no one to write the output token
// for, so referee stops reading it. A 32 MiB output token that differs from
// the expected one at its first byte comes through a FIFO: it is read to its
// end when standard output takes the mismatch line, and not a quarter of it
// is read when every write fails.
TEST(WriteFailure, OutputTokenLeftUnreadOnceWritesFail) {
    const std::size_t size = 32 << 20;
    const std::vector<std::pair<const char*, kit::Stdout>> cases = {
        {"stdout captured", kit::Stdout::captured},
        {"stdout closed", kit::Stdout::closed},
        {"stdout on /dev/full", kit::Stdout::full_device},
        {"reader gone", kit::Stdout::broken_pipe},
    };
    kit::ScratchDir dir;
    const std::string solution = dir.write("sol", "42\n");
    const std::string fifo = dir.at("out");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (const auto& [name, stdout_to] : cases) {
        FifoFeeder feeder(fifo, size);
        const kit::RunResult result = referee({"in", fifo, solution}, stdout_to);
        const std::size_t fed = feeder.fed();
        EXPECT_EQ(result.exit_code, 0) << name << " " << result;
        EXPECT_EQ(result.err, "") << name;
        if (stdout_to == kit::Stdout::captured) {
            EXPECT_EQ(fed, size) << name;
            EXPECT_TRUE(result.out == wrong(std::string(size, '1'), "42")) << name << ": " << result.out.size()
                                                                           << " bytes";
        } else {
            EXPECT_LT(fed, size / 4) << name;
        }
    }
}

}  // namespace
