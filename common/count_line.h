// What partcount prints for a test, and so what a solution file holds.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// The most digits a count has: 2^63 has 19.
constexpr std::size_t longest_count = 19;

// A count and one line feed: decimal digits with no leading zero (0 alone
// excepted), at most longest_count of them. A padded count
// would be a solution file whose token no correct answer matches.
bool is_count_line(const std::string& text);

}  // namespace kit
