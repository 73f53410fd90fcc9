// Time limit exceeded: walks every sum of distinct parts one by one, past 1 s
// from N = 160 or so (N = 600 has about 3 * 10^16 of them).
#include <cstdint>
#include <iostream>

namespace {

// The sums of distinct parts, each at least smallest, that make rest.
std::int64_t sums_from(int rest, int smallest) {
    if (rest == 0) return 1;
    std::int64_t found = 0;
    for (int part = smallest; part <= rest; ++part) found += sums_from(rest - part, part + 1);
    return found;
}

}  // namespace

int main() {
    int n = 0;
    std::cin >> n;
    // The one-part sum n itself does not count.
    std::cout << (n <= 0 ? 0 : sums_from(n, 1) - 1) << "\n";
    return 0;
}
