#pragma once
// One description per JSON record drives both its writing and its lenient
// reading: a table of fields, each with its key, its member and when it is
// written. Writing follows the table's order (which ordered_json keeps);
// reading is core/json_read.hpp's. Heavy include: only the sources that encode
// records use it, never a widely included header.

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_read.hpp"

namespace velmora::jsonrecord {

// When a field is written. Any other rule is a predicate on the whole record,
// for an omission that looks beyond the field itself.
struct Always {};     // every time; an empty optional as null
struct OmitEmpty {};  // unless empty, zero, false or an empty optional
inline constexpr Always always{};
inline constexpr OmitEmpty omitEmpty{};

// The member as it is; other converters change what is written (never what is
// read), e.g. replacing broken UTF-8 or giving a nested record another form.
struct AsIs {
    template <typename T>
    constexpr const T& operator()(const T& value) const {
        return value;
    }
};

template <typename Record, typename Member, typename Rule, typename Convert>
struct Field {
    using record_type = Record;
    std::string_view key;
    Member Record::*member;
    Rule rule;
    Convert convert;
};

template <typename Record, typename Member, typename Rule = Always, typename Convert = AsIs>
constexpr Field<Record, Member, Rule, Convert> field(std::string_view key, Member Record::*member,
                                                     Rule rule = {}, Convert convert = {}) {
    return {key, member, rule, convert};
}

template <typename Record, typename... Fields>
struct Description {
    std::string_view name;  // the record as the reader's messages name it
    std::tuple<Fields...> fields;
};

template <typename Record, typename... Fields>
constexpr Description<Record, Fields...> describe(std::string_view name, Fields... fields) {
    static_assert((std::same_as<typename Fields::record_type, Record> && ...), "a field of another record");
    return {name, std::tuple<Fields...>(fields...)};
}

template <typename T>
inline constexpr bool isOptional = false;
template <typename T>
inline constexpr bool isOptional<std::optional<T>> = true;

namespace detail {

template <typename T>
bool isSet(const T& value) {
    if constexpr (isOptional<T>) {
        return value.has_value();
    } else if constexpr (requires { value.empty(); }) {
        return !value.empty();
    } else {
        static_assert(std::is_arithmetic_v<T>, "omitEmpty needs a container, an optional or a number");
        return value != T{};
    }
}

}  // namespace detail

// Whether the field's rule writes it for this record.
template <typename Record, typename F>
bool writes(const F& field, const Record& record) {
    using Rule = decltype(field.rule);
    if constexpr (std::same_as<Rule, Always>) {
        return true;
    } else if constexpr (std::same_as<Rule, OmitEmpty>) {
        return detail::isSet(record.*field.member);
    } else {
        return std::invoke(field.rule, record);
    }
}

namespace detail {

template <typename Json, typename T>
void put(Json& slot, const T& value) {
    if constexpr (isOptional<T>) {
        if (value) {
            put(slot, *value);
        } else {
            slot = nullptr;
        }
    } else {
        slot = value;
    }
}

template <typename Json, typename Record, typename F>
void writeField(Json& j, const Record& record, const F& field) {
    if (!writes(field, record)) return;
    put(j[std::string(field.key)], std::invoke(field.convert, record.*field.member));
}

}  // namespace detail

// Replaces j with the record's object.
template <typename Json, typename Record, typename... Fields>
void write(Json& j, const Record& record, const Description<Record, Fields...>& description) {
    j = Json::object();
    std::apply([&](const auto&... field) { (detail::writeField(j, record, field), ...); },
               description.fields);
}

// Reads the fields present in j into record: null leaves it as it is, unknown
// keys are ignored, a value of the wrong type throws jsonread::DecodeError.
template <typename Record, typename... Fields>
void read(const nlohmann::json& j, Record& record, const Description<Record, Fields...>& description) {
    if (!jsonread::isRecord(j, description.name)) return;
    std::apply([&](const auto&... field) { (jsonread::field(j, field.key, record.*field.member), ...); },
               description.fields);
}

// A record or a list of them as a value, for a form other than their to_json.
template <typename Json = nlohmann::json, typename Record, typename... Fields>
Json encode(const Record& record, const Description<Record, Fields...>& description) {
    Json j;
    write(j, record, description);
    return j;
}

template <typename Json = nlohmann::json, typename Record, typename... Fields>
Json encodeAll(const std::vector<Record>& records, const Description<Record, Fields...>& description) {
    Json list = Json::array();
    for (const auto& record : records) list.push_back(encode<Json>(record, description));
    return list;
}

}  // namespace velmora::jsonrecord
