// Black-box tests of partcount: the counts, the forms of input it reads and
// how little of it, the turn-away of N above 600, and write failures on
// standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"

namespace {

const int largest_n = 600;

// Counts by a different method than the program's table: q[s], the number of
// ways of writing s as a sum of distinct parts (the one-part sum included),
// built part by part with a one-dimensional recurrence. The wanted count for
// N >= 1 is q[N] - 1, dropping the sum that is N alone.
std::vector<std::int64_t> distinct_part_counts() {
    const std::size_t top = largest_n;
    std::vector<std::int64_t> q(top + 1, 0);
    q[0] = 1;
    for (std::size_t part = 1; part <= top; ++part) {
        for (std::size_t s = top; s >= part; --s) q[s] += q[s - part];
    }
    return q;
}

std::string expected_output(int n) {
    static const std::vector<std::int64_t> q = distinct_part_counts();
    return std::to_string(n == 0 ? 0 : q[static_cast<std::size_t>(n)] - 1) + "\n";
}

kit::RunResult partcount(const std::string& input, kit::Stdout stdout_to = kit::Stdout::captured) {
    kit::RunOptions options;
    options.input = input;
    options.stdout_to = stdout_to;
    return kit::run(PARTCOUNT_PATH, {}, options);
}

// The model itself agrees with published values of the distinct-part counts,
// at the edges of the 32-bit range and at the top of the table.
TEST(CountModel, MatchesKnownValues) {
    EXPECT_EQ(expected_output(7), "4\n");
    EXPECT_EQ(expected_output(225), "2114965119\n");
    EXPECT_EQ(expected_output(226), "2239229959\n");
    EXPECT_EQ(expected_output(600), "30703043607660729\n");
}

// Every N the table serves gives the count, one line feed, nothing on stderr
// and status 0.
TEST(Counts, EveryNFromZeroTo600) {
    for (int n = 0; n <= largest_n; ++n) {
        kit::RunResult result = partcount(std::to_string(n) + "\n");
        EXPECT_EQ(result.out, expected_output(n)) << "N = " << n;
        EXPECT_EQ(result.err, "") << "N = " << n;
        EXPECT_EQ(result.exit_code, 0) << "N = " << n << " " << result;
    }
}

struct InputCase {
    const char* name;
    std::string input;
    std::string out;
};

// How the number is read: leading whitespace, a sign, digits up to the first
// other byte; anything else leaves N at 0. Always status 0 and a quiet stderr.
TEST(InputForms, ReadLikeAFormattedInt) {
    const std::vector<InputCase> cases = {
        {"empty input", "", "0\n"},
        {"whitespace only", " \t\n\v\f\r \n", "0\n"},
        {"blank ahead", " 7", "4\n"},
        {"tab ahead", "\t7", "4\n"},
        {"line feed ahead", "\n7", "4\n"},
        {"vertical tab ahead", "\v7", "4\n"},
        {"form feed ahead", "\f7", "4\n"},
        {"carriage return ahead", "\r7", "4\n"},
        {"all six whitespace bytes ahead", " \t\n\v\f\r7\r\n", "4\n"},
        {"plus sign", "+7", "4\n"},
        {"minus sign", "-7", "0\n"},
        {"lone plus", "+", "0\n"},
        {"lone minus", "-\n", "0\n"},
        {"sign then blank then digits", "+ 7", "0\n"},
        {"double sign", "--7", "0\n"},
        {"letters after the number", "12abc", "14\n"},
        {"second number ignored", "5 7\n", "2\n"},
        {"fraction cut off", "3.9", "1\n"},
        {"digit grouping cut off", "1,000", "0\n"},
        {"hex prefix not read", "0x10", "0\n"},
        {"leading zeros", "007", "4\n"},
        {"many leading zeros", std::string(200, '0') + "600", expected_output(600)},
        {"letters only", "abc", "0\n"},
        {"zero byte ahead", std::string("\0" "7", 2), "0\n"},
        {"lowest int", "-2147483648", "0\n"},
        {"just above int range", "2147483648", "0\n"},
        {"two to the 32", "4294967296", "0\n"},
        {"just below int range", "-2147483649", "0\n"},
        {"far above int range", "99999999999999999999999999", "0\n"},
        {"no-break space (0xa0) is not whitespace", "\xa0" "7", "0\n"},
        {"next line (0x85) is not whitespace", "\x85" "7", "0\n"},
        {"UTF-8 no-break space is not whitespace", "\xc2\xa0" "7", "0\n"},
        {"high byte after the number", "7\xff", "4\n"},
    };
    for (const InputCase& c : cases) {
        kit::RunResult result = partcount(c.input);
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(result.exit_code, 0) << c.name << " " << result;
    }
}

// The reading rule against its model, a formatted extraction of an int from
// a stream in the "C" locale, on seeded random inputs made of the bytes that
// matter: whitespace and the bytes beside it, signs, digits and what is not,
// and numbers at the int range's ends and the table's.
TEST(InputForms, AgreeWithAFormattedIntExtraction) {
    const char byte_list[] = "\t\n\v\f\r \x08\x0e\x1f\x85\xa0\xff\0+-.,x0123456789";
    const std::string bytes(byte_list, sizeof byte_list - 1);
    const std::vector<std::string> numbers = {"600",         "601",        "-600",       "+12",
                                              "+601",        "2147483647", "2147483648", "-2147483648",
                                              "-2147483649", "4294967296", "0000000000000000000007",
                                              "99999999999999999999"};
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        std::string input;
        for (auto piece = random() % 6; piece > 0; --piece) {
            if (random() % 3 == 0)
                input += numbers[random() % numbers.size()];
            else
                input += bytes[random() % bytes.size()];
        }
        std::istringstream stream(input);
        stream.imbue(std::locale::classic());
        std::int32_t n = 0;
        if (!(stream >> n)) n = 0;

        const kit::RunResult result = partcount(input);
        if (n > largest_n) {
            EXPECT_EQ(result.out, "") << kit::visible(input);
            EXPECT_EQ(result.exit_code, 1) << kit::visible(input) << " " << result;
        } else {
            EXPECT_EQ(result.out, n <= 0 ? "0\n" : expected_output(n)) << kit::visible(input);
            EXPECT_EQ(result.err, "") << kit::visible(input);
            EXPECT_EQ(result.exit_code, 0) << kit::visible(input) << " " << result;
        }
    }
}

