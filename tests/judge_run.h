// What the tests of judge share: judge run with temporary files of the
// test's own, checked to be left empty, and the small waits and reads
// around it. Needs JUDGE_PATH.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"
#include "scratch_dir.h"

namespace kit {

// Waits for condition, for a bounded time, as processes take a moment to end.
inline bool eventually(const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Runs judge with its temporary files in a directory of the test's own, and
// checks that nothing is left there, however judge ends.
inline RunResult judge(const std::vector<std::string>& args, std::vector<std::string> environment = {},
                       RunOptions options = {}) {
    const ScratchDir temp;
    environment.push_back("TMPDIR=" + temp.at(""));
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    RunResult result = run(JUDGE_PATH, args, options);
    EXPECT_TRUE(eventually([&temp] { return std::filesystem::is_empty(temp.at("")); }))
        << "judge left temporary files behind";
    return result;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kit
