/*
 * Turns the JSON of a price sync into a typed request, or into a refusal with a status and a
 * message. Realm and faction pass through the same two checks that price lookups use on their URL
 * text, so both sides arrive at the same market key. Reading stops at the first problem, and a
 * single bad item refuses the whole sync.
 */
#include "cloudservice/crowd/price_request.hpp"

#include <limits>

#include <fmt/format.h>

#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr size_t kMaxItemName = 200;
// Item IDs are held in 64 bits but accepted up to 2147483647.
constexpr int64_t kMaxItemID = std::numeric_limits<int32_t>::max();

}  // namespace

// Emptiness and length are judged after trimming, so surrounding blanks do not count towards the
// limit, which is in bytes and not in characters.
Checked<std::string> checkRealm(std::string_view realm) {
    const std::string trimmed(text::trim(realm));
    if (trimmed.empty()) return refuse(400, "invalid request: \"realm\": empty");
    if (trimmed.size() > kMaxNameBytes)
        return refuse(400, "invalid request: \"realm\": longer than 64 bytes");
    // The name may come from a URL path rather than from parsed JSON, so its encoding has to be
    // tested here. The text passes if validUtf8 gives it back unchanged.
    if (text::validUtf8(trimmed) != trimmed) return refuse(400, "invalid request: \"realm\": not UTF-8");
    if (hasControl(trimmed)) return refuse(400, "invalid request: \"realm\": contains control characters");
    return trimmed;
}

// " HORDE " becomes "Horde". The fixed spelling matters because markets are looked up by exact
// text.
Checked<std::string> checkFaction(std::string_view faction) {
    const std::string lower = text::asciiLower(text::trim(faction));
    if (lower == "alliance") return std::string("Alliance");
    if (lower == "horde") return std::string("Horde");
    if (lower == "neutral") return std::string("Neutral");
    return refuse(400, "unknown faction: use Alliance, Horde or Neutral");
}

Checked<cloud::PriceSyncRequest> readPriceSync(const json& body, const InputLimits& limits) {
    if (!body.is_object()) return refuse(400, "invalid request: expected an object");
    cloud::PriceSyncRequest out;
    auto realm = textField(body, "realm", true, kMaxNameBytes);
    if (!realm) return std::unexpected(realm.error());
    auto checkedRealm = checkRealm(*realm);
    if (!checkedRealm) return std::unexpected(checkedRealm.error());
    out.Realm = std::move(*checkedRealm);
    auto faction = textField(body, "faction", true, kMaxNameBytes);
    if (!faction) return std::unexpected(faction.error());
    auto checkedFaction = checkFaction(*faction);
    if (!checkedFaction) return std::unexpected(checkedFaction.error());
    out.Faction = std::move(*checkedFaction);
    // Optional; report() puts the server's time in place of a value of 0.
    auto scanTime = integerField(body, "scanTime", false, 0, std::numeric_limits<int64_t>::max());
    if (!scanTime) return std::unexpected(scanTime.error());
    out.ScanTime = *scanTime;

    auto items = body.find("items");
    if (items == body.end() || !items->is_array()) return invalid("items", "expected an array");
    // Tested before the reserve and the loop, so an oversized list costs no further memory or
    // work.
    if (items->size() > limits.maxItems) {
        return refuse(413, fmt::format("too many items: at most {} per sync", limits.maxItems));
    }
    out.Items.reserve(items->size());
    for (size_t i = 0; i < items->size(); ++i) {
        const json& element = (*items)[i];
        if (!element.is_object())
            return within("items", i, {400, "invalid request: \"\": expected an object"});
        cloud::PriceSyncItem item;
        auto id = integerField(element, "itemId", true, 1, kMaxItemID);
        if (!id) return within("items", i, id.error());
        item.ItemID = *id;
        // A price of 0 is valid input here; putPrices leaves such an item out later.
        auto price = integerField(element, "price", true, 0, kMaxMoney);
        if (!price) return within("items", i, price.error());
        item.Price = *price;
        auto quantity = integerField(element, "quantity", false, 0, 1'000'000);
        if (!quantity) return within("items", i, quantity.error());
        item.Quantity = *quantity;
        // An item may come without a name, and storing it then keeps the name already known.
        auto name = textField(element, "name", false, kMaxItemName);
        if (!name) return within("items", i, name.error());
        item.Name = std::move(*name);
        out.Items.push_back(std::move(item));
    }
    return out;
}

}  // namespace velmora::cloudservice
