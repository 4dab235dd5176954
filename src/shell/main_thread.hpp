#pragma once
// Work handed to the GTK main thread from any thread.

#include <functional>

namespace velmora::shell {

// Runs `work` on the thread that runs the default main context: at once when
// called inside the running main loop, else at its next iteration. Work posted after the main loop has
// ended never runs.
void runOnMain(std::function<void()> work);

// Queues `work` for the main thread even when called on it.
void postToMain(std::function<void()> work);

}  // namespace velmora::shell
