#pragma once
// JSON forms of the data-file copies, as the page reads them.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "backup/data_file_backups.hpp"

namespace velmora::backup {

// Every kept copy of one game account.
struct AccountCopies {
    std::string account;
    std::vector<DataFileCopy> copies;  // newest first
};

void to_json(nlohmann::json& out, const DataFileCopy& copy);
void to_json(nlohmann::json& out, const WipeReport& report);
void to_json(nlohmann::json& out, const AccountCopies& account);
void to_json(nlohmann::json& out, const RestoreOutcome& outcome);

}  // namespace velmora::backup
