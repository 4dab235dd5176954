#pragma once
// The process entry: command line, mode choice, exit status.

namespace velmora {
int runMain(int argc, char** argv);
}
