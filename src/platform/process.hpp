#pragma once
// This process's own executable and command line, and starting a program that
// outlives this process.

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace velmora::platform {

// The path of the running executable (the path it was started from, also
// once an update has replaced the file there).
Result<std::filesystem::path> currentExecutable();

// This process's command-line arguments without the program name.
std::vector<std::string> currentArguments();

// Starts `program` with `arguments` in a session of its own, without waiting
// for it and without leaving a child to reap. Standard input, output and error
// are shared with this process; no other descriptor is passed on. Fails when
// the program cannot be started.
Status startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace velmora::platform
