/*
 * Binds the upload and list handlers to their paths, both for the program audience. The handlers
 * capture `sync` by reference, so it must outlive the router's use of them.
 */
#include "cloudservice/sync/character_sync.hpp"

namespace velmora::cloudservice {

void addSyncRoutes(Router& router, CharacterSync& sync) {
    router.add("POST", "/api/analytics/sync/characters", [&sync](const Request& r) { return sync.upload(r); },
               Audience::Program);
    router.add("GET", "/api/analytics/characters", [&sync](const Request& r) { return sync.list(r); },
               Audience::Program);
}

}  // namespace velmora::cloudservice
