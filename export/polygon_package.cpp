// The Polygon package, on testlib's conventions, as Polygon, Codeforces,
// ejudge and other testlib systems take it.
#include <sstream>
#include <string_view>

#include "embedded_sources.h"
#include "package.h"

namespace exporter {

namespace {

// The checker's sources, by their path in the kit, in the order one file
// needs them.
const char* const checker_sources[] = {
    "referee/answer_check.h", "referee/answer_check.cpp", "export/jury_report.h",
    "export/jury_report.cpp", "export/polygon_check.cpp",
};

// Polygon builds a checker from one file, so check.cpp is the checker's
// sources one after another, without the includes of each other and the
// include guards, which one file does not need.
std::string single_checker_source() {
    std::string text =
        "// The checker of this task, made by the kit's export-task from the kit's\n"
        "// answer checker and its testlib adapter; regenerate it rather than edit it.\n";
    for (const char* path : checker_sources) {
        text += "\n// ---- " + std::string(path) + "\n";
        std::istringstream lines(embedded_source(path));
        std::string line;
        while (std::getline(lines, line)) {
            const std::string_view view = line;
            if (view.substr(0, 10) == "#include \"" || view == "#pragma once") continue;
            // getline strips the line feed, so it is put back, even after a last line that had
            // none; the next source's heading then starts on its own line.
            text += line + "\n";
        }
    }
    return text;
}

// Test k (from 1) holds N = k - 1.
std::string test_path(int n) {
    std::ostringstream path;
    // Pads to two digits as %02d does in problem_xml, and the two must agree: n = 0 gives
    // tests/01, n = 9 gives tests/10 and n = 99 gives tests/100.
    path << "tests/" << (n + 1 < 10 ? "0" : "") << n + 1;
    return path.str();
}

// Only the paths of solutions are read here. Values are written without XML escaping, so the
// task's name and title and the paths must not hold characters such as & or a double quote.
std::string problem_xml(const Package& solutions) {
    std::ostringstream xml;
    // The limits change units on the way: seconds to milliseconds and MiB to bytes, so 256 MiB is
    // written as 268435456.
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
        << "<problem revision=\"1\" short-name=\"" << task_name << "\">\n"
        << "    <names>\n"
        << "        <name language=\"english\" value=\"" << task_title << "\"/>\n"
        << "    </names>\n"
        << "    <judging input-file=\"\" output-file=\"\">\n"
        << "        <testset name=\"tests\">\n"
        << "            <time-limit>" << time_limit_seconds * 1000 << "</time-limit>\n"
        << "            <memory-limit>" << memory_limit_mib * 1024 * 1024 << "</memory-limit>\n"
        << "            <test-count>" << largest_n + 1 << "</test-count>\n"
        << "            <input-path-pattern>tests/%02d</input-path-pattern>\n"
        << "            <answer-path-pattern>tests/%02d.a</answer-path-pattern>\n"
        << "            <tests>\n";
    for (int n = 0; n <= largest_n; ++n) {
        // A test element carries no number; its position ties it to its files, so this loop must
        // run in the order test_path numbers them.
        xml << "                <test method=\"manual\"" << (is_sample(n) ? " sample=\"true\"" : "") << "/>\n";
    }
    xml << "            </tests>\n"
        << "        </testset>\n"
        << "    </judging>\n"
        << "    <assets>\n"
        << "        <checker name=\"check\" type=\"testlib\">\n"
        << "            <source path=\"check.cpp\" type=\"cpp.g++17\"/>\n"
        << "        </checker>\n"
        << "        <solutions>\n";
    for (const PackageFile& solution : solutions) {
        // The directory tells the verdict: solutions/wrong_answer/x.cpp gives
        // solutions/wrong_answer.
        const std::string verdict = solution.path.substr(0, solution.path.rfind('/'));
        // Any directory but these two is tagged time-limit-exceeded, so a new kind of solution
        // needs a branch of its own.
        const std::string tag = verdict == "solutions/accepted"         ? "main"
                                : verdict == "solutions/wrong_answer" ? "wrong-answer"
                                                                      : "time-limit-exceeded";
        xml << "            <solution tag=\"" << tag << "\">\n"
            << "                <source path=\"" << solution.path << "\" type=\"cpp.g++17\"/>\n"
            << "            </solution>\n";
    }
    xml << "        </solutions>\n"
        << "    </assets>\n"
        << "</problem>\n";
    return xml.str();
}

}  // namespace

// answers must hold an entry for every N from 0 to largest_n, at index N, as partcount_answers
// builds it.
Package polygon_package(const Answers& answers) {
    // One list feeds both problem.xml and the files, so every source named there is in the
    // package. The prefix must match the directories problem_xml compares.
    const Package solutions = example_solutions("solutions");
    Package files{
        {"problem.xml", problem_xml(solutions)},
        {"check.cpp", single_checker_source()},
    };
    for (int n = 0; n <= largest_n; ++n) {
        files.push_back({test_path(n), test_input(n)});
        files.push_back({test_path(n) + ".a", answers[static_cast<std::size_t>(n)]});
    }
    files.insert(files.end(), solutions.begin(), solutions.end());
    return files;
}

}  // namespace exporter
