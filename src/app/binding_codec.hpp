#pragma once
// Typed decoding of a bound call's JSON arguments into an operation's parameter
// types, and encoding of its answer. Included only by binding sources.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace velmora::binding {

using nlohmann::json;

// A type name as the page's programmer knows it, for decoding messages.
template <typename T>
struct Codec {
    static constexpr const char* name = "object";
    // Records decode through their own from_json; `null` gives an empty record.
    static std::optional<T> decode(const json& value) {
        if (value.is_null()) return T{};
        if (!value.is_object()) return std::nullopt;
        try {
            return value.get<T>();
        } catch (const json::exception&) {
            return std::nullopt;
        }
    }
};

template <>
struct Codec<std::string> {
    static constexpr const char* name = "string";
    static std::optional<std::string> decode(const json& value) {
        if (value.is_null()) return std::string();
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    }
};

template <>
struct Codec<bool> {
    static constexpr const char* name = "boolean";
    static std::optional<bool> decode(const json& value) {
        if (value.is_null()) return false;
        if (!value.is_boolean()) return std::nullopt;
        return value.get<bool>();
    }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct Codec<T> {
    static constexpr const char* name = "integer";
    static std::optional<T> decode(const json& value) {
        if (value.is_null()) return T{};
        if (value.is_number_unsigned()) {
            auto n = value.get<uint64_t>();
            if (n > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
            return static_cast<T>(n);
        }
        if (value.is_number_integer()) {
            auto n = value.get<int64_t>();
            if (n < static_cast<int64_t>(std::numeric_limits<T>::min())) return std::nullopt;
            if (n > 0 && static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<T>::max()))
                return std::nullopt;
            return static_cast<T>(n);
        }
        return std::nullopt;
    }
};

template <std::floating_point T>
struct Codec<T> {
    static constexpr const char* name = "number";
    static std::optional<T> decode(const json& value) {
        if (value.is_null()) return T{};
        if (!value.is_number()) return std::nullopt;
        return value.get<T>();
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static constexpr const char* name = "array";
    static std::optional<std::vector<T>> decode(const json& value) {
        if (value.is_null()) return std::vector<T>{};
        if (!value.is_array()) return std::nullopt;
        std::vector<T> out;
        out.reserve(value.size());
        for (const auto& element : value) {
            auto decoded = Codec<T>::decode(element);
            if (!decoded) return std::nullopt;
            out.push_back(std::move(*decoded));
        }
        return out;
    }
};

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<std::expected<T, Error>> : std::true_type {
    using value_type = T;
};

// The TypeScript name of a parameter or answer type, for the page's generated
// declarations. Left undefined for records: each bound record names itself
// (see Record), so an operation on an unnamed record does not compile.
template <typename T>
struct TypeScript;

template <>
struct TypeScript<std::string> {
    static std::string name() { return "string"; }
};
template <>
struct TypeScript<bool> {
    static std::string name() { return "boolean"; }
};
template <typename T>
    requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>)
struct TypeScript<T> {
    static std::string name() { return "number"; }
};
template <typename T>
struct TypeScript<std::vector<T>> {
    static std::string name() { return TypeScript<T>::name() + "[]"; }
};
template <typename T>
struct TypeScript<std::optional<T>> {
    static std::string name() { return TypeScript<T>::name() + " | null"; }
};

// A record's name in the page's records module: `struct TypeScript<X> : Record<"X"> {};`
template <std::size_t N>
struct RecordName {
    char text[N];
    constexpr RecordName(const char (&name)[N]) {  // implicit: written as a string literal
        for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
    }
};
template <RecordName Name>
struct Record {
    static std::string name() { return std::string("R.") + Name.text; }
};

// An operation's parameter and answer types as the page sees them.
struct Signature {
    std::vector<std::string> parameters;
    std::string answer;  // "null" for an operation without an answer
};

template <typename R>
std::string answerTypeName() {
    if constexpr (std::is_void_v<R> || std::is_same_v<R, Status>) {
        return "null";
    } else if constexpr (IsResult<R>::value) {
        return TypeScript<typename IsResult<R>::value_type>::name();
    } else {
        return TypeScript<R>::name();
    }
}

template <typename R, typename... P>
Signature signatureOf() {
    return {{TypeScript<std::remove_cvref_t<P>>::name()...}, answerTypeName<R>()};
}

std::string argumentCountMessage(std::size_t expected, std::size_t given);
std::string argumentTypeMessage(std::size_t position, const char* typeName);

// Decodes `args` (already checked to be an array of the right length) into
// `values`; answers the message of the first argument that does not decode.
template <typename Tuple, std::size_t... I>
std::optional<std::string> decodeAll(const json& args, Tuple& values, std::index_sequence<I...>) {
    std::optional<std::string> failure;
    [[maybe_unused]] auto one = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        if (failure) return;
        using T = std::tuple_element_t<N, Tuple>;
        auto decoded = Codec<T>::decode(args[N]);
        if (!decoded) {
            failure = argumentTypeMessage(N + 1, Codec<T>::name);
            return;
        }
        std::get<N>(values) = std::move(*decoded);
    };
    (one(std::integral_constant<std::size_t, I>{}), ...);
    return failure;
}

// Runs `invoke` with the decoded arguments and turns whatever it answers
// (nothing, a value, a Status or a Result) into the call's JSON outcome.
template <typename R, typename Invoke, typename Tuple>
Result<json> invokeAndEncode(Invoke& invoke, Tuple& values) {
    auto run = [&]() -> decltype(auto) {
        return std::apply([&](auto&... v) -> R { return invoke(std::move(v)...); }, values);
    };
    if constexpr (std::is_void_v<R>) {
        run();
        return json(nullptr);
    } else if constexpr (std::is_same_v<R, Status>) {
        Status status = run();
        if (!status) return std::unexpected(status.error());
        return json(nullptr);
    } else if constexpr (IsResult<R>::value) {
        R result = run();
        if (!result) return std::unexpected(result.error());
        return json(std::move(*result));
    } else {
        return json(run());
    }
}

template <typename R, typename... P, typename Invoke>
auto makeHandler(Invoke invoke) {
    return [invoke = std::move(invoke)](const json& args) mutable -> Result<json> {
        constexpr std::size_t count = sizeof...(P);
        constexpr auto invalid = ErrorKind::InvalidArgument;
        if (!args.is_array()) return fail("arguments must be a JSON array", invalid);
        if (args.size() != count) return fail(argumentCountMessage(count, args.size()), invalid);
        std::tuple<std::remove_cvref_t<P>...> values;
        if (auto failure = decodeAll(args, values, std::make_index_sequence<count>{}))
            return fail(*failure, invalid);
        return invokeAndEncode<R>(invoke, values);
    };
}

// Reads a callable's signature when its first parameter is the application.
template <typename F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {};
template <typename C, typename R, typename A, typename... P>
struct CallableTraits<R (C::*)(A, P...) const> {
    using Answer = R;
    template <typename Invoke>
    static auto handler(Invoke invoke) {
        return makeHandler<R, P...>(std::move(invoke));
    }
    // `answer` replaces the answer's name for a callable that answers raw JSON.
    static Signature signature() { return signatureOf<R, P...>(); }
    static Signature signature(std::string answer) {
        return {{TypeScript<std::remove_cvref_t<P>>::name()...}, std::move(answer)};
    }
};
template <typename C, typename R, typename A, typename... P>
struct CallableTraits<R (C::*)(A, P...)> : CallableTraits<R (C::*)(A, P...) const> {};

}  // namespace velmora::binding
