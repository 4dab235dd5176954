// velmora-browser-cloud: the cloud service as the browser tests need it, on a
// loopback port. Prints its address on the first line of standard output, then
// serves until SIGTERM, SIGINT or SIGHUP.
//   velmora-browser-cloud [--answer TEXT]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <pthread.h>

#include "browser_cloud_script.hpp"

int main(int argc, char** argv) {
    std::string answer = velmora::testing::kBrowserCloudAnswer;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc) {
            answer = argv[++i];
        } else {
            std::fprintf(stderr, "usage: velmora-browser-cloud [--answer TEXT]\n");
            return 2;
        }
    }

    // Blocked before the server's threads start, so that only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        velmora::testing::FakeCloud cloud;
        velmora::testing::scriptBrowserCloud(cloud, answer);
        std::printf("%s\n", cloud.url().c_str());
        std::fflush(stdout);
        int received = 0;
        sigwait(&stop, &received);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-browser-cloud: %s\n", e.what());
        return 1;
    }
    return 0;
}
