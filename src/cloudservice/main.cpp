// velmora-cloud: the self-hostable Velmora Cloud service.

#include <malloc.h>
#include <signal.h>

#include "cloudservice/run.hpp"

int main(int argc, char** argv) {
    // Stop signals are taken by a waiting thread, never by a handler: block
    // them before any thread starts, so every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-answer must not end the process.
    signal(SIGPIPE, SIG_IGN);
    // glibc gives each request thread an arena of its own that keeps what a
    // large answer once needed; a few shared ones keep the memory near its use.
    mallopt(M_ARENA_MAX, 4);
    return velmora::cloudservice::run(argc, argv, stopSignals);
}
