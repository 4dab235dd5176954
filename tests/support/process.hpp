#pragma once
// Runs a real child process for tests: argv without a shell, extra environment,
// captured output, a deadline after which the child is killed.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

struct ProcessResult {
    int exitCode = -1;   // -1 when killed by a signal or the deadline
    bool timedOut = false;
    std::string out;
    std::string err;
};

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& env = {},
                         std::chrono::milliseconds deadline = std::chrono::seconds(30));

}  // namespace velmora::testing
