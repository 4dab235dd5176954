#pragma once
// The whole life of the service process: options, database, schema, serving,
// and the clean stop on SIGINT or SIGTERM.

#include <signal.h>

namespace velmora::cloudservice {

// `stopSignals` are blocked in every thread; run() waits for one of them.
int run(int argc, const char* const* argv, const sigset_t& stopSignals);

}  // namespace velmora::cloudservice
