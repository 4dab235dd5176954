/*
 * Turns the loaded account into upload records and sends them through the client, characters first
 * and then the auction scan. CloudSync drives both the automatic and the requested sync through
 * the same upload step, which gathers failures into one text, and record() turns that text into
 * the status. The attempt time, last success and last error are shared between threads under mu_,
 * which is held only for the bookkeeping and not while the requests run.
 */
#include "cloud/sync.hpp"

#include "cloud/client.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "model/account.hpp"

namespace velmora::cloud {

namespace {

// clang-format off
constexpr auto kSyncStatus = jsonrecord::describe<SyncStatus>("SyncStatus",
    jsonrecord::field("isAuthenticated", &SyncStatus::IsAuthenticated),
    jsonrecord::field("lastSync", &SyncStatus::LastSync),
    jsonrecord::field("lastError", &SyncStatus::LastError, jsonrecord::omitEmpty));
// clang-format on

}  // namespace

// A fresh status is written as isAuthenticated false and lastSync 0; lastError appears only once
// there is a text to show.
void to_json(nlohmann::json& j, const SyncStatus& status) { jsonrecord::write(j, status, kSyncStatus); }

// Each entry is dereferenced without a check, so the map must not hold null characters. The main
// character is matched by map key, not by the character's Name, and at most one record can be
// marked.
std::vector<CharacterSyncRequest> characterSyncRequests(const model::AccountData& account,
                                                        std::string_view mainCharacter) {
    std::vector<CharacterSyncRequest> out;
    out.reserve(account.Characters.size());
    for (const auto& [key, character] : account.Characters) {
        CharacterSyncRequest request{.Name = character->Name,
                                     .Realm = character->Realm,
                                     .Faction = character->Faction,
                                     .Race = character->Race,
                                     .ClassName = character->Class,
                                     .Level = character->Level,
                                     .Professions = {},
                                     .Gold = character->Money,
                                     .IsMain = key == mainCharacter};
        for (const auto& [name, profession] : character->Professions) {
            request.Professions.emplace(name, ProfessionSkill{profession.Skill, profession.MaxSkill});
        }
        out.push_back(std::move(request));
    }
    return out;
}

// Quantity goes out as 0 for every item, and the item's own ItemID is sent rather than the map
// key.
PriceSyncRequest priceSyncRequest(const model::AHPrices& scan) {
    PriceSyncRequest request{.Realm = scan.Realm, .Faction = scan.Faction, .ScanTime = scan.ScanTime, .Items = {}};
    request.Items.reserve(scan.Items.size());
    for (const auto& [id, item] : scan.Items) {
        request.Items.push_back({.ItemID = item.ItemID, .Name = item.Name, .Price = item.CurrentPrice, .Quantity = 0});
    }
    return request;
}

// An account without characters is still sent, as an empty list. The log gets the bare error, the
// caller the one prefixed with "character sync".
Status syncCharactersBlocking(const Client& client, const model::AccountData& account,
                              std::string_view mainCharacter) {
    const auto characters = characterSyncRequests(account, mainCharacter);
    if (auto sent = client.SyncCharacters(characters); !sent) {
        log::info("[Sync] Character sync failed: {}", sent.error().message());
        return failWrapped("character sync", sent.error());
    }
    log::info("[Sync] Characters synced: {}", characters.size());
    return {};
}

Status syncPricesBlocking(const Client& client, const model::AHPrices& scan) {
    const auto request = priceSyncRequest(scan);
    if (auto sent = client.SyncPrices(request); !sent) {
        log::info("[Sync] Price sync failed: {}", sent.error().message());
        return failWrapped("price sync", sent.error());
    }
    log::info("[Sync] Prices synced: {} items for {}-{}", request.Items.size(), scan.Realm, scan.Faction);
    return {};
}

namespace {

// Builds "a; b" from "a" and "b"; an empty part adds no separator.
void join(std::string& errors, const std::string& next) {
    if (next.empty()) return;
    if (!errors.empty()) errors += "; ";
    errors += next;
}

}  // namespace

// A failed character upload does not stop the price upload. If both fail, the result reads like
// "character sync: x; price sync: y". An unset mainCharacter callback counts as an empty key.
std::string CloudSync::upload(const Client& client, const model::AccountData& account,
                              const MainCharacter& mainCharacter, bool manual) {
    std::string errors;
    if (auto characters = syncCharactersBlocking(client, account, mainCharacter ? mainCharacter() : ""); !characters)
        join(errors, characters.error().message());

    // Having no scan to send is not an error, so only a character failure can be reported here.
    if (!account.AHPrices || account.AHPrices->Items.empty()) return errors;
    const model::AHPrices& scan = *account.AHPrices;
    if (scan.Realm.empty() || scan.Faction.empty()) {
        // A requested sync puts the skip into the status, while an automatic one only logs it and
        // leaves the error text as it was.
        if (manual) {
            join(errors, "price sync skipped - missing realm or faction in scan data");
        } else {
            log::info("[Sync] Skipping price sync - missing realm ({}) or faction ({})", text::quote(scan.Realm),
                      text::quote(scan.Faction));
        }
        return errors;
    }
    if (auto prices = syncPricesBlocking(client, scan); !prices) join(errors, prices.error().message());
    return errors;
}

void CloudSync::record(const std::string& errors) {
    // Caller holds mu_.
    if (!errors.empty()) {
        // lastCloudSync_ stays untouched, so the status can show an older success beside the newer
        // error.
        lastSyncError_ = errors;
        return;
    }
    lastCloudSync_ = clock_.now();
    lastSyncError_.clear();
}

void CloudSync::syncToCloud(const Client* client, const model::AccountData& account,
                            const MainCharacter& mainCharacter) {
    if (!client || client->GetAuthToken().empty()) return;
    {
        std::lock_guard lock(mu_);
        const int64_t now = clock_.now();
        const int64_t since = now - lastSyncAttempt_;
        // Zero means no attempt yet, so the first call passes. After an attempt at 1000, a call at
        // 1045 is skipped (45 < 60) and one at 1060 goes through.
        if (lastSyncAttempt_ != 0 && since < kSyncThrottleSeconds) {
            log::info("[Sync] Throttled - last attempt was {} seconds ago", since);
            return;
        }
        // Claimed before the lock is released, so a second thread arriving during the upload is
        // throttled. Failed attempts count too.
        lastSyncAttempt_ = now;
    }
    const std::string errors = upload(*client, account, mainCharacter, false);
    std::lock_guard lock(mu_);
    record(errors);
}

Result<SyncStatus> CloudSync::triggerCloudSync(const Client* client, const Loader& load,
                                               const MainCharacter& mainCharacter) {
    if (!client || client->GetAuthToken().empty()) return fail("not connected - waiting for server authentication");
    auto account = load();
    if (!account) {
        {
            // A load failure leaves lastSyncAttempt_ alone, so it does not hold back the next
            // automatic sync.
            std::lock_guard lock(mu_);
            lastSyncError_ = account.error().message();
        }
        return failWrapped("failed to load account data", account.error());
    }
    const std::string errors = upload(*client, *account, mainCharacter, true);
    {
        // This scope must close before status() runs: that locks mu_ again, and std::mutex is not
        // recursive.
        std::lock_guard lock(mu_);
        lastSyncAttempt_ = clock_.now();
        record(errors);
    }
    return status(client);
}

SyncStatus CloudSync::status(const Client* client) const {
    std::lock_guard lock(mu_);
    return {client && !client->GetAuthToken().empty(), lastCloudSync_, lastSyncError_};
}

}  // namespace velmora::cloud
