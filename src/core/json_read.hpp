#pragma once
// Lenient reading of received JSON records: unknown keys are ignored, missing
// and null keys leave the field as it is, a value of the wrong type throws
// DecodeError naming the key. Heavy include (nlohmann/json): only sources that
// read records use it.

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace velmora::jsonread {

using nlohmann::json;

struct DecodeError : std::runtime_error {
    DecodeError(std::string_view name, const std::string& message) : std::runtime_error(message), key(name) {}
    std::string key;  // the key (or record name) whose value did not fit
};

[[noreturn]] inline void mismatch(std::string_view key, std::string_view expected, const json& value) {
    throw DecodeError(key, fmt::format("cannot decode \"{}\": expected {}, got {}", key, expected, value.type_name()));
}

// A record's own value: null leaves it empty, anything but an object throws.
inline bool isRecord(const json& j, std::string_view what) {
    if (j.is_null()) return false;
    if (!j.is_object()) mismatch(what, "object", j);
    return true;
}

template <typename T>
void value(const json& v, std::string_view key, std::vector<T>& out);
template <typename T>
void value(const json& v, std::string_view key, std::map<std::string, T>& out);

inline void value(const json& v, std::string_view key, std::string& out) {
    if (!v.is_string()) mismatch(key, "string", v);
    out = v.get<std::string>();
}

inline void value(const json& v, std::string_view key, bool& out) {
    if (!v.is_boolean()) mismatch(key, "boolean", v);
    out = v.get<bool>();
}

inline void value(const json& v, std::string_view key, int64_t& out) {
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            mismatch(key, "64-bit integer", v);
        out = static_cast<int64_t>(v.get<uint64_t>());
        return;
    }
    if (!v.is_number_integer()) mismatch(key, "integer", v);
    out = v.get<int64_t>();
}

// Records decode through their from_json (found by argument-dependent lookup).
template <typename T>
    requires std::is_class_v<T>
void value(const json& v, std::string_view, T& out) {
    from_json(v, out);
}

template <typename T>
void value(const json& v, std::string_view key, std::vector<T>& out) {
    if (!v.is_array()) mismatch(key, "array", v);
    out.clear();
    out.reserve(v.size());
    for (const auto& element : v) {
        T item{};
        if (!element.is_null()) value(element, key, item);
        out.push_back(std::move(item));
    }
}

template <typename T>
void value(const json& v, std::string_view key, std::map<std::string, T>& out) {
    if (!v.is_object()) mismatch(key, "object", v);
    out.clear();
    for (const auto& [name, element] : v.items()) {
        T item{};
        if (!element.is_null()) value(element, key, item);
        out.emplace(name, std::move(item));
    }
}

template <typename T>
void field(const json& j, std::string_view key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    value(*it, key, out);
}

// Parses a whole body into T; a null body gives an empty T. The error text is
// the decoder's, without the library's bracketed prefix.
template <typename T>
Result<T> decode(std::string_view body) {
    T out{};
    try {
        const json parsed = json::parse(body);
        if (!parsed.is_null()) value(parsed, "response", out);
    } catch (const json::exception& e) {
        std::string_view what = e.what();
        if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string_view::npos)
            what.remove_prefix(close + 2);
        return fail(std::string(what));
    } catch (const DecodeError& e) {
        return fail(e.what());
    }
    return out;
}

}  // namespace velmora::jsonread
