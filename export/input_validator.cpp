// The input validator of the Kattis/DOMjudge package: a test's input must be
// exactly one line holding N, 0 <= N <= 600, in decimal with no sign and no
// leading zero, and a line feed. Exits 42 when it is, 43 when it is not.
#include <iostream>
#include <iterator>
#include <string>

namespace {

const int valid_status = 42;
const int invalid_status = 43;
const int largest_n = 600;

bool is_valid_input(const std::string& text) {
    if (text.size() < 2 || text.size() > 4 || text.back() != '\n') return false;
    const std::string digits = text.substr(0, text.size() - 1);
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    if (digits.size() > 1 && digits[0] == '0') return false;
    return std::stoi(digits) <= largest_n;
}

}  // namespace

int main() {
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    return is_valid_input(text) ? valid_status : invalid_status;
}
