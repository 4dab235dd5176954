#pragma once
// The account model's JSON form, shared by the user interface, the local
// cache and the cloud. Integer-keyed maps are objects keyed by decimal text;
// members marked "omitted when empty" are left out when zero/empty/absent.
//
// Writing never fails: invalid UTF-8 in game texts is replaced by U+FFFD and
// non-finite floats (NaN, infinities) are written as 0, the value the model
// uses for "not recorded", so every consumer keeps seeing plain numbers.

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "model/account.hpp"

namespace velmora::model {

std::string toJson(const AccountData& account);
std::string toJson(const Character& character);
std::string toJson(const AHPrices& prices);

// Unknown members are ignored, missing ones and nulls stay empty; a member of
// the wrong JSON type (or an integer key that is not decimal) is an error.
Result<AccountData> fromJson(std::string_view json);

}  // namespace velmora::model
