/*
 * Escapes a report piece by piece into a bounded text; an escape is kept whole or dropped, not
 * split by the cut.
 */
#include "jury_report.h"

namespace adapter {

namespace {

const char cut_mark[] = "...";

// The escaped form of one byte.
std::string escaped_byte(unsigned char byte) {
    if (byte == '\\') return "\\\\";
    if (byte == '\n') return "\\n";
    if (byte >= ' ' && byte <= '~') return std::string(1, static_cast<char>(byte));
    const char hex_digits[] = "0123456789abcdef";
    return {'\\', 'x', hex_digits[byte >> 4], hex_digits[byte & 0xf]};
}

}  // namespace

bool JuryReport::write(const char* data, std::size_t size) {
    // Room for the mark is set aside beforehand: pieces fill at most 4096 - 3 = 4093 bytes, so
    // adding it cannot pass the cap.
    const std::size_t room = cap - (sizeof cut_mark - 1);
    for (std::size_t i = 0; i < size && !cut_; ++i) {
        const std::string piece = escaped_byte(static_cast<unsigned char>(data[i]));
        if (text_.size() + piece.size() > room) {
            text_ += cut_mark;
            cut_ = true;
        } else {
            text_ += piece;
        }
    }
    return !cut_;
}

}  // namespace adapter
