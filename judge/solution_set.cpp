/*
 * Turns a folder of solutions into commands that judge can run. The steps build on each other:
 * scan_solutions lists the files with their expected verdicts, find_toolchain looks up the
 * compilers and interpreter those files call for, and make_runnable compiles what needs it,
 * several at once through run_parallel. The toolchain must come from the same files, or its lookup
 * throws. An unusable folder or a missing tool ends things with SolutionSetError, whereas a source
 * that does not compile is an ordinary result carrying its error text.
 */
#include "solution_set.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "interrupts.h"
#include "program_lookup.h"
#include "session.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

// Far past what the kit's solutions take, and short enough that a compiler
// that hangs does not hold judge for long.
const Limits compile_limits{60, 120, {}, {}};
// How much of a failed compile's messages is shown: its first error with
// the source line and the caret under it, in lines of bounded length.
constexpr std::size_t compile_error_lines = 5;
// Counted in bytes before escaping, so a shown line can be longer: each escaped control byte takes
// four characters.
constexpr std::size_t compile_error_width = 200;

// The file system lists entries in no set order; sorting makes the scan come out the same each
// time.
std::vector<std::string> sorted_entries(const fs::path& dir) {
    std::error_code error;
    std::vector<std::string> names;
    // increment reports a failure in error where ++ would throw a filesystem_error, so a failed
    // open and a failed step both end in the one message below.
    for (fs::directory_iterator entry(dir, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    if (error) throw SolutionSetError("cannot read " + dir.string() + ": " + error.message());
    std::sort(names.begin(), names.end());
    return names;
}

// The match is exact, case included. The pointer leads into the constant table, so it stays valid.
const VerdictFolder* folder_named(const std::string& name) {
    for (const VerdictFolder& folder : verdict_folders)
        if (name == folder.name) return &folder;
    return nullptr;
}

// How file is run, or why it is left out.
std::optional<SolutionFile::Language> language_of(const fs::path& file, std::string& why_not) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        why_not = "not a file";
        return std::nullopt;
    }
    const std::string extension = file.extension().string();
    // The extension decides before the execute permission does: a .py file marked executable is
    // still run by python3. Case counts, so ".CPP" is not taken for C++.
    if (extension == ".c") return SolutionFile::Language::c;
    if (extension == ".cpp") return SolutionFile::Language::cpp;
    if (extension == ".py") return SolutionFile::Language::python;
    if (access(file.c_str(), X_OK) == 0) return SolutionFile::Language::executable;
    why_not = "not a .c, .cpp or .py source, nor an executable file";
    return std::nullopt;
}

// The program a file needs to run, if any: its compiler or interpreter.
const char* tool_for(SolutionFile::Language language) {
    switch (language) {
        case SolutionFile::Language::c: return "gcc";
        case SolutionFile::Language::cpp: return "g++";
        case SolutionFile::Language::python: return "python3";
        case SolutionFile::Language::executable: break;
    }
    // Only an executable gets here; find_toolchain takes null to mean that nothing has to be
    // looked up.
    return nullptr;
}

// A compiler's message line as it can be shown on a terminal: control bytes
// escaped, the rest, UTF-8 quotes included, as the compiler wrote it.
std::string shown_line(const std::string& line) {
    std::string shown;
    for (const char byte : line.substr(0, compile_error_width)) {
        // Where char is signed, the bytes of a UTF-8 quote are negative and would pass for control
        // bytes below 32; as unsigned they are 128 or more. An escape byte, 27, becomes \x1b.
        const auto c = static_cast<unsigned char>(byte);
        if (c < 32 && c != '\t') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else {
            shown += byte;
        }
    }
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
    return shown;
}

// A file that is empty or cannot be opened gives an empty text, which compile takes as its cue to
// say how the compiler ended.
std::string first_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text, line;
    for (std::size_t count = 0; count < compile_error_lines && std::getline(in, line); ++count)
        text += shown_line(line) + "\n";
    return text;
}

// Compiles file into binary; none when judge was stopped first.
std::optional<RunnableSolution> compile(const Session& session, const SolutionFile& file,
                                        const std::string& compiler, const std::string& binary) {
    // -lm follows the source because the linker searches a static library only for what is still
    // unresolved when it gets there; g++ adds the maths library by itself.
    const std::vector<std::string> args =
        file.language == SolutionFile::Language::c
            ? std::vector<std::string>{"-O2", "-std=gnu17", "-static", "-o", binary, file.path, "-lm"}
            : std::vector<std::string>{"-O2", "-std=gnu++17", "-static", "-o", binary, file.path};
    // Named after the binary, which is different for each solution, so compiles running side by
    // side do not mix their messages.
    const std::string errors = binary + ".err";
    const ChildEnd end = run_child(limited_run(compile_limits, compiler, args, "/dev/null", "/dev/null", errors),
                                   session.containment, stop_fd());
    RunnableSolution made;
    if (end.kind == ChildEnd::Kind::interrupted) {
        std::remove(errors.c_str());
        return std::nullopt;
    }
    const std::optional<std::string> over = time_over(end, compile_limits);
    // The time limit outweighs the status: a compiler that exits with 0 but over its time still
    // counts as failed. Otherwise command stays empty, which marks the failure.
    if (!over && end.kind == ChildEnd::Kind::exited && end.status == 0) {
        made.command = {binary};
    } else {
        // The compiler's own words, and how it ended when they do not say.
        made.compile_error = first_lines(errors);
        // After a timeout the reason goes first even if there are messages, as those would not
        // mention it. A compiler that died silently gives just "g++: " and how it ended.
        if (over || made.compile_error.empty())
            made.compile_error = std::string(tool_for(file.language)) + ": " + over.value_or(describe_end(end)) +
                                 "\n" + made.compile_error;
    }
    std::remove(errors.c_str());
    return made;
}

