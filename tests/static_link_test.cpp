// Whether the shipped programs are linked statically: with KIT_STATIC on and
// a toolchain that can, they must need no dynamic loader (contest systems
// run checkers in sandboxes and chroots that hold no libstdc++); otherwise
// they are ordinary dynamic programs.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The types of an ELF file's program headers; empty when it is no 64-bit ELF.
std::vector<Elf64_Word> segment_types(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header) return {};
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return {};
    std::vector<Elf64_Word> types;
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        const std::size_t at = header.e_phoff + i * header.e_phentsize;
        if (at + sizeof segment > bytes.size()) return {};
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        types.push_back(segment.p_type);
    }
    return types;
}

bool asks_for_loader(const std::vector<Elf64_Word>& types) {
    for (Elf64_Word type : types) {
        if (type == PT_INTERP || type == PT_DYNAMIC) return true;
    }
    return false;
}

// Each shipped program needs the dynamic loader exactly when the build
// links dynamically (KIT_STATIC off, a sanitizer build, or a toolchain
// without static libraries).
TEST(StaticLink, ProgramsNeedALoaderOnlyInADynamicBuild) {
    for (const char* program : {PARTCOUNT_PATH, REFEREE_PATH}) {
        const std::vector<Elf64_Word> types = segment_types(program);
        ASSERT_FALSE(types.empty()) << program << " is no 64-bit ELF file";
        EXPECT_EQ(asks_for_loader(types), !KIT_STATIC_LINK) << program;
    }
}

}  // namespace
