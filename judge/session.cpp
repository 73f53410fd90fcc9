/*
 * Sets up everything a judging run needs, then spreads the tests over threads. open_session fills
 * a Session that the later calls only read. make_tests has to finish before judge_solution, whose
 * runs read the files it wrote. Both hand their work to run_parallel, where the threads draw
 * indexes from one counter until the work, or judge, ends. Failures travel as exceptions, while a
 * stop shows only as an empty result from judge_solution. The temporary directory goes with
 * close_session or, failing that, with a forked process that outlives judge.
 */
#include "session.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "interrupts.h"
#include "program_lookup.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

// partcount and referee run in milliseconds; this is for one that hangs.
constexpr double kit_time_limit = 10;

std::string error_text(int error) { return std::strerror(error); }

// sysconf gives -1 when the number is not known; cast as it is, that would become a huge thread
// count, so anything not positive counts as one.
unsigned online_processors() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

void check_hard_limit(int resource, rlim_t needed, const std::string& option, const char* what,
                      const char* ulimit_flag, rlim_t unit, const char* unit_name) {
    rlimit current{};
    // A hard limit equal to needed is enough, since a soft limit may be raised up to the hard one.
    // A limit that cannot be read is let through.
    if (getrlimit(resource, &current) != 0 || current.rlim_max == RLIM_INFINITY || current.rlim_max >= needed)
        return;
    throw std::runtime_error(option + " needs a hard " + what + " limit of " + std::to_string(needed / unit) +
                             " " + unit_name + ", above the one here (" + std::to_string(current.rlim_max / unit) +
                             " " + unit_name + "; see ulimit -H" + ulimit_flag + ")");
}

// A limit above the caller's hard limit cannot be set in a run; said before
// any test runs, naming the option.
void check_hard_limits(const Options& options) {
    const std::string memory = "--memory-limit " + std::to_string(options.memory_limit / mebibyte);
    check_hard_limit(RLIMIT_DATA, options.memory_limit, memory, "data size", "d", mebibyte, "MiB");
    check_hard_limit(RLIMIT_STACK, options.memory_limit, memory, "stack size", "s", mebibyte, "MiB");
    // One byte more than the limit is asked for, and the message counts in bytes to show it: for
    // 64 MiB, 67108865 are needed, and a hard limit of 67108864 would also read as 64 MiB.
    check_hard_limit(RLIMIT_FSIZE, options.output_limit + 1,
                     "--output-limit " + std::to_string(options.output_limit / mebibyte), "file size", "f", 1,
                     "bytes");
    // One check on the larger figure covers both kinds of run. A time limit of 2 gives 10 and a
    // message about the kit programs; one of 30 gives 30 and names --time-limit.
    const double cpu = std::max(options.time_limit, kit_time_limit);
    check_hard_limit(RLIMIT_CPU, kernel_cpu_limit(cpu),
                     cpu == kit_time_limit ? std::string("partcount and referee's time limit")
                                           : "--time-limit " + limit_text(cpu),
                     "CPU time", "t", 1, "s");
}

// A process of judge's own that removes dir once judge has ended, however
// it ended: it waits for the end of a pipe that only judge holds open.
void guard_temp_dir(const std::string& dir) {
    int lifeline[2];
    // Close-on-exec keeps the writing end out of the programs judge starts; one still running with
    // a copy would hold off the end of the pipe.
    if (pipe2(lifeline, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe: " + error_text(errno));
    // The child goes on to allocate memory in remove_all, which after a fork works reliably only
    // if no other thread could have held the heap's lock.
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start a process: " + error_text(errno));
    if (pid == 0) {
        setsid();  // no terminal's signal reaches it
        // Closes all but the reading end: with that at 3, first 0 to 2, then 4 and up. The second
        // call includes the child's own copy of the writing end, without which read would wait for
        // itself forever. Dropping standard output lets whoever reads judge's output see its end.
        syscall(SYS_close_range, 0, static_cast<unsigned>(lifeline[0]) - 1, 0);
        syscall(SYS_close_range, static_cast<unsigned>(lifeline[0]) + 1, ~0U, 0);
        char byte;
        while (read(lifeline[0], &byte, 1) < 0 && errno == EINTR) {
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        // _exit leaves out the exit handlers and the flushing of buffers copied from judge, which
        // could print judge's pending output twice.
        _exit(0);
    }
    close(lifeline[0]);  // the writing end stays open, unwritten, for judge's life
}

std::string make_temp_dir() {
    const char* tmpdir = std::getenv("TMPDIR");
    const bool given = tmpdir != nullptr && *tmpdir != '\0';
    std::string pattern = std::string(given ? tmpdir : "/tmp") + "/judge-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern is the finished path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory in " +
                                 (given ? "TMPDIR " + std::string(tmpdir) : std::string("/tmp")) + ": " +
                                 error_text(errno));
    return pattern;
}

// A name judge gives a test's file, as the tests it is for.
std::optional<int> judges_own_file(const fs::directory_entry& entry) {
    // "007.ans" gives 7. The shortest name, as in "001.in", has 6 characters, so the size test
    // also keeps name[3] and substr(4) in range.
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < 6 || name[3] != '.') return std::nullopt;
    const std::string suffix = name.substr(4);
    if (suffix != "in" && suffix != "ans" && suffix != "out") return std::nullopt;
    // The first character that is no digit must be the dot at 3, so stoi below gets exactly three
    // digits and cannot throw.
    if (name.find_first_not_of("0123456789") != 3) return std::nullopt;
    const int n = std::stoi(name.substr(0, 3));
    if (n > largest_test) return std::nullopt;
    return n;
}

// The --keep directory, made if missing. One in use must hold only judge's
// own files; those of tests not judged now are removed, so that what is
// left is one run's files.
void prepare_keep_dir(const Options& options) {
    const std::string& dir = *options.keep_dir;
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) throw std::runtime_error("cannot make --keep directory " + dir + ": " + error.message());
    const std::set<int> judged(options.tests.begin(), options.tests.end());
    // Removal waits until every entry has passed: a foreign file met late in the listing stops
    // judge with nothing deleted yet.
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::optional<int> n = judges_own_file(entry);
        if (!n)
            throw std::runtime_error("--keep directory " + dir + " holds " + entry.path().filename().string() +
                                     ", which judge did not write; give a new or empty directory");
        // A test set being read (--tests-dir may name this directory too)
        // is never removed: only outputs are judge's to replace then.
        const bool output = entry.path().extension() == ".out";
        // With only tests 1 and 2 judged, 003.out goes in any case, 003.in only without
        // --tests-dir, and 002.out stays to be overwritten.
        if (judged.count(*n) == 0 && (output || !options.tests_dir)) stale.push_back(entry.path());
    }
    if (error) throw std::runtime_error("cannot read --keep directory " + dir + ": " + error.message());
    for (const auto& file : stale) fs::remove(file, error);
}

