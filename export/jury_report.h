// referee's report as the jury of another contest system reads it: printable
// ASCII on one line and capped, since Kattis' tools fail on judge messages
// that are not UTF-8, CMS refuses control bytes, and a contestant's token can
// be a gigabyte long.
#pragma once

#include <cstddef>
#include <string>

#include "answer_check.h"

namespace adapter {

class JuryReport final : public referee::Report {
public:
    // Bytes of escaped text kept, the cut mark included.
    static constexpr std::size_t cap = 4096;

    // Keeps data escaped: a backslash as \\, a line feed as \n, every byte
    // outside blank to tilde as \xHH. False once the cap is reached, so the
    // judging stops reading a token nobody will see.
    bool write(const char* data, std::size_t size) override;
    void flush() override {}

    // What was kept, ending in "..." when the report was cut.
    const std::string& text() const { return text_; }

private:
    std::string text_;
    bool cut_ = false;
};

}  // namespace adapter
