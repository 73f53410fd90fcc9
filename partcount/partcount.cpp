// partcount: reads N and prints the number of ways of writing N as a sum of
// at least two pairwise distinct positive integers. Its output, stored, is the
// solution file of a test, so it prints the count and one line feed, nothing
// else.
#include <csignal>
#include <cstdint>
#include <iostream>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The largest N the table serves; the count for 600 needs 55 bits.
const int M = 600;

// N; stays 0 whenever the input holds no usable number.
static std::int32_t n;

// b[i][j]: the ways of writing i as a sum of at least two distinct parts whose
// smallest part is j. Static storage, so every cell is zero at start and the
// program never clears one. Filling it for N = 600 touches some 700 fresh
// pages, and the page faults cost as much as the counting, so the table starts
// on a 2 MiB boundary where the kernel can back most of it with one huge page.
alignas(2 * 1024 * 1024) static std::int64_t b[M + 1][M + 1];

// The inner sums are short runs of consecutive cells; AVX2 adds four at a
// time. The clones keep the binary runnable on every x86-64 machine: the
// loader picks the AVX2 one only where the processor has it.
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

    // Read N. On a number outside the int range the library stores the clamped
    // limit and reports failure, so a failed read must not leave its value.
    if (!(std::cin >> n)) {
        n = 0;
    }

    // Turn away N the table has no row for, before anything reaches stdout.
    if (n > M) {
        std::cerr << "partcount: N must be at most " << M << '\n';
        return 1;
    }

    // Fill rows 3 to N. Asking for huge pages is only advice: where the kernel
    // declines, the table is filled all the same.
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(b, sizeof b, MADV_HUGEPAGE);
#endif
    fill_rows();

    // Sum the row of N. The bound is taken in 64 bits so that N - 1 cannot
    // overflow at the lowest int; for N <= 0 it is below 1 and the total is 0.
    const std::int64_t last_column = (std::int64_t{n} - 1) / 2;
    std::int64_t total = 0;
    for (std::int32_t j = 1; j <= last_column; ++j) {
        total += b[n][j];
    }

    std::cout << total << '\n';
    return 0;
}
