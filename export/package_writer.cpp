#include "package_writer.h"

#include <sys/stat.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace exporter {

namespace fs = std::filesystem;

namespace {

std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A new empty directory beside dir, named after it.
fs::path make_sibling(const fs::path& dir, const char* role) {
    std::string pattern = (dir.parent_path() / ("." + dir.filename().string() + "." + role + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw failure("cannot make a directory beside " + dir.string());
    return pattern;
}

void write_file(const fs::path& top, const PackageFile& file) {
    const fs::path path = top / file.path;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
    if (!out.flush()) throw failure("cannot write " + path.string());
    out.close();
    const auto mode = file.executable ? 0755 : 0644;
    if (chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) throw failure("cannot set the mode of " + path.string());
}

// Removes a directory of our own making, and says so when it cannot.
void remove_quietly(const fs::path& dir) {
    std::error_code error;
    fs::remove_all(dir, error);
    if (error) std::fprintf(stderr, "export-task: cannot remove %s: %s\n", dir.c_str(), error.message().c_str());
}

// Whether dir may become the package: missing, an empty directory, or a
// directory with files when replace is set. std::runtime_error when not.
void check_replaceable(const fs::path& dir, bool replace) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(dir, error);
    if (!fs::exists(status)) return;
    if (!fs::is_directory(status)) throw std::runtime_error(dir.string() + " exists and is not a directory");
    if (!replace && !fs::is_empty(dir)) throw std::runtime_error(dir.string() + " is not empty (--force replaces it)");
}

// Moves the written package to dir, putting aside what dir held first. A
// missing or empty dir is replaced by rename itself.
void put_in_place(const fs::path& written, const fs::path& dir, bool replace) {
    check_replaceable(dir, replace);
    if (!fs::exists(dir) || fs::is_empty(dir)) {
        if (rename(written.c_str(), dir.c_str()) != 0) throw failure("cannot rename to " + dir.string());
        return;
    }
    const fs::path old = make_sibling(dir, "old");
    if (rename(dir.c_str(), old.c_str()) != 0) {
        remove_quietly(old);
        throw failure("cannot move " + dir.string() + " aside");
    }
    if (rename(written.c_str(), dir.c_str()) != 0) {
        const std::runtime_error error_out = failure("cannot rename to " + dir.string());
        rename(old.c_str(), dir.c_str());
        throw error_out;
    }
    remove_quietly(old);
}

// Holds back the signals that end a program from a terminal or kill(1)
// while it lives: one that came meanwhile takes effect once the package is
// in place or its temporary copy removed, never in between.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ending, sig);
        sigprocmask(SIG_BLOCK, &ending, &before_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

}  // namespace

void write_package(const Package& package, const std::string& dir_name, bool replace) {
    fs::path dir = fs::absolute(dir_name).lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();  // DIR given as "out/"
    // Refused before anything is written, and again at the end, in case
    // dir changed meanwhile.
    check_replaceable(dir, replace);

    fs::create_directories(dir.parent_path());
    const EndingSignalsHeld held;
    const fs::path written = make_sibling(dir, "new");
    try {
        for (const PackageFile& file : package) write_file(written, file);
        // mkdtemp makes a directory that only its owner can read.
        fs::permissions(written, fs::perms(0755));
        put_in_place(written, dir, replace);
    } catch (const std::exception&) {
        remove_quietly(written);
        throw;
    }
}

}  // namespace exporter