std::optional<RunnableSolution> make_one(const Session& session, const SolutionFile& file,
                                         const Toolchain& toolchain, const std::string& binary) {
    switch (file.language) {
        case SolutionFile::Language::c:
        case SolutionFile::Language::cpp:
            // at throws if find_toolchain was not given this file's language.
            return compile(session, file, toolchain.at(tool_for(file.language)), binary);
        // The script is an argument to the interpreter, so nothing is built and binary goes
        // unused; the same holds for an executable, run from where it lies.
        case SolutionFile::Language::python: return RunnableSolution{{toolchain.at("python3"), file.path}, ""};
        case SolutionFile::Language::executable: return RunnableSolution{{file.path}, ""};
    }
    return std::nullopt;
}

}  // namespace

SolutionScan scan_solutions(const std::string& dir) {
    std::error_code error;
    // Made absolute so that the paths built from it do not depend on the directory a solution is
    // later run in.
    const fs::path root = fs::absolute(dir, error);
    if (error || !fs::is_directory(root, error))
        throw SolutionSetError("cannot read solutions from " + dir + ": not a folder");
    SolutionScan scan;
    // This pass only notes what does not belong at the top level; the next one reads the verdict
    // folders in table order, whatever their order on disk.
    for (const std::string& name : sorted_entries(root)) {
        if (folder_named(name) == nullptr)
            scan.skipped.push_back(name + ": not one of accepted/, wrong_answer/, time_limit_exceeded/, "
                                          "run_time_error/");
        else if (!fs::is_directory(root / name, error))
            scan.skipped.push_back(name + ": not a folder");
    }
    for (const VerdictFolder& folder : verdict_folders) {
        const fs::path folder_path = root / folder.name;
        // No single folder is required. A plain file by the name of one was already noted above.
        if (!fs::is_directory(folder_path, error)) continue;
        for (const std::string& name : sorted_entries(folder_path)) {
            std::string why_not;
            const auto language = language_of(folder_path / name, why_not);
            if (!language) {
                scan.skipped.push_back(std::string(folder.name) + "/" + name + ": " + why_not);
                continue;
            }
            scan.files.push_back({folder.name, folder.verdict, name, (folder_path / name).string(), *language});
        }
    }
    // Folders that exist but hold nothing usable end here too, so a returned scan has at least one
    // file.
    if (scan.files.empty())
        throw SolutionSetError("no solutions in " + dir +
                               ": put them in accepted/, wrong_answer/, time_limit_exceeded/ or run_time_error/");
    return scan;
}

std::string default_solutions_dir() {
    const std::optional<std::string> self = kit::running_program();
    // The path goes from the directory of judge's own program, not from the current one.
    // lexically_normal then folds steps upwards, as /a/bin/../b to /a/b, for the message and the
    // result.
    const fs::path dir = self ? fs::path(*self).parent_path() / KIT_SOLUTIONS_FROM_BIN : fs::path();
    std::error_code error;
    if (!self || !fs::is_directory(dir, error))
        throw SolutionSetError("cannot find the kit's example solutions" +
                               (self ? " in " + dir.lexically_normal().string() : std::string()) +
                               "; name a folder of solutions: --verify DIR");
    return dir.lexically_normal().string();
}

Toolchain find_toolchain(const std::vector<SolutionFile>& files) {
    Toolchain toolchain;
    for (const SolutionFile& file : files) {
        const char* tool = tool_for(file.language);
        // Each tool is searched for once: three .cpp files and a .py make two searches. The error
        // therefore names the first file that needs the missing tool.
        if (tool == nullptr || toolchain.count(tool) != 0) continue;
        const std::optional<std::string> path = kit::find_program(tool);
        if (!path)
            throw SolutionSetError(std::string("cannot ") +
                                   (file.language == SolutionFile::Language::python ? "run " : "compile ") +
                                   file.shown() + ": " + tool + " not found on PATH");
        toolchain[tool] = *path;
    }
    return toolchain;
}

std::optional<std::vector<RunnableSolution>> make_runnable(const Session& session,
                                                           const std::vector<SolutionFile>& files,
                                                           const Toolchain& toolchain) {
    std::vector<std::optional<RunnableSolution>> made(files.size());
    run_parallel(files.size(), session.options.jobs, [&](std::size_t i, unsigned) {
        // The number, not the file's name, tells binaries apart: accepted/sums.cpp and
        // wrong_answer/sums.cpp would otherwise collide. The worker number is not needed for that.
        made[i] = make_one(session, files[i], toolchain, session.temp_dir + "/solution-" + std::to_string(i));
    });
    // A stop can leave places empty, so this has to come before they are unwrapped.
    if (stop_requested()) return std::nullopt;
    std::vector<RunnableSolution> runnable;
    // Failed compiles keep their place, so that element i still belongs to files[i].
    for (auto& solution : made) runnable.push_back(std::move(*solution));
    return runnable;
}

}  // namespace judge
