#pragma once

// The one way records become JSON and back. A record is a struct with public fields that
// lists them once:
//
//     static constexpr auto Fields() { return std::make_tuple(Field("n", &LevelData::n), ...); }
//
// Writing emits one member per field in that order; reading matches members by exact name,
// skips members the record does not declare, leaves missing fields at their initial values,
// and fails on a value of the wrong type (an int must be a whole number in range, written
// 4 or 4.0). A date not in the stored form reads as missing: one bad member must not cost
// the whole record.

#include "engine/core/DateTime.h"
#include "engine/core/OrderedMap.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Brimora::Utility {

using Json = nlohmann::ordered_json;

template <class C, class M>
struct FieldDef {
    const char* name;
    M C::*member;
};

template <class C, class M>
constexpr FieldDef<C, M> Field(const char* name, M C::*member) {
    return {name, member};
}

template <class T>
concept Record = requires { T::Fields(); };

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOrderedMap : std::false_type {};
template <class V>
struct IsOrderedMap<Engine::OrderedMap<std::string, V>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

inline std::optional<Engine::DateTime> ReadDate(const Json& j) {
    return j.is_string() ? Engine::DateTime::Parse(j.get_ref<const std::string&>()) : std::nullopt;
}
} // namespace detail

template <class T>
Json ToJson(const T& value) {
    if constexpr (Record<T>) {
        Json j = Json::object();
        std::apply([&](const auto&... f) { ((j[f.name] = ToJson(value.*(f.member))), ...); }, T::Fields());
        return j;
    } else if constexpr (std::is_same_v<T, Engine::DateTime>) {
        return value.ToString();
    } else if constexpr (detail::IsVector<T>::value) {
        Json j = Json::array();
        for (const auto& item : value)
            j.push_back(ToJson(item));
        return j;
    } else if constexpr (detail::IsOrderedMap<T>::value) {
        Json j = Json::object();
        for (const auto& [k, v] : value)
            j[k] = ToJson(v);
        return j;
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? ToJson(*value) : Json(nullptr);
    } else {
        static_assert(std::is_same_v<T, int> || std::is_same_v<T, bool> || std::is_same_v<T, std::string>,
                      "no JSON form for this field type");
        return value;
    }
}

// Reads into out; false when a value has the wrong type (out is then partly written).
template <class T>
bool FromJson(const Json& j, T& out) {
    if constexpr (Record<T>) {
        if (!j.is_object())
            return false;
        bool ok = true;
        std::apply(
            [&](const auto&... f) {
                ((ok = ok && [&] {
                     auto it = j.find(f.name);
                     return it == j.end() || FromJson(*it, out.*(f.member));
                 }()),
                 ...);
            },
            T::Fields());
        return ok;
    } else if constexpr (std::is_same_v<T, int>) {
        if (j.is_number_float()) {
            const double v = j.get<double>();
            if (!(v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max())) ||
                std::trunc(v) != v)
                return false;
            out = static_cast<int>(v);
            return true;
        }
        if (!j.is_number_integer())
            return false;
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > std::uint64_t(std::numeric_limits<int>::max()))
                return false;
            out = static_cast<int>(v);
            return true;
        }
        auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(v);
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean())
            return false;
        out = j.get<bool>();
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_null()) {
            out.clear();
            return true;
        }
        if (!j.is_string())
            return false;
        out = j.get<std::string>();
        return true;
    } else if constexpr (std::is_same_v<T, Engine::DateTime>) {
        if (auto parsed = detail::ReadDate(j))
            out = *parsed;
        return true;
    } else if constexpr (detail::IsVector<T>::value) {
        out.clear();
        if (j.is_null())
            return true;
        if (!j.is_array())
            return false;
        out.reserve(j.size());
        for (const auto& item : j) {
            typename T::value_type v{};
            if (!FromJson(item, v))
                return false;
            out.push_back(std::move(v));
        }
        return true;
    } else if constexpr (detail::IsOrderedMap<T>::value) {
        out.Clear();
        if (j.is_null())
            return true;
        if (!j.is_object())
            return false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            using V = std::remove_cvref_t<decltype(*out.Find(it.key()))>;
            if constexpr (std::is_same_v<V, Engine::DateTime>) {
                // A bad date is as if that key had never been recorded.
                if (auto parsed = detail::ReadDate(it.value()))
                    out.Set(it.key(), *parsed);
            } else {
                V v{};
                if (!FromJson(it.value(), v))
                    return false;
                out.Set(it.key(), std::move(v));
            }
        }
        return true;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        typename T::value_type v{};
        if (!FromJson(j, v))
            return false;
        out = std::move(v);
        return true;
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this field type");
        return false;
    }
}

// Compact text ({"a":1} without spaces); none when the value cannot be written (for
// example a string that is not valid UTF-8).
template <class T>
std::optional<std::string> Serialize(const T& value) {
    try {
        return ToJson(value).dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The record of a JSON text, or none when the text does not parse or a value has the
// wrong type.
template <class T>
std::optional<T> Deserialize(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    T value{};
    if (!FromJson(j, value))
        return std::nullopt;
    return value;
}

} // namespace Brimora::Utility
