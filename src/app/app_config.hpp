#pragma once
// What the application takes from outside the program: where its files live,
// the services it talks to, where the game is looked for, and the clock. The
// process reads it from its environment once, before the application exists;
// nothing below the application reads the environment for these again, so a
// test builds its own instead of changing the process's environment.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "advisor/api_client.hpp"
#include "cloud/sign_in.hpp"
#include "core/clock.hpp"
#include "discovery/candidates.hpp"
#include "updater/updater.hpp"
#include "watcher/watcher.hpp"

namespace velmora {

struct AppConfig {
    // The cloud and knowledge service's base address.
    std::string ragURL;
    // The user's configuration folder: the database lives in its `velmora`
    // sub-folder. Empty: the database in the working folder.
    std::filesystem::path configHome;
    // Where the copies of the game's data files are kept. Empty: none kept.
    std::filesystem::path dataFileCopies;
    // The folder of the content-phase file.
    std::filesystem::path phaseFolder;
    // Where game installations are looked for, and how the data files are watched.
    discovery::SearchRoots gameSearch;
    watcher::Delays watcherDelays;
    // The hosted model APIs, and how long a command-line assistant may take.
    advisor::APIHosts modelHosts;
    std::chrono::milliseconds assistantTimeout{90'000};
    // Where updates come from, how they are checked and what they replace.
    updater::UpdaterOptions updates;
    // Whether the sign-in stored in the database may be used and replaced. The
    // developer mode on its default loopback address sets it false: a token
    // issued by the real service must not go to whatever listens there.
    bool useStoredSignIn = true;
    // The sign-in callback's loopback port (0: any free one).
    uint16_t authCallbackPort = cloud::kAuthCallbackPort;
    // Every stored and compared time; outlives the application.
    const Clock* clock = &SystemClock::instance();

    // This process's: the user's folders (the copies beside the database),
    // $APPDATA or the home folder for the phase file, $HOME and $WINEPREFIX for
    // the game, this build's updates, with `ragURL` as the service address.
    static AppConfig fromEnvironment(std::string ragURL);
};

// The updater of this build: its version, manifest address, release key, the
// running executable, a 30-second limit and this platform's asset key.
updater::UpdaterOptions defaultUpdaterOptions();

}  // namespace velmora
