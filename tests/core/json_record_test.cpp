#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_record.hpp"

namespace velmora::jsonrecord {
namespace {

using nlohmann::json;

struct Item {
    int64_t ID = 0;
    std::string Name;
    bool operator==(const Item&) const = default;
};

struct Bag {
    std::string Owner;
    int64_t Slots = 0;
    bool Locked = false;
    std::vector<Item> Items;
    std::vector<std::string> Tags;
    bool operator==(const Bag&) const = default;
};

// clang-format off
constexpr auto kItem = describe<Item>("Item",
    field("id", &Item::ID),
    field("name", &Item::Name, omitEmpty));

constexpr auto kBag = describe<Bag>("Bag",
    field("owner", &Bag::Owner),
    field("slots", &Bag::Slots, omitEmpty),
    field("locked", &Bag::Locked, omitEmpty),
    field("items", &Bag::Items, omitEmpty),
    field("tags", &Bag::Tags));
// clang-format on

void to_json(json& j, const Item& v) { write(j, v, kItem); }
void from_json(const json& j, Item& v) { read(j, v, kItem); }
void to_json(json& j, const Bag& v) { write(j, v, kBag); }
void from_json(const json& j, Bag& v) { read(j, v, kBag); }

// Write-only: an optional, a predicate on the record and a converter.
struct Listing {
    std::string Seller;
    std::optional<int64_t> Buyout;
    bool Sold = false;
    std::string Note;
    double Change = 0;
};

// clang-format off
constexpr auto kListing = describe<Listing>("Listing",
    field("seller", &Listing::Seller),
    field("buyout", &Listing::Buyout),
    field("buyoutIfSet", &Listing::Buyout, omitEmpty),
    field("note", &Listing::Note, [](const Listing& l) { return l.Sold; }),
    field("change", &Listing::Change, omitEmpty, [](double v) { return v * 100; }));
// clang-format on

TEST(JsonRecord, WriteLeavesOutEmptyFieldsByTheirRule) {
    struct Case {
        const char* name;
        Bag bag;
        const char* expected;
    };
    const Case cases[] = {
        {"defaults", {}, R"({"owner":"","tags":[]})"},
        {"zero and false are empty", {"Ann", 0, false, {}, {"a"}}, R"({"owner":"Ann","tags":["a"]})"},
        {"set fields", {"Ann", 16, true, {{7, ""}}, {}},
         R"({"items":[{"id":7}],"locked":true,"owner":"Ann","slots":16,"tags":[]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(json(c.bag).dump(), c.expected) << c.name;
}

TEST(JsonRecord, WriteFollowsTheTableOrderAndItsRules) {
    struct Case {
        const char* name;
        Listing listing;
        const char* expected;
    };
    const Case cases[] = {
        {"absent optional is null unless omitted", {"Bo", std::nullopt, false, "x", 0},
         R"({"seller":"Bo","buyout":null})"},
        {"present optional", {"Bo", 0, false, "", 0}, R"({"seller":"Bo","buyout":0,"buyoutIfSet":0})"},
        {"predicate on the record", {"Bo", std::nullopt, true, "", 0.5},
         R"({"seller":"Bo","buyout":null,"note":"","change":50.0})"},
    };
    for (const auto& c : cases) {
        nlohmann::ordered_json j;
        write(j, c.listing, kListing);
        EXPECT_EQ(j.dump(), c.expected) << c.name;
        EXPECT_EQ(json::parse(j.dump()), encode(c.listing, kListing)) << c.name;
    }
}

TEST(JsonRecord, ReadKeepsWhatIsMissingAndRefusesWrongTypes) {
    const Bag start{"kept", 4, true, {{1, "one"}}, {"t"}};
    struct Case {
        const char* name;
        const char* input;
        Bag expected;
        const char* error;  // "" when the read succeeds
        const char* key;
    };
    const Case cases[] = {
        {"null record", "null", start, "", ""},
        {"missing, null and unknown keys", R"({"slots":null,"other":[1]})", start, "", ""},
        {"read keys replace", R"({"owner":"Ann","items":[null,{"id":2,"name":"two"}],"tags":[]})",
         {"Ann", 4, true, {{}, {2, "two"}}, {}}, "", ""},
        {"wrong type", R"({"owner":5})", start,
         R"(cannot decode "owner": expected string, got number)", "owner"},
        {"wrong type in a nested record", R"({"items":[{"id":"x"}]})", start,
         R"(cannot decode "id": expected integer, got string)", "id"},
        {"not an object", "[1]", start, R"(cannot decode "Bag": expected object, got array)", "Bag"},
        {"beyond 64 bits", R"({"slots":18446744073709551615})", start,
         R"(cannot decode "slots": expected 64-bit integer, got number)", "slots"},
    };
    for (const auto& c : cases) {
        Bag bag = start;
        try {
            read(json::parse(c.input), bag, kBag);
            EXPECT_STREQ(c.error, "") << c.name;
            EXPECT_EQ(bag, c.expected) << c.name;
        } catch (const jsonread::DecodeError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.name;
            EXPECT_EQ(e.key, c.key) << c.name;
        }
    }
}

TEST(JsonRecord, NestedRecordsRoundTrip) {
    const Bag bag{"Ann", 16, false, {{7, "Runecloth"}, {8, ""}}, {"trade", "bank"}};
    const json written = bag;
    EXPECT_EQ(written.dump(),
              R"({"items":[{"id":7,"name":"Runecloth"},{"id":8}],"owner":"Ann","slots":16,)"
              R"("tags":["trade","bank"]})");
    EXPECT_EQ(written.get<Bag>(), bag);
    EXPECT_EQ(encodeAll(bag.Items, kItem), written["items"]);
}

}  // namespace
}  // namespace velmora::jsonrecord
