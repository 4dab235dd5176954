#pragma once
// The account model as nlohmann::json values, for code that embeds it in a
// bigger answer (developer server, bindings, cloud records). Heavy include:
// use model/account_json.hpp where text is enough.
//
// Values built here hold valid UTF-8 only and finite numbers only, so dumping
// them with any error handler never throws.

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "model/account.hpp"

namespace velmora::model {

nlohmann::json toJsonValue(const AccountData& account);
nlohmann::json toJsonValue(const Character& character);
nlohmann::json toJsonValue(const AHPrices& prices);
nlohmann::json toJsonValue(const AHItem& item);

Result<AccountData> accountDataFromJsonValue(const nlohmann::json& value);

}  // namespace velmora::model
