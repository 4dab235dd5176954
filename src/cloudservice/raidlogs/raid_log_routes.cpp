#include "cloudservice/raidlogs/raid_logs.hpp"

namespace velmora::cloudservice {

void addRaidLogRoutes(Router& router, RaidLogs& raidLogs) {
    router.add("GET", "/api/wcl/health", [&raidLogs](const Request&) { return raidLogs.health(); },
               Audience::Program);
    // The proxy reads the rest of the path itself, as Warcraft Logs names things.
    router.add("GET", "/api/wcl/*", [&raidLogs](const Request& r) { return raidLogs.lookUp(r); },
               Audience::Program);
}

}  // namespace velmora::cloudservice
