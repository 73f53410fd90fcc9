// partcount: reads N and prints the number of ways of writing N as a sum of
// at least two pairwise distinct positive integers. Its output, stored, is the
// solution file of a test, so it prints the count and one line feed, nothing
// else.
//
// A contest system starts it once per test, so its start matters as much as
// its counting: it reads and writes with plain read(2) and write(2), and the
// standard streams, whose set-up costs more than the rest of a short run, are
// never linked in.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The largest N the table serves; the count for 600 needs 55 bits.
const int M = 600;

// N; stays 0 whenever the input holds no usable number.
static std::int32_t n;

// The kernel backs a 2 MiB stretch of memory with one huge page only when the
// mapping covers the whole aligned stretch. Filling the table for N = 600
// touches all of it, and each small page costs a fault of a few microseconds,
// while a huge page costs about what clearing 2 MiB does.
constexpr std::size_t huge_page_size = std::size_t{2} << 20;

// The table, padded out to whole huge pages so that its last part, too, lies
// in a stretch the mapping covers to the end. The padding is never touched.
struct HugePageTable {
    std::int64_t cells[M + 1][M + 1];
    char rest_of_last_huge_page[huge_page_size - sizeof(cells) % huge_page_size];
};
alignas(huge_page_size) static HugePageTable table;

// b[i][j]: the ways of writing i as a sum of at least two distinct parts whose
// smallest part is j. Static storage, so every cell is zero at start and the
// program never clears one.
static std::int64_t (&b)[M + 1][M + 1] = table.cells;

// Standard input, read a block at a time; only as far as the number goes.
static char input_block[4096];
static std::size_t input_size;
static std::size_t input_at;

// The next byte of standard input, or -1 at its end. A read error counts as
// the end: whatever was read until then is all there is.
static int next_byte() {
    if (input_at == input_size) {
        ssize_t got;
        do {
            got = read(STDIN_FILENO, input_block, sizeof input_block);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return -1;
        input_size = static_cast<std::size_t>(got);
        input_at = 0;
    }
    return static_cast<unsigned char>(input_block[input_at++]);
}

// The "C" locale's space class; bytes of 128 and above are no whitespace.
static bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Reads N the way a formatted extraction of an int does: whitespace, an
// optional sign, then every digit that follows. Returns 0 for input with no
// number and for a number outside the int range.
static std::int32_t read_number() {
    int c = next_byte();
    while (is_space(c)) c = next_byte();
    const bool negative = c == '-';
    if (c == '+' || c == '-') c = next_byte();
    if (!is_digit(c)) return 0;
    // The magnitude stops growing once past the int range, however many
    // digits follow; the rest are still read, as the number ends only there.
    const std::int64_t past_range = std::int64_t{INT32_MAX} + 2;
    std::int64_t magnitude = 0;
    for (; is_digit(c); c = next_byte()) {
        if (magnitude < past_range) magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

// Writes all of text to a descriptor. A write that fails is given up: there
// is no one to tell, and the exit status stays 0.
static void write_all(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, text, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        text += put;
        size -= static_cast<std::size_t>(put);
    }
}

// The decimal digits of a count (never negative) and a line feed, written at
// the end of buffer; returns where they start.
static char* format_count(std::int64_t count, char* end) {
    char* first = end;
    *--first = '\n';
    do {
        *--first = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count != 0);
    return first;
}

// The inner sums are runs of consecutive cells; AVX2 adds four at a time.
// The clones keep the binary runnable on every x86-64 machine: the loader
// picks the AVX2 one only where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
static void fill_rows() {
    // Rows in increasing i; row i reads only rows below it, already complete.
    for (std::int32_t i = 3; i <= n; ++i) {
        for (std::int32_t j = 1; j <= (i - 1) / 2; ++j) {
            // The 1 counts the two-part sum j + (i - j).
            std::int64_t sum = 1;
            const std::int64_t* rest = b[i - j];
            for (std::int32_t k = j + 1; k <= (i - j - 1) / 2; ++k) {
                sum += rest[k];
            }
            b[i][j] += sum;
        }
    }
}

int main() {
    // A reader that goes away must not kill us: a failing write is ignored and
    // the exit status stays 0.
    std::signal(SIGPIPE, SIG_IGN);

    // Read N.
    n = read_number();

    // Turn away N the table has no row for, before anything reaches stdout.
    if (n > M) {
        const char message[] = "partcount: N must be at most 600\n";
        static_assert(M == 600, "the message names the bound");
        write_all(STDERR_FILENO, message, sizeof message - 1);
        return 1;
    }

    // Fill rows 3 to N. Asking for huge pages is only advice: where the kernel
    // declines, the table is filled all the same.
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (n >= 3) madvise(&table, sizeof table, MADV_HUGEPAGE);
#endif
    fill_rows();

    // Sum the row of N. The bound is taken in 64 bits so that N - 1 cannot
    // overflow at the lowest int; for N <= 0 it is below 1 and the total is 0.
    const std::int64_t last_column = (std::int64_t{n} - 1) / 2;
    std::int64_t total = 0;
    for (std::int32_t j = 1; j <= last_column; ++j) {
        total += b[n][j];
    }

    // Write the count; 20 digits hold any 64-bit count.
    char line[24];
    char* const line_end = line + sizeof line;
    const char* const first = format_count(total, line_end);
    write_all(STDOUT_FILENO, first, static_cast<std::size_t>(line_end - first));
    return 0;
}
