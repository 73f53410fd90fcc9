/*
 * Finds embedded sources by exact path or by folder, and makes the test inputs and sample choice
 * that the packages share.
 */
#include "package.h"

#include <stdexcept>
#include <string_view>

#include "embedded_sources.h"

namespace exporter {

std::string embedded_source(const std::string& path) {
    for (std::size_t i = 0; i < embedded_source_count; ++i) {
        if (path == embedded_sources[i].path) return embedded_sources[i].text;
    }
    throw std::out_of_range("no embedded source " + path);
}

std::string test_input(int n) {
    return std::to_string(n) + "\n";
}

bool is_sample(int n) {
    for (const int sample : sample_ns) {
        if (sample == n) return true;
    }
    return false;
}

Package example_solutions(const std::string& folder) {
    const std::string_view prefix = "solutions/";
    Package files;
    for (std::size_t i = 0; i < embedded_source_count; ++i) {
        const std::string_view path = embedded_sources[i].path;
        // Only the leading folder is exchanged, so the verdict folders below it survive: with
        // folder "submissions", "solutions/accepted/a.cpp" becomes "submissions/accepted/a.cpp".
        if (path.substr(0, prefix.size()) != prefix) continue;
        files.push_back({folder + "/" + std::string(path.substr(prefix.size())), embedded_sources[i].text});
    }
    return files;
}

}  // namespace exporter
