// The raid-log proxy's bound operations, with the user interface's defaults.

#include "app/app_core.hpp"
#include "app/cloud_operations.hpp"

namespace velmora {

namespace {

// One message for every operation below, so a missing client reads the same to the user interface
// whichever was called.
constexpr const char* kNoClient = "API client not initialized";

// Only an empty metric is replaced; any other text goes on unchanged, so "hps" stays "hps" and an
// unknown name is left for the client to deal with.
std::string metricOrDefault(const std::string& metric) { return metric.empty() ? "dps" : metric; }
// Works like metricOrDefault, for the fight table and graph: an empty type becomes "DamageDone",
// and "Healing" stays as it is.
std::string dataTypeOrDefault(const std::string& dataType) { return dataType.empty() ? "DamageDone" : dataType; }

}  // namespace

Result<cloud::WCLHealthResponse> CloudOperations::WCLCheckHealth() {
    // Each operation here fetches the client anew instead of keeping it in a member, and holds it
    // in a local for the length of the request. A null client is answered with an error before
    // anything is called on it.
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    return client->WCLHealthCheck();
}

Result<std::vector<cloud::WCLZone>> CloudOperations::WCLGetZones(int64_t expansionID) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // The expansion's number goes on as given, zero and negative values included.
    return client->WCLGetZones(expansionID);
}

Result<cloud::WCLCharacter> CloudOperations::WCLGetCharacter(const std::string& region,
                                                             const std::string& realm,
                                                             const std::string& name) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // Region, realm and name are passed on without trimming or changing case; an empty one is not
    // caught here.
    return client->WCLGetCharacter(region, realm, name);
}

Result<cloud::WCLCharacterParses> CloudOperations::WCLGetCharacterParses(const std::string& region,
                                                                         const std::string& realm,
                                                                         const std::string& name,
                                                                         int64_t zoneID,
                                                                         const std::string& metric) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // The metric is the only argument filled in; zoneID is forwarded even when it is 0.
    return client->WCLGetCharacterParses(region, realm, name, zoneID, metricOrDefault(metric));
}

Result<cloud::WCLEncounterRankings> CloudOperations::WCLGetEncounterRankings(const std::string& region,
                                                                             const std::string& realm,
                                                                             const std::string& name,
                                                                             int64_t encounterID,
                                                                             const std::string& metric) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // Uses the same default as WCLGetCharacterParses, so leaving the metric empty in both calls
    // gives figures for the same metric.
    return client->WCLGetEncounterRankings(region, realm, name, encounterID, metricOrDefault(metric));
}

Result<cloud::WCLReport> CloudOperations::WCLGetReport(const std::string& code) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // The report code is passed on as typed; an empty code is not turned away here.
    return client->WCLGetReport(code);
}

Result<cloud::WCLWorldRankings> CloudOperations::WCLGetWorldRankings(int64_t encounterID,
                                                                     const std::string& className,
                                                                     const std::string& specName,
                                                                     const std::string& metric,
                                                                     int64_t page) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // Pages count from 1, so a page left at 0, or a negative one, asks for the first: 0 and -3
    // become 1, while 4 stays 4. There is no upper limit here.
    return client->WCLGetWorldRankings(encounterID, className, specName, metricOrDefault(metric),
                                       page <= 0 ? 1 : page);
}

Result<cloud::WCLFightSummary> CloudOperations::WCLGetFightSummary(const std::string& code, int64_t fightID,
                                                                   const std::string& playerName) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // No default stands in for playerName: an empty name reaches the client as empty.
    return client->WCLGetFightSummary(code, fightID, playerName);
}

Result<cloud::WCLFightTable> CloudOperations::WCLGetFightTable(const std::string& code, int64_t fightID,
                                                               const std::string& dataType,
                                                               int64_t sourceID) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // The type is filled in but sourceID is not, so a 0 from the user interface reaches the client
    // as 0.
    return client->WCLGetFightTable(code, fightID, dataTypeOrDefault(dataType), sourceID);
}

Result<cloud::WCLFightGraph> CloudOperations::WCLGetFightGraph(const std::string& code, int64_t fightID,
                                                               const std::string& dataType,
                                                               int64_t sourceID) {
    auto client = core_.cloudClient();
    if (!client) return fail(kNoClient);
    // Must share its default with WCLGetFightTable, or a table and a graph asked for with an empty
    // type would show different data for the same fight.
    return client->WCLGetFightGraph(code, fightID, dataTypeOrDefault(dataType), sourceID);
}

}  // namespace velmora
