#pragma once
// The raid-log proxy under /api/wcl/: checks what the program asks for, asks
// Warcraft Logs, and answers in the forms the program's views read. Answers
// are cached for as long as their kind stays true (zones a day, rankings and
// parses minutes, finished reports days).

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloudservice/http/reply.hpp"
#include "cloudservice/http/request.hpp"
#include "cloudservice/raidlogs/wcl_cache.hpp"
#include "cloudservice/raidlogs/wcl_settings.hpp"
#include "cloudservice/raidlogs/wcl_upstream.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class WclProxy {
public:
    WclProxy(const WclSettings& settings, const Clock& clock);

    // A look-up: a GET whose path starts /api/wcl/, but for its health.
    Reply handle(const Request& request);
    // Whether Warcraft Logs is configured and reached (its token is kept).
    Reply health();

    const WclCache& cache() const { return cache_; }

private:
    // An answer built from Warcraft Logs, with how long it stays true.
    struct Built {
        nlohmann::json body;
        int64_t lifetime = 0;
    };
    using Builder = std::function<Checked<Built>()>;

    // The cached answer under `key`, or the one `build` makes (then cached).
    Reply cached(const std::string& key, const Builder& build);

    Reply zones(const std::map<std::string, std::string>& query);
    Reply character(const std::vector<std::string>& s);
    Reply parses(const std::vector<std::string>& s, const std::map<std::string, std::string>& query);
    Reply encounter(const std::vector<std::string>& s, const std::map<std::string, std::string>& query);
    Reply report(const std::string& code);
    Reply worldRankings(const std::string& id, const std::map<std::string, std::string>& query);
    Reply fight(const std::string& code, const std::string& id, const std::string& what,
                const std::map<std::string, std::string>& query);

    // The zone list of an expansion (0: every zone), through the cache.
    Checked<nlohmann::json> zoneList(int64_t expansion);
    // How long an answer about a report stays true, from when it ended.
    int64_t reportLifetime(const nlohmann::json& report) const;

    const Clock& clock_;
    WclSettings settings_;
    WclUpstream upstream_;
    WclCache cache_;
};

}  // namespace velmora::cloudservice
