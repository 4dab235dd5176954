#pragma once
// The sync area: the characters of a signed-in program (a device counts),
// uploaded whole and listed back.

#include "cloudservice/accounts/tokens.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/router.hpp"
#include "cloudservice/sync/character_store.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class CharacterSync {
public:
    CharacterSync(sql::Pool& pool, Tokens& tokens, const InputLimits& limits, const Clock& clock);

    Reply upload(const Request& request);
    Reply list(const Request& request);

private:
    CharacterStore store_;
    Tokens& tokens_;
    const InputLimits& limits_;
    const Clock& clock_;
};

void addSyncRoutes(Router& router, CharacterSync& sync);

}  // namespace velmora::cloudservice