// Reading stops soon after the number. partcount's standard input is a pipe
// that the test keeps, holding 12 and nearly a megabyte after it; what is still in
// the pipe once partcount has ended shows how far it read. The stream library
// reads ahead a buffer at a time, so what is bounded is the part read: at
// most 64 KiB, several buffers' worth, yet far short of the whole.
TEST(InputForms, ReadsLittleBeyondTheNumber) {
    const std::size_t pipe_size = std::size_t{1} << 20;  // the most an unprivileged process may ask for
    const std::string input = "12 " + std::string(pipe_size - 3, '9');
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0) << std::strerror(errno);
    const int read_end = pipe_fds[0];
    const int write_end = pipe_fds[1];
    // The whole input waits in the pipe, with its end, before partcount starts.
    ASSERT_GE(fcntl(write_end, F_SETPIPE_SZ, static_cast<int>(pipe_size)), static_cast<int>(pipe_size))
        << std::strerror(errno);
    EXPECT_EQ(write(write_end, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(write_end);

    kit::RunOptions options;
    options.stdin_fd = read_end;
    const kit::RunResult result = kit::run(PARTCOUNT_PATH, {}, options);
    std::size_t unread = 0;
    char buffer[1 << 16];
    for (ssize_t n; (n = read(read_end, buffer, sizeof buffer)) > 0;) unread += static_cast<std::size_t>(n);
    close(read_end);

    EXPECT_EQ(result.out, "14\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_LE(input.size() - unread, std::size_t{64} << 10) << "bytes read of " << input.size();
}

// N above 600 has no row in the table: nothing on stdout, so no solution
// file is ever made from it, one line on stderr and status 1.
TEST(AboveTable, TurnedAway) {
    for (const std::string input : {"601", "+601\n", "000601", " 601abc", "2147483647"}) {
        kit::RunResult result = partcount(input);
        EXPECT_EQ(result.out, "") << input;
        EXPECT_EQ(result.err, "partcount: N must be at most 600\n") << input;
        EXPECT_EQ(result.exit_code, 1) << input << " " << result;
    }
}

// A standard output that cannot take the count is ignored: status 0, no
// signal, nothing on stderr.
TEST(WriteFailure, IgnoredWithStatusZero) {
    const std::vector<std::pair<const char*, kit::Stdout>> cases = {
        {"stdout closed", kit::Stdout::closed},
        {"stdout on /dev/full", kit::Stdout::full_device},
        {"reader gone", kit::Stdout::broken_pipe},
    };
    for (const auto& [name, stdout_to] : cases) {
        kit::RunResult result = partcount("600\n", stdout_to);
        EXPECT_EQ(result.signal, 0) << name << " " << result;
        EXPECT_EQ(result.exit_code, 0) << name << " " << result;
        EXPECT_EQ(result.err, "") << name;
    }
}

}  // namespace
