#include "answer_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define REFEREE_AVX2_SEARCH 1
#endif

namespace referee {

namespace {

// Bytes asked of each read. A contestant's token can be hundreds of
// megabytes and is only ever held one block at a time; a block this size
// still stays in cache while it is searched and compared, takes as few reads
// as cat does, and costs little to read when the token is short and the file
// long.
constexpr std::size_t block_size = 1 << 17;

// Whitespace is the "C" locale's space class; every other byte value, the
// zero byte and 128 to 255 included, belongs to a token.
bool is_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

#if defined(__SSE2__)
// One bit for each of the 16 bytes at p, set where the byte is whitespace.
unsigned space_mask(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    // Tab to carriage return (9 to 13) become 0 to 4 once 9 is taken off,
    // the only values that a minimum with 4 leaves unchanged.
    const __m128i from_tab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, _mm_set1_epi8(4)), from_tab);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, control)));
}
#endif

#if defined(REFEREE_AVX2_SEARCH)
// Whitespace by a byte's low four bits: blank (32) ends in 0, tab to carriage
// return (9 to 13) in 9 to 13. The other entries are 0, which no byte with
// those low bits equals, and the lookup gives 0 for bytes of 128 and above,
// so a byte is whitespace exactly where it equals its entry.
__attribute__((target("avx2"))) __m256i avx2_space_bytes(const char* p) {
    const __m256i by_low_bits = _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0,
                                                 ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(by_low_bits, bytes), bytes);
}

// find_class's search where the processor has AVX2 (the binary must run on
// every x86-64 machine, so it is chosen at run time): true with p at the
// byte found, or false with p where fewer than 64 bytes are left.
__attribute__((target("avx2"))) bool avx2_find_class(const char*& p, const char* end, std::uint64_t flip) {
    while (end - p >= 64) {
        const std::uint64_t mask =
            (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(avx2_space_bytes(p)))} |
             std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(avx2_space_bytes(p + 32)))} << 32) ^
            flip;
        if (mask != 0) {
            p += __builtin_ctzll(mask);
            return true;
        }
        p += 64;
    }
    return false;
}

const bool cpu_has_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// The first byte in [p, end) that is whitespace (or, with space false, that
// is not), or end. A contestant's token or the blanks ahead of it may run to
// hundreds of megabytes, so the search looks at 64 bytes a step where it can.
const char* find_class(const char* p, const char* end, bool space) {
    const std::uint64_t flip = space ? 0 : ~std::uint64_t{0};
#if defined(REFEREE_AVX2_SEARCH)
    if (cpu_has_avx2 && avx2_find_class(p, end, flip)) return p;
#endif
#if defined(__SSE2__)
    while (end - p >= 64) {
        const std::uint64_t mask = (std::uint64_t{space_mask(p)} |
                                    std::uint64_t{space_mask(p + 16)} << 16 |
                                    std::uint64_t{space_mask(p + 32)} << 32 |
                                    std::uint64_t{space_mask(p + 48)} << 48) ^
                                   flip;
        if (mask != 0) return p + __builtin_ctzll(mask);
        p += 64;
    }
#endif
    while (p != end && is_space(static_cast<unsigned char>(*p)) != space) ++p;
    return p;
}

const char* find_space(const char* p, const char* end) {
    return find_class(p, end, true);
}

const char* skip_space(const char* p, const char* end) {
    return find_class(p, end, false);
}

// One input file, read front to back in blocks. next, end: the part of the
// current block not yet looked at.
struct Input {
    int fd = -1;
    char* block = nullptr;
    const char* next = nullptr;
    const char* end = nullptr;
    // Each page of the static block costs a page fault when first touched,
    // and a typical answer ends within its first bytes, so the first read
    // asks for one page and each later one for twice as much, up to a block.
    std::size_t ask = 4096;

    // Reads the next block. False at the end of the file, and on a read
    // error, which counts as the end of the file.
    bool refill() {
        ssize_t got;
        do {
            got = read(fd, block, ask);
        } while (got < 0 && errno == EINTR);
        ask = ask * 2 < block_size ? ask * 2 : block_size;
        next = block;
        end = block + (got > 0 ? got : 0);
        return got > 0;
    }

    // Moves past leading whitespace; false when the file holds no token.
    bool skip_to_token() {
        while ((next = skip_space(next, end)) == end) {
            if (!refill()) return false;
        }
        return true;
    }

    // Hands the token bytes from next up to the next whitespace byte or the
    // end of the file to take(first, last), a block's worth at a time, for
    // as long as take returns true.
    template <typename Take>
    void take_token(Take take) {
        for (;;) {
            const char* stop = find_space(next, end);
            const bool more = take(next, stop);
            next = stop;
            if (!more || stop != end || !refill()) return;
        }
    }
};

char output_block[block_size];
char solution_block[block_size];

