// Accepted: counts the sums of distinct parts one part at a time, in 64 bits.
#include <cstdint>
#include <iostream>
#include <vector>

int main() {
    int n = 0;
    std::cin >> n;
    if (n < 0) n = 0;

    // ways[s]: the sums of distinct parts, each below the next part tried,
    // that make s; the one-part sum n itself is taken off at the end.
    std::vector<std::int64_t> ways(static_cast<std::size_t>(n) + 1, 0);
    ways[0] = 1;
    for (int part = 1; part <= n; ++part)
        for (int s = n; s >= part; --s)
            ways[static_cast<std::size_t>(s)] += ways[static_cast<std::size_t>(s - part)];

    std::cout << (n == 0 ? 0 : ways[static_cast<std::size_t>(n)] - 1) << "\n";
    return 0;
}
