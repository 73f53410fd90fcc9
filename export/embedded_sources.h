// The kit's own sources, built into export-task (see embed_sources.cmake),
// which the packages carry: the adapters that contest systems build, the
// input validator and the example solutions.
#pragma once

#include <cstddef>
#include <string>

namespace exporter {

struct EmbeddedSource {
    const char* path;  // from the top of the kit's tree, as "referee/answer_check.h"
    const char* text;
};

extern const EmbeddedSource embedded_sources[];
extern const std::size_t embedded_source_count;

// The text of the embedded file at path; std::out_of_range when none is.
std::string embedded_source(const std::string& path);

}  // namespace exporter