// The expected token, held whole: the solution file is the kit's own. A
// regular file longer than a block is mapped rather than read, so that a
// token of hundreds of megabytes costs neither a copy nor fresh memory; a
// shorter one, and anything else (a pipe, a file that tells no size), is read
// into a string up to the token's end. Mapping and unmapping cost more than
// a whole typical judgement, so a typical solution file is read.
class ExpectedToken {
public:
    explicit ExpectedToken(Input& solution) {
        if (!map(solution.fd)) read(solution);
    }
    ~ExpectedToken() {
        if (mapping_ != MAP_FAILED) munmap(mapping_, mapping_size_);
    }
    ExpectedToken(const ExpectedToken&) = delete;
    ExpectedToken& operator=(const ExpectedToken&) = delete;

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    // Maps the file from where its descriptor stands to its end; false when
    // it cannot be mapped or is not worth it.
    bool map(int fd) {
        struct stat info;
        const off_t start = lseek(fd, 0, SEEK_CUR);
        if (start < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_size - start <= static_cast<off_t>(block_size)) {
            return false;
        }
        // A mapping starts on a page; the bytes before start are skipped.
        const off_t page = sysconf(_SC_PAGESIZE);
        const off_t first = start - start % page;
        mapping_size_ = static_cast<std::size_t>(info.st_size - first);
        mapping_ = mmap(nullptr, mapping_size_, PROT_READ, MAP_PRIVATE, fd, first);
        if (mapping_ == MAP_FAILED) return false;
        const char* end = static_cast<const char*>(mapping_) + mapping_size_;
        data_ = skip_space(static_cast<const char*>(mapping_) + (start - first), end);
        size_ = static_cast<std::size_t>(find_space(data_, end) - data_);
        return true;
    }

    void read(Input& solution) {
        if (solution.skip_to_token()) {
            solution.take_token([this](const char* first, const char* last) {
                copy_.append(first, last);
                return true;
            });
        }
        data_ = copy_.data();
        size_ = copy_.size();
    }

    void* mapping_ = MAP_FAILED;
    std::size_t mapping_size_ = 0;
    std::string copy_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Compares the output token with the expected one as it is read, a run of
// token bytes at a time. Returns the number of leading bytes found to agree,
// and leaves output.next at the start of the first run that disagrees (or
// at the space or end of file after the token), so the caller can tell a
// match from a mismatch and write the rest of the token from there.
std::size_t match_output_token(Input& output, const ExpectedToken& expected) {
    std::size_t matched = 0;
    if (!output.skip_to_token()) return matched;
    for (;;) {
        const char* stop = find_space(output.next, output.end);
        const std::size_t run = static_cast<std::size_t>(stop - output.next);
        if (run > expected.size() - matched || std::memcmp(output.next, expected.data() + matched, run) != 0) {
            return matched;
        }
        matched += run;
        output.next = stop;
        if (stop != output.end || !output.refill()) return matched;
    }
}

bool write_text(Report& report, const char* text) {
    return report.write(text, std::strlen(text));
}

// Writes the rest of the output token, from output.next to the next space or
// the end of the file, block by block. Once the report has failed there is no
// one to write for, so the rest of the file is left unread.
void copy_rest_of_token(Input& output, Report& report) {
    output.take_token([&report](const char* first, const char* last) {
        return report.write(first, static_cast<std::size_t>(last - first));
    });
}

void report_open_failure(Report& report, const char* text, const char* name) {
    write_text(report, rejected_score_line);
    report.flush();
    write_text(report, text);
    write_text(report, name);
    write_text(report, "\n");
    report.flush();
}

}  // namespace

// A directory opens on this platform but reads as nothing, so it counts as a
// file that cannot be opened: two directories must never be judged a correct
// solution.
int open_for_reading(const char* name) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

Outcome check_files(const char* output_name, const char* solution_name, Report& report) {
    const int output_fd = open_for_reading(output_name);
    if (output_fd < 0) {
        report_open_failure(report, cannot_open_output_text, output_name);
        return Outcome::output_not_opened;
    }
    const int solution_fd = open_for_reading(solution_name);
    if (solution_fd < 0) {
        report_open_failure(report, cannot_open_solution_text, solution_name);
        close(output_fd);
        return Outcome::solution_not_opened;
    }
    const Outcome outcome = check_open_files(output_fd, solution_fd, report);
    close(output_fd);
    close(solution_fd);
    return outcome;
}

Outcome check_open_files(int output_fd, int solution_fd, Report& report) {
    Input output{output_fd, output_block};
    Input solution{solution_fd, solution_block};

    // Compare the tokens; the output token is never held whole.
    const ExpectedToken expected(solution);
    const std::size_t matched = match_output_token(output, expected);
    const bool output_token_ended =
        output.next == output.end || is_space(static_cast<unsigned char>(*output.next));

    // Verdict. On a mismatch the output token is written out whole: the part
    // that agreed is the expected token's prefix, the rest comes from the file.
    if (output_token_ended && matched == expected.size()) {
        write_text(report, accepted_score_line);
        report.flush();
        write_text(report, correct_text);
        return Outcome::accepted;
    }
    write_text(report, rejected_score_line);
    report.flush();
    write_text(report, wrong_text);
    const bool reported = report.write(expected.data(), matched);
    if (!output_token_ended && reported) copy_rest_of_token(output, report);
    write_text(report, must_be_text);
    report.write(expected.data(), expected.size());
    write_text(report, must_be_end_text);
    report.flush();
    return Outcome::wrong_answer;
}

}  // namespace referee
