/*
 * Resolves program names to paths by testing candidate files on disk, without starting any of
 * them. find_program does the searching and returns an empty optional on a miss; command_path and
 * kit_program_path build on it and turn a miss into ProgramNotFound, with the reason worked out
 * afterwards. Nothing is cached, so each call sees the current PATH and file system.
 */
#include "program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kit {

namespace {

namespace fs = std::filesystem;

// stat follows symbolic links, so a link to a program passes. The regular-file test keeps out
// directories, whose execute bit only means that they can be searched.
bool is_executable_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string why_not_runnable(const std::string& name) {
    if (name.find('/') == std::string::npos) return "not found on PATH";
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) return std::strerror(errno);
    return "not an executable file";
}

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (is_executable_file(name)) return name;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    // Every field between colons, the empty ones (the current directory)
    // included, even after a colon at the end.
    for (std::size_t start = 0;;) {
        const std::size_t colon = dirs.find(':', start);
        // At the last field colon is npos, and the huge length that results makes substr take the
        // rest. A PATH of "/a::/b" gives "/a", "" and "/b" in turn.
        const std::string dir = dirs.substr(start, colon - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string::npos) return std::nullopt;
        start = colon + 1;
    }
}

std::string command_path(const std::string& name) {
    if (auto found = find_program(name)) return *found;
    throw ProgramNotFound("cannot run " + name + ": " + why_not_runnable(name));
}

std::optional<std::string> running_program() {
    std::error_code error;
    // The error code overload makes a system without /proc yield an empty result, not an
    // exception.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return self.string();
}

std::string kit_program_path(const char* name, const std::optional<std::string>& given) {
    const std::string option = std::string("--") + name;
    if (given) {
        // A given path that fails ends the search here, with no fallback to the places below.
        if (auto found = find_program(*given)) return *found;
        throw ProgramNotFound("cannot run " + option + " " + *given + ": " + why_not_runnable(*given));
    }
    const std::optional<std::string> self = running_program();
    if (self) {
        const fs::path beside = fs::path(*self).parent_path() / name;
        if (is_executable_file(beside.string())) return beside.string();
    }
    if (auto found = find_program(name)) return *found;
    const std::string asker = self ? fs::path(*self).filename().string() : std::string("this program");
    throw ProgramNotFound(std::string("cannot find ") + name + " beside " + asker + " or on PATH; name it with " +
                          option + " PATH");
}

}  // namespace kit
