/*
 * Accepts a count by its characters alone, without converting it, so no number can overflow.
 */
#include "count_line.h"

namespace kit {

bool is_count_line(const std::string& text) {
    if (text.size() < 2 || text.size() > longest_count + 1 || text.back() != '\n') return false;
    if (text[0] == '0' && text.size() > 2) return false;
    return text.find_first_not_of("0123456789") == text.size() - 1;
}

}  // namespace kit
