// Black-box tests of referee: the five outcomes byte for byte, the files it
// turns away, the token rule against a small model, bounded memory on a huge
// token, and write failures on standard output.
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"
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
        const std::string output_token = model_token(output_bytes);
        const std::string expected_token = model_token(solution_bytes);
        const std::string want = output_token == expected_token ? correct : wrong(output_token, expected_token);
        expect_outcome(referee({"in", output, solution}), want,
                       "output \"" + kit::visible(output_bytes) + "\", solution \"" +
                           kit::visible(solution_bytes) + "\"");
        if (HasFailure()) break;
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

}  // namespace
