#include "backup/backups_json.hpp"

#include <nlohmann/json.hpp>

namespace velmora::backup {

void to_json(nlohmann::json& out, const DataFileCopy& copy) {
    out = {
        {"id", copy.id},
        {"time", copy.time},
        {"size", copy.compressedSize},
        {"originalSize", copy.originalSize},
        {"characters", copy.summary.characters},
        {"scanItems", copy.summary.scanItems},
        {"scanDays", copy.summary.scanDays},
        {"wiped", copy.wiped},
    };
}

void to_json(nlohmann::json& out, const WipeReport& report) {
    out = {
        {"account", report.account},
        {"lostCharacters", report.lost.characters},
        {"lostScanItems", report.lost.scanItems},
        {"lostScanDays", report.lost.scanDays},
        {"newestGood", report.newestGood},
    };
}

void to_json(nlohmann::json& out, const AccountCopies& account) {
    out = {{"account", account.account}, {"copies", account.copies}};
}

void to_json(nlohmann::json& out, const RestoreOutcome& outcome) {
    out = {{"restoredId", outcome.restoredId}, {"safetyCopyId", outcome.safetyCopyId}};
}

}  // namespace velmora::backup
