#include "backup/backups_json.hpp"

#include <nlohmann/json.hpp>

#include "core/json_record.hpp"

namespace velmora::backup {
namespace {

using jsonrecord::always;
using jsonrecord::describe;
using jsonrecord::field;

// The page reads the counts flat, beside the copy's other keys.
// clang-format off
constexpr auto kDataFileCopy = describe<DataFileCopy>("DataFileCopy",
    field("id", &DataFileCopy::id),
    field("time", &DataFileCopy::time),
    field("size", &DataFileCopy::compressedSize),
    field("originalSize", &DataFileCopy::originalSize),
    field("characters", &DataFileCopy::summary, always, [](const FileSummary& s) { return s.characters; }),
    field("scanItems", &DataFileCopy::summary, always, [](const FileSummary& s) { return s.scanItems; }),
    field("scanDays", &DataFileCopy::summary, always, [](const FileSummary& s) { return s.scanDays; }),
    field("wiped", &DataFileCopy::wiped));

constexpr auto kWipeReport = describe<WipeReport>("WipeReport",
    field("account", &WipeReport::account),
    field("lostCharacters", &WipeReport::lost, always, [](const WipeLoss& l) { return l.characters; }),
    field("lostScanItems", &WipeReport::lost, always, [](const WipeLoss& l) { return l.scanItems; }),
    field("lostScanDays", &WipeReport::lost, always, [](const WipeLoss& l) { return l.scanDays; }),
    field("newestGood", &WipeReport::newestGood));

constexpr auto kAccountCopies = describe<AccountCopies>("AccountCopies",
    field("account", &AccountCopies::account),
    field("copies", &AccountCopies::copies));

constexpr auto kRestoreOutcome = describe<RestoreOutcome>("RestoreOutcome",
    field("restoredId", &RestoreOutcome::restoredId),
    field("safetyCopyId", &RestoreOutcome::safetyCopyId));
// clang-format on

}  // namespace

void to_json(nlohmann::json& out, const DataFileCopy& v) { jsonrecord::write(out, v, kDataFileCopy); }
void to_json(nlohmann::json& out, const WipeReport& v) { jsonrecord::write(out, v, kWipeReport); }
void to_json(nlohmann::json& out, const AccountCopies& v) { jsonrecord::write(out, v, kAccountCopies); }
void to_json(nlohmann::json& out, const RestoreOutcome& v) { jsonrecord::write(out, v, kRestoreOutcome); }

}  // namespace velmora::backup
