// The solutions judge --verify tries: the files of a folder of solutions,
// sorted by the verdict each was written to get, and made runnable.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_run.h"
#include "verdict.h"

namespace judge {

// A folder of solutions written to get one verdict, named as contest
// systems name it in a problem package.
struct VerdictFolder {
    const char* name;
    Verdict verdict;
};
constexpr VerdictFolder verdict_folders[] = {
    {"accepted", Verdict::accepted},
    {"wrong_answer", Verdict::wrong_answer},
    {"time_limit_exceeded", Verdict::time_limit_exceeded},
    {"run_time_error", Verdict::runtime_error},
};

struct SolutionFile {
    enum class Language { c, cpp, python, executable };
    std::string folder;  // one of verdict_folders
    Verdict expected = Verdict::accepted;
    std::string name;  // the file's name in its folder
    std::string path;  // absolute
    Language language = Language::executable;

    // "accepted/sums.cpp", as the user knows it.
    std::string shown() const { return folder + "/" + name; }
};

struct SolutionScan {
    std::vector<SolutionFile> files;   // in the order of verdict_folders, then by name
    std::vector<std::string> skipped;  // "notes.txt: why", one for each entry left out
};

// A folder of solutions that cannot be used as it is, or a program missing
// to make them runnable. The message says which and why.
struct SolutionSetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The solutions in dir, which must hold at least one.
SolutionScan scan_solutions(const std::string& dir);

// The kit's own example solutions: a folder found from judge's own place, at
// the same place in the build tree as in an installed kit.
std::string default_solutions_dir();

// The programs the files need, by name (gcc, g++, python3), each found on
// PATH before anything runs.
using Toolchain = std::map<std::string, std::string>;
Toolchain find_toolchain(const std::vector<SolutionFile>& files);

// A solution as it runs, or why it does not.
struct RunnableSolution {
    std::vector<std::string> command;  // program path then arguments; empty when it did not compile
    std::string compile_error;         // the compiler's first lines, when it failed
};

// Each file made runnable, in the same order: sources compiled into the
// session's temporary directory, as many at once as it has jobs. None when
// judge was stopped first.
std::optional<std::vector<RunnableSolution>> make_runnable(const Session& session,
                                                           const std::vector<SolutionFile>& files,
                                                           const Toolchain& toolchain);

}  // namespace judge
