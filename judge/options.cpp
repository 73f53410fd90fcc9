/*
 * Turns argv into an Options value, or throws UsageError with a message for the user.
 * parse_options starts from the defaults and lets getopt_long walk the arguments; text that stands
 * for a number, a limit or a test list goes through a parser that checks its range before it is
 * stored, while paths are stored as given. What follows the options becomes COMMAND or, with
 * --verify, the folder. wall_limit works out its default only when asked, since it depends on the
 * time limit. getopt_long keeps its place in global variables, so calls to parse_options must not
 * overlap.
 */
#include "options.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

namespace judge {

// The defaults and ranges in this text are typed out, not built from the constants, so a change to
// a default in Options, to largest_test or to an option's name has to be repeated here.
const char help_text[] =
    "Usage: judge [options] COMMAND [ARG...]\n"
    "       judge [options] --verify [DIR]\n"
    "\n"
    "Tries a solution on the kit's tests. First judge makes every test's input\n"
    "(N and a line feed) and, with partcount, its solution file, on all\n"
    "processors and untimed. Then for each test N it runs COMMAND ARG... with the\n"
    "input on standard input and its standard output stored in a file, and has\n"
    "referee judge that file against the solution.\n"
    "\n"
    "Options:\n"
    "  --tests LIST        tests to run, N from 0 to 600: numbers and ranges joined\n"
    "                      by commas, as in 3,10,226-230 (default 0-600)\n"
    "  --time-limit SEC    CPU time of each run in seconds: user and system time\n"
    "                      of all its processes and threads (default 1)\n"
    "  --wall-limit SEC    wall time of each run in seconds, after which it is\n"
    "                      ended; time judge spends stopped (Ctrl-Z) is left out\n"
    "                      (default twice the time limit and 1)\n"
    "  --memory-limit MIB  memory of each run in MiB (default 256): the data it\n"
    "                      can allocate, as RLIMIT_DATA, so address space merely\n"
    "                      reserved does not count. The stack may grow as large;\n"
    "                      a thread's default stack is as large, and counts.\n"
    "  --output-limit MIB  standard output of each run in MiB (default 64)\n"
    "  -j, --jobs N        tests judged at once (default 1, at most the online\n"
    "                      processors). Times are CPU times, which load does not\n"
    "                      change much; the wall limit is still shared time.\n"
    "  --keep DIR          leaves each test's files in DIR, made if missing:\n"
    "                      NNN.in (input), NNN.ans (solution file) and NNN.out\n"
    "                      (COMMAND's output), NNN being N in three digits. This\n"
    "                      also exports the tests for a contest system. DIR must\n"
    "                      be empty or hold only such files of an earlier run.\n"
    "  --tests-dir DIR     judges against the NNN.in and NNN.ans files in DIR,\n"
    "                      as --keep leaves them, without running partcount\n"
    "  --report FILE       writes every run as JSON to FILE: N, verdict, CPU and\n"
    "                      wall seconds, peak memory in KiB, and the detail\n"
    "  --partcount PATH    reference solution (default: the one beside judge,\n"
    "                      else partcount on PATH)\n"
    "  --referee PATH      answer checker (default: the one beside judge, else\n"
    "                      referee on PATH)\n"
    "  --verify            judges every solution in DIR instead of COMMAND (see\n"
    "                      below; default DIR: the kit's own example solutions)\n"
    "  -h, --help          shows this text\n"
    "\n"
    "Verdicts: accepted (referee's score is 10); wrong answer (score 0, shown\n"
    "with referee's message); time limit exceeded (CPU time over the time limit,\n"
    "or wall time at the wall limit, the time shown); runtime error (a non-zero\n"
    "exit status, a signal, or output over the limit, shown with the run's peak\n"
    "memory). judge gives no \"memory limit exceeded\": without a control group\n"
    "of its own it cannot tell a run that met the memory limit from one that\n"
    "failed otherwise, so a run over the limit, whose allocation fails, is a\n"
    "runtime error with its peak resident memory shown. COMMAND's standard\n"
    "error is discarded.\n"
    "\n"
    "partcount and referee are checked like any program, with a limit of 10 s:\n"
    "partcount must print digits and a line feed, referee one of its reports.\n"
    "\n"
    "While it runs, judge shows its progress on standard error when that is a\n"
    "terminal. Then it prints the count of each verdict, the first failing tests,\n"
    "the slowest accepted run's CPU time and the largest peak memory.\n"
    "\n"
    "Exit status: 0 when every test is accepted, 1 when any is not, 2 for a usage\n"
    "error, a COMMAND that cannot be started, a failure of partcount or referee,\n"
    "or a summary that cannot be written.\n"
    "\n"
    "With --verify, DIR holds any of the folders accepted/, wrong_answer/,\n"
    "time_limit_exceeded/ and run_time_error/, each with solutions written to get\n"
    "that verdict: .c and .cpp sources, compiled once into the temporary files\n"
    "(gcc -O2 -std=gnu17 -static ... -lm, g++ -O2 -std=gnu++17 -static ...),\n"
    ".py files, run with python3, and executable files; anything else is skipped\n"
    "with a note. Each solution is judged on the tests as COMMAND would be. Its\n"
    "verdict is that of its first test not accepted, else accepted, and it is as\n"
    "expected when that is its folder's; a source that does not compile is a\n"
    "compile error, with the compiler's first lines shown. judge prints a row\n"
    "for each solution, then its advice for the time limit: twice the slowest\n"
    "accepted run's CPU time, rounded up to 0.1 s, with a warning for each\n"
    "time_limit_exceeded solution that would pass under 1.5 times that, and for\n"
    "each accepted one with less than a factor 2 to spare under the limit in\n"
    "use. --report writes the table and every run of every solution; --keep\n"
    "keeps the tests' NNN.in and NNN.ans but no solution's output. The exit\n"
    "status is 0 when every solution got its folder's verdict, 1 when any did\n"
    "not, 2 as for COMMAND.\n"
    "\n"
    "Nothing a run starts outlives it. Each run has a PID namespace of its own\n"
    "(in a user namespace when judge is not root), which the kernel ends whole;\n"
    "where namespaces are not allowed, a subreaper of judge's own ends every\n"
    "process handed to it and the run's process group. Which one is used is\n"
    "said at the start on a terminal. Ended by a signal, judge ends the runs,\n"
    "removes its temporary files and ends by the same signal; killed outright,\n"
    "the runs end with it. Ctrl-Z stops the runs with judge. A run gets only\n"
    "descriptors 0, 1 and 2, and every signal at its default action.\n"
    "\n"
    "judge is not a sandbox: COMMAND runs with your rights, in the current\n"
    "directory.\n";

namespace {

// The longest time limit taken: a day, far past any contest's, and small
// enough that no clock arithmetic on it can overflow.
constexpr double longest_time_limit = 86400;
// The largest memory or output limit taken, in MiB: 1 TiB.
constexpr rlim_t largest_mib_limit = rlim_t{1} << 20;

// Parses the whole of text as one number; false when anything is left over.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
    // from_chars ignores the locale and takes no leading space or plus sign, nor a minus sign for
    // an unsigned Number. It stops at the first character it cannot use, so "12x" leaves stop
    // before end and fails; a number too large for the type comes back as an error, not a wrapped
    // value.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

// Splits the list at its commas and reads each item as N or A-B. The first bad item throws, so a
// list is taken whole or not at all.
std::vector<int> parse_test_list(std::string_view list) {
    const std::string quoted = "bad test list '" + std::string(list) + "': ";
    // The set sorts the tests and drops repeats, as Options::tests promises: "5,3-5" gives 3, 4,
    // 5.
    std::set<int> tests;
    std::size_t item_start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', item_start);
        // For the last item comma is npos, and substr cuts the huge length down to what is left.
        // In "3,10" the first item starts at 0 with length 1, the second at 2 and runs to the end.
        // After a trailing comma item_start equals the size, which substr allows; the item is then
        // empty and fails to parse.
        const std::string_view item = list.substr(item_start, comma - item_start);
        // Only the first dash splits the item. "-5" therefore has an empty left half and is
        // refused as no number, and "1-2-3" fails because "2-3" is not one number.
        const std::size_t dash = item.find('-');
        int first = 0, last = 0;
        // A single number is read into both ends, so that it goes through the checks and the loop
        // below as a range of one.
        const bool parsed = dash == std::string_view::npos
                                ? parse_number(item, first) && parse_number(item, last)
                                : parse_number(item.substr(0, dash), first) &&
                                      parse_number(item.substr(dash + 1), last);
        if (!parsed)
            throw UsageError(quoted + "'" + std::string(item) + "' is not a number N or a range A-B");
        // Testing one end of each bound is enough together with the next check: past both,
        // smallest_test <= first <= last <= largest_test. "700-5" gets through here and is refused
        // below as running backwards. Both checks must come before the loop, or a range like
        // 0-2000000000 would fill the set first.
        if (first < smallest_test || last > largest_test)
            throw UsageError(quoted + "tests run from " + std::to_string(smallest_test) + " to " +
                             std::to_string(largest_test));
        if (first > last) throw UsageError(quoted + "range '" + std::string(item) + "' runs backwards");
        for (int n = first; n <= last; ++n) tests.insert(n);
        if (comma == std::string_view::npos) break;
        item_start = comma + 1;
    }
    return {tests.begin(), tests.end()};
}

// Times are measured and shown in milliseconds, so a limit is a whole
// number of them.
double parse_seconds(const char* option, std::string_view text) {
    double seconds = 0;
    // from_chars reads "inf" and "nan" as numbers. A nan compares false with both bounds and would
    // pass them, hence isfinite.
    if (!parse_number(text, seconds) || !std::isfinite(seconds) || seconds < 0.001 ||
        seconds > longest_time_limit)
        throw UsageError(std::string("bad ") + option + " '" + std::string(text) +
                         "': give seconds, from 0.001 to " + std::to_string(static_cast<int>(longest_time_limit)));
    // Rounds to the nearest millisecond: 1.2346 becomes 1234.6, then 1235, then 1.235. As anything
    // under 0.001 was refused above, the result cannot be 0.
    return std::round(seconds * 1000) / 1000;
}

// Takes MiB and returns bytes. A fraction such as "1.5" is refused because ".5" is left over, and
// a negative number because rlim_t is unsigned.
rlim_t parse_mib_limit(const char* option, std::string_view text) {
    rlim_t mib = 0;
    if (!parse_number(text, mib) || mib == 0 || mib > largest_mib_limit)
        throw UsageError(std::string("bad ") + option + " '" + std::string(text) +
                         "': give a whole number of MiB, from 1 to " + std::to_string(largest_mib_limit));
    // The bound above keeps this product at 2^40 or less, so it cannot wrap in 64 bits.
    return mib * mebibyte;
}

// Takes a count up to the largest unsigned; the cap at the online processors that the help text
// mentions is not applied here.
unsigned parse_jobs(std::string_view text) {
    unsigned jobs = 0;
    if (!parse_number(text, jobs) || jobs == 0)
        throw UsageError("bad -j '" + std::string(text) + "': give a whole number of jobs, 1 or more");
    return jobs;
}

// Codes start at 256, above the value of a character, so that none can equal 'j', 'h', or the ':'
// and '?' that getopt_long returns for errors.
enum LongOnly { tests_option = 256, time_limit_option, wall_limit_option, memory_limit_option,
                output_limit_option, keep_option, tests_dir_option, report_option, partcount_option,
                referee_option, verify_option };

// With a null third field getopt_long returns the fourth, the code parse_options switches on.
// --jobs and --help return their short letters and so share a case with -j and -h. getopt_long
// also takes a long name cut short while it fits one option only, so a new name can make a shorter
// form ambiguous. The row of zeros ends the table and must stay last.
const option long_options[] = {
    {"tests", required_argument, nullptr, tests_option},
    {"time-limit", required_argument, nullptr, time_limit_option},
    {"wall-limit", required_argument, nullptr, wall_limit_option},
    {"memory-limit", required_argument, nullptr, memory_limit_option},
    {"output-limit", required_argument, nullptr, output_limit_option},
    {"jobs", required_argument, nullptr, 'j'},
    {"keep", required_argument, nullptr, keep_option},
    {"tests-dir", required_argument, nullptr, tests_dir_option},
    {"report", required_argument, nullptr, report_option},
    {"partcount", required_argument, nullptr, partcount_option},
    {"referee", required_argument, nullptr, referee_option},
    {"verify", no_argument, nullptr, verify_option},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Options are handled from left to right, and one given twice keeps its last value. The first
// error throws, even when --help comes after it.
Options parse_options(int argc, char** argv) {
    Options options;
    options.tests = parse_test_list("0-600");
    opterr = 0;  // judge words its own messages
    optind = 1;
    // '+': options end at COMMAND, whose own options are its business.
    // ':': a missing value is told apart from an unknown option.
    int code;
    // The loop ends at the first word that is not an option, or after "--", and leaves optind
    // there: in "-j 2 prog -h" the -h belongs to prog.
    while ((code = getopt_long(argc, argv, "+:j:h", long_options, nullptr)) != -1) {
        // optarg is null for an option without a value, and a string_view must not be made from
        // null.
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (code) {
            case tests_option: options.tests = parse_test_list(value); break;
            case time_limit_option: options.time_limit = parse_seconds("--time-limit", value); break;
            case wall_limit_option: options.wall_limit = parse_seconds("--wall-limit", value); break;
            case memory_limit_option: options.memory_limit = parse_mib_limit("--memory-limit", value); break;
            case output_limit_option: options.output_limit = parse_mib_limit("--output-limit", value); break;
            case 'j': options.jobs = parse_jobs(value); break;
            case keep_option: options.keep_dir = std::string(value); break;
            case tests_dir_option: options.tests_dir = std::string(value); break;
            case report_option: options.report_file = std::string(value); break;
            case partcount_option: options.partcount = std::string(value); break;
            case referee_option: options.referee = std::string(value); break;
            case verify_option: options.verify = true; break;
            // Returns at once, so that --help needs no COMMAND; what follows it is not looked at.
            case 'h': options.help = true; return options;
            // A value can only be missing at the end of the command line, where optind has already
            // moved past the option, so the option is the word before it.
            case ':': throw UsageError("option '" + std::string(argv[optind - 1]) + "' needs a value");
            // getopt_long returns '?' for a name it does not know, but also for a shortened name
            // that fits several options and for a value given to an option that takes none, as in
            // --help=1.
            default: {
                // A long option is named as given; a short one may sit in a group like -hx.
                const std::string given = argv[optind - 1];
                throw UsageError("unknown option '" +
                                 (given.rfind("--", 0) == 0 ? given : "-" + std::string(1, static_cast<char>(optopt))) +
                                 "'");
            }
        }
    }
    // When nothing follows the options, optind equals argc and words is empty.
    const std::vector<std::string> words(argv + optind, argv + argc);
    if (options.verify) {
        if (words.size() > 1) throw UsageError("--verify takes one folder, DIR, after the options");
        if (!words.empty()) options.verify_dir = words[0];
        return options;
    }
    options.command = words;
    // Checked only here because --help and --verify, which both return earlier, are valid without
    // a COMMAND.
    if (options.command.empty()) throw UsageError("no COMMAND given");
    return options;
}

// Worked out after parsing because --time-limit may stand anywhere among the options. The default
// time limit of 1 gives 3 s, and --time-limit 2.5 gives 6 s.
double wall_limit(const Options& options) { return options.wall_limit.value_or(2 * options.time_limit + 1); }

}  // namespace judge
