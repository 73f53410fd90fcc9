// Wrong answer: keeps the count in 32 bits, so it wraps from N = 226 on.
#include <cstdint>
#include <iostream>
#include <vector>

int main() {
    int n = 0;
    std::cin >> n;
    if (n < 0) n = 0;

    // The sums wrap modulo 2^32; read back as signed they are right up to
    // N = 225, the last count below 2^31.
    std::vector<std::uint32_t> ways(static_cast<std::size_t>(n) + 1, 0);
    ways[0] = 1;
    for (int part = 1; part <= n; ++part)
        for (int s = n; s >= part; --s)
            ways[static_cast<std::size_t>(s)] += ways[static_cast<std::size_t>(s - part)];

    const std::uint32_t count = n == 0 ? 0 : ways[static_cast<std::size_t>(n)] - 1;
    std::cout << static_cast<std::int32_t>(count) << "\n";
    return 0;
}
