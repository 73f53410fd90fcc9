/*
 * Turns the arguments into Options in one pass from left to right, setting options as they come
 * and gathering the other words as operands. The operands are interpreted only after the loop, so
 * options may stand before, between or after FORMAT and DIR. A repeated option with a value keeps
 * the last one.
 */
#include "options.h"

#include <string_view>
#include <vector>

namespace exporter {

const char help_text[] =
    "usage: export-task [--force] [--partcount PATH] [--cms-checker PATH] FORMAT DIR\n"
    "\n"
    "Writes the task as a package for a contest system into DIR, made if\n"
    "missing. FORMAT is one of:\n"
    "  kattis   Kattis/ICPC problem package, legacy format (Kattis, DOMjudge)\n"
    "  cms      CMS task, italy_yaml format (cmsImportTask)\n"
    "  polygon  Polygon package on testlib's conventions (Polygon, ejudge)\n"
    "\n"
    "The solution files are partcount's output for every N from 0 to 600.\n"
    "\n"
    "Options:\n"
    "  --force             replace DIR even when it is not empty\n"
    "  --partcount PATH    the partcount to run (default: the one beside\n"
    "                      export-task, else the one on PATH)\n"
    "  --cms-checker PATH  the CMS checker program to ship (found the same way)\n"
    "  --help              show this text\n"
    "\n"
    "Exit status: 0 when the package is written, 2 on any failure, which\n"
    "leaves DIR as it was.\n";

namespace {

Format parse_format(const std::string& name) {
    if (name == "kattis") return Format::kattis;
    if (name == "cms") return Format::cms;
    if (name == "polygon") return Format::polygon;
    throw UsageError("unknown format '" + name + "' (use kattis, cms or polygon)");
}

}  // namespace

Options parse_options(int argc, char* argv[]) {
    Options options;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option's value: the next argument, or what follows "=".
        const auto value_of = [&](std::string_view name) -> std::optional<std::string> {
            if (arg == name) {
                // Advancing the loop's own i consumes the value, whatever it looks like:
                // "--partcount --force" takes "--force" as the path.
                if (i + 1 == argc) throw UsageError(arg + " needs a value");
                return std::string(argv[++i]);
            }
            // The "=" must follow the name directly, so "--partcounts=x" does not match and ends
            // as an unknown option.
            if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
                return arg.substr(name.size() + 1);
            }
            return std::nullopt;
        };
        if (arg == "--help") {
            options.help = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if (auto partcount = value_of("--partcount")) {
            options.partcount = partcount;
        } else if (auto cms_checker = value_of("--cms-checker")) {
            options.cms_checker = cms_checker;
        } else if (arg == "--") {
            // Everything after "--" is an operand, which allows a DIR that starts with a dash.
            operands.insert(operands.end(), argv + i + 1, argv + argc);
            // A lone "-" is too short for this test and counts as an operand.
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    // Help returns before the operands are checked, so "--help" alone is enough; format and dir
    // then keep their defaults. A bad option still throws, since the loop has already run.
    if (options.help) return options;
    if (operands.size() != 2) throw UsageError("expected FORMAT and DIR");
    options.format = parse_format(operands[0]);
    options.dir = operands[1];
    if (options.dir.empty()) throw UsageError("DIR is empty");
    return options;
}

}  // namespace exporter
