// Putting a package on disk so that DIR never looks like a good package
// while it is half-written.
#pragma once

#include <string>

#include "package.h"

namespace exporter {

// Writes the package into a fresh sibling of dir, making dir's parents if
// missing, and renames it to dir at the end. dir may be missing or an empty
// directory; a directory with files in it is replaced only when replace is
// set. std::runtime_error saying what failed, with dir left as it was.
void write_package(const Package& package, const std::string& dir, bool replace);

}  // namespace exporter
