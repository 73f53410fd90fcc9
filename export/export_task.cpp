// export-task: writes the task as a ready package for a contest system
// (Kattis/DOMjudge, CMS or Polygon), with the solution files made by the
// kit's partcount and the adapters built from referee's own judging.
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "options.h"
#include "package.h"
#include "package_writer.h"
#include "partcount_answers.h"
#include "program_lookup.h"

namespace {

const int failure_status = 2;

// The whole content of a program file.
std::string read_program(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in) throw std::runtime_error("cannot read " + path);
    return content;
}

exporter::Package make_package(const exporter::Options& options, const exporter::Answers& answers) {
    switch (options.format) {
        case exporter::Format::kattis: return exporter::kattis_package(answers);
        case exporter::Format::cms:
            return exporter::cms_package(
                answers, read_program(kit::kit_program_path("cms-checker", options.cms_checker)));
        case exporter::Format::polygon: return exporter::polygon_package(answers);
    }
    throw std::logic_error("unknown format");
}

}  // namespace

int main(int argc, char* argv[]) {
    try {
        // Options.
        exporter::Options options;
        try {
            options = exporter::parse_options(argc, argv);
        } catch (const exporter::UsageError& error) {
            std::cerr << "export-task: " << error.what() << "\nTry 'export-task --help'.\n";
            return failure_status;
        }
        if (options.help) {
            std::cout << exporter::help_text << std::flush;
            return std::cout ? 0 : failure_status;
        }

        // The solution files, then the package, then the package on disk.
        const exporter::Answers answers =
            exporter::partcount_answers(kit::kit_program_path("partcount", options.partcount));
        exporter::write_package(make_package(options, answers), options.dir, options.force);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "export-task: " << error.what() << "\n";
        return failure_status;
    }
}