// make_tests writes nothing when a test set is given, so both files of each test must be there
// already; this finds a gap before any run.
void check_test_set(const Options& options) {
    for (int n : options.tests)
        for (const char* suffix : {"in", "ans"}) {
            const std::string file = test_file(*options.tests_dir, n, suffix);
            if (access(file.c_str(), R_OK) != 0)
                throw std::runtime_error("--tests-dir " + *options.tests_dir + " has no readable " + file + ": " +
                                         error_text(errno));
        }
}

}  // namespace

void run_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t, unsigned)>& task) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto work = [&](unsigned worker) {
        while (!stop_requested()) {
            // The atomic step hands each index to one worker only, so tasks can write to separate
            // elements of a vector without a lock.
            const std::size_t index = next++;
            if (index >= count) return;
            try {
                task(index, worker);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                // The other workers see the stop before they take their next index.
                request_stop();
                return;
            }
        }
    };
    std::vector<std::thread> workers;
    // The caller is worker 0, so 8 threads for 3 tasks start just workers 1 and 2. Worker numbers
    // are unique among running tasks, which keeps their scratch files apart.
    for (unsigned worker = 1; worker < std::min<std::size_t>(threads, count); ++worker)
        workers.emplace_back(work, worker);
    work(0);
    // Once all have been joined nobody else touches failure, so it is read without the mutex.
    for (auto& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}

Session open_session(const Options& given) {
    Session session;
    session.options = given;
    Options& options = session.options;
    options.jobs = std::min(options.jobs, online_processors());
    session.partcount = kit::kit_program_path("partcount", options.partcount);
    session.referee = kit::kit_program_path("referee", options.referee);
    check_hard_limits(options);
    session.candidate_limits = {options.time_limit, wall_limit(options), options.memory_limit, options.output_limit};
    session.kit_limits = {kit_time_limit, kit_time_limit, {}, {}};
    session.containment = available_containment();
    // Comes before prepare_keep_dir, which deletes files: a bad test set then leaves the kept ones
    // alone.
    if (options.tests_dir) check_test_set(options);
    if (options.keep_dir) prepare_keep_dir(options);

    session.temp_dir = make_temp_dir();
    try {
        guard_temp_dir(session.temp_dir);
    } catch (...) {
        // The caller has no session to close yet, and no guard process is there to remove the
        // directory.
        close_session(session);
        throw;
    }
    session.test_dir = options.tests_dir ? *options.tests_dir : options.keep_dir.value_or(session.temp_dir);
    return session;
}

// command must not be empty, so a solution whose compile failed cannot be passed on to here.
Solution solution_of(const Session& session, const std::vector<std::string>& command) {
    return {kit::command_path(command[0]), {command.begin() + 1, command.end()}, session.options.keep_dir};
}

void make_tests(const Session& session) {
    if (session.options.tests_dir) return;
    const std::vector<int>& tests = session.options.tests;
    // Nothing is timed here, so all processors are used whatever the number of jobs. After a stop
    // this returns normally with tests missing.
    run_parallel(tests.size(), online_processors(), [&](std::size_t i, unsigned worker) {
        make_test(session, tests[i], worker);
    });
}

std::optional<std::vector<TestResult>> judge_solution(const Session& session, const Solution& solution,
                                                      const Progress& progress) {
    const std::vector<int>& tests = session.options.tests;
    // Tests finish in any order; each result goes to its test's own place, empty until then.
    std::vector<std::optional<TestResult>> results(tests.size());
    std::mutex mutex;
    std::size_t judged = 0, failing = 0;
    run_parallel(tests.size(), session.options.jobs, [&](std::size_t i, unsigned worker) {
        std::optional<TestResult> result = judge_test(session, solution, tests[i], worker);
        if (!result) return;
        // Held through the progress call too, so that calls come one at a time with judged rising
        // by one.
        const std::lock_guard<std::mutex> lock(mutex);
        ++judged;
        if (result->verdict != Verdict::accepted) ++failing;
        results[i] = std::move(result);
        progress(judged, failing);
    });
    // Must come before the results are unwrapped, since a stop leaves some places empty. A stop
    // after the last test also discards the results.
    if (stop_requested()) return std::nullopt;
    std::vector<TestResult> all;
    for (auto& result : results) all.push_back(std::move(*result));
    return all;
}

void close_session(const Session& session) {
    std::error_code ignored;
    if (!session.temp_dir.empty()) fs::remove_all(session.temp_dir, ignored);
}

}  // namespace judge
