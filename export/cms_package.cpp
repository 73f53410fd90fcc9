// The CMS package, italy_yaml format, as cmsImportTask reads it.
#include <sstream>

#include "package.h"

namespace exporter {

namespace {

std::string task_yaml() {
    std::ostringstream yaml;
    yaml << "name: " << task_name << "\n"
         << "title: " << task_title << "\n"
         << "time_limit: " << time_limit_seconds << ".0\n"
         << "memory_limit: " << memory_limit_mib << "\n"
         << "n_input: " << largest_n + 1 << "\n"
         // Test i holds N = i, so the samples are the tests of their own N.
         << "public_testcases: \"";
    const char* separator = "";
    for (const int n : sample_ns) {
        yaml << separator << n;
        separator = ", ";
    }
    yaml << "\"\n"
         // Standard input and output, not files.
         << "infile: \"\"\n"
         << "outfile: \"\"\n";
    return yaml.str();
}

}  // namespace

Package cms_package(const Answers& answers, const std::string& cms_checker) {
    Package files{
        {"task.yaml", task_yaml()},
        // CMS copies only this one file into its sandbox, so it is a
        // statically linked program that starts no other.
        {"check/checker", cms_checker, true},
    };
    for (int n = 0; n <= largest_n; ++n) {
        files.push_back({"input/input" + std::to_string(n) + ".txt", test_input(n)});
        files.push_back({"output/output" + std::to_string(n) + ".txt", answers[static_cast<std::size_t>(n)]});
    }
    return files;
}

}  // namespace exporter
