#pragma once

// A component type's properties, declared once: the template reader sets them from a
// template's component object and Node::Clone copies them onto a fresh instance.
//
//     ComponentTypes::Instance().Declare<Image>("Image")
//         .Base(graphicFields)
//         .Field("sprite", &Image::sprite)
//         .Field("imageType", &Image::type, {{"simple", Image::Type::Simple}, {"sliced", Image::Type::Sliced}})
//         .Copied(&Image::uvRect);
//
// A property missing from a template leaves the field as the constructor made it, unless the
// field names a template default. Widgets a component finds below its node are kept as paths
// (std::optional<std::string>: unset, or "" for the node itself) and bound when it wakes, so
// a copy binds its own tree's widgets, never the original's.

#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

class Component;
class Font;
class Texture;

// A scalar as a template writes it; numbers arrive as int when they are whole.
using FieldValue = std::variant<bool, int, double, std::string>;

// Where field values come from (a template's component object). Each Read leaves out
// untouched and answers false when the key is missing or holds the wrong kind of value.
class FieldSource {
public:
    virtual ~FieldSource() = default;
    virtual std::optional<FieldValue> Value(const char* key) const = 0;
    virtual bool Read(const char* key, float& out) const = 0;
    virtual bool Read(const char* key, int& out) const = 0;
    virtual bool Read(const char* key, uint32_t& out) const = 0;
    virtual bool Read(const char* key, bool& out) const = 0;
    virtual bool Read(const char* key, std::string& out) const = 0;
    virtual bool Read(const char* key, std::optional<std::string>& out) const = 0;
    virtual bool Read(const char* key, std::vector<std::string>& out) const = 0;
    virtual bool Read(const char* key, Color& out) const = 0;
    virtual bool Read(const char* key, std::vector<Color>& out) const = 0;
    virtual bool Read(const char* key, Vec2& out) const = 0;
    virtual bool Read(const char* key, Vec4& out) const = 0;
    virtual bool Read(const char* key, std::shared_ptr<Texture>& out) const = 0;
    // An array of texture names, or key.0, key.1, ... up to the first missing index.
    virtual bool Read(const char* key, std::vector<std::shared_ptr<Texture>>& out) const = 0;
    // The font comes from the source's context, whatever the key.
    virtual bool Read(const char* key, std::shared_ptr<Font>& out) const = 0;
};

// The template values an enumeration field takes: strings, booleans or whole numbers.
template <class E>
struct FieldName {
    FieldValue value;
    E e;
};
template <class E>
using FieldNames = std::vector<FieldName<E>>;

namespace detail {

void WarnUnknownName(const char* key);

template <class E>
bool ReadName(const FieldSource& source, const char* key, const FieldNames<E>& names, E& out) {
    const std::optional<FieldValue> value = source.Value(key);
    if (!value)
        return false;
    for (const auto& n : names)
        if (n.value == *value) {
            out = n.e;
            return true;
        }
    WarnUnknownName(key);
    return false;
}

} // namespace detail

// One property: how a source sets it and how a copy takes it (either may be empty).
struct FieldEntry {
    std::string key;
    std::function<void(Component&, const FieldSource&)> read;
    std::function<void(const Component&, Component&)> copy;
};

class FieldTableBase {
public:
    virtual ~FieldTableBase() = default;
    const std::vector<FieldEntry>& Entries() const { return entries; }
    void Clear() { entries.clear(); }
    void ReadInto(Component& c, const FieldSource& source) const {
        for (const auto& e : entries)
            if (e.read)
                e.read(c, source);
    }
    void CopyInto(const Component& from, Component& to) const {
        for (const auto& e : entries)
            if (e.copy)
                e.copy(from, to);
    }

protected:
    std::vector<FieldEntry> entries;
};

template <class T>
class FieldTable : public FieldTableBase {
public:
    // A member under key.
    template <class C, class M>
        requires std::is_base_of_v<C, T>
    FieldTable& Field(const char* key, M C::*member) {
        return Add(key, member, [member, k = std::string(key)](T& t, const FieldSource& s) { s.Read(k.c_str(), t.*member); });
    }
    // The template default stands in for a missing key.
    template <class C, class M>
        requires std::is_base_of_v<C, T>
    FieldTable& Field(const char* key, M C::*member, std::type_identity_t<M> templateDefault) {
        return Add(key, member, [member, k = std::string(key), templateDefault](T& t, const FieldSource& s) {
            if (!s.Read(k.c_str(), t.*member))
                t.*member = templateDefault;
        });
    }
    // A value chosen by name (an enumeration).
    template <class C, class M>
        requires std::is_base_of_v<C, T>
    FieldTable& Field(const char* key, M C::*member, FieldNames<std::type_identity_t<M>> names) {
        return Add(key, member, [member, k = std::string(key), names = std::move(names)](T& t, const FieldSource& s) {
            detail::ReadName(s, k.c_str(), names, t.*member);
        });
    }
    // A value behind a getter and a setter (member functions or callables).
    template <class Get, class Set>
    FieldTable& Property(const char* key, Get get, Set set) {
        using V = std::remove_cvref_t<std::invoke_result_t<Get, const T&>>;
        FieldEntry e;
        e.key = key;
        e.read = [get, set, k = std::string(key)](Component& c, const FieldSource& s) {
            T& t = static_cast<T&>(c);
            V value = std::invoke(get, std::as_const(t));
            if (s.Read(k.c_str(), value))
                std::invoke(set, t, std::move(value));
        };
        e.copy = [get, set](const Component& from, Component& to) {
            std::invoke(set, static_cast<T&>(to), std::invoke(get, static_cast<const T&>(from)));
        };
        entries.push_back(std::move(e));
        return *this;
    }
    // State that code sets and a copy keeps, which templates do not name.
    template <class C, class M>
        requires std::is_base_of_v<C, T>
    FieldTable& Copied(M C::*member) {
        FieldEntry e;
        e.copy = [member](const Component& from, Component& to) { static_cast<T&>(to).*member = static_cast<const T&>(from).*member; };
        entries.push_back(std::move(e));
        return *this;
    }
    // The properties of a base class (ComponentTypes::DeclareBase). Its entries cast the
    // component to the base, which a T is.
    template <class B>
        requires std::is_base_of_v<B, T>
    FieldTable& Base(const FieldTable<B>& base) {
        entries.insert(entries.end(), base.Entries().begin(), base.Entries().end());
        return *this;
    }

private:
    template <class C, class M, class Read>
    FieldTable& Add(const char* key, M C::*member, Read read) {
        FieldEntry e;
        e.key = key;
        e.read = [read = std::move(read)](Component& c, const FieldSource& s) { read(static_cast<T&>(c), s); };
        e.copy = [member](const Component& from, Component& to) { static_cast<T&>(to).*member = static_cast<const T&>(from).*member; };
        entries.push_back(std::move(e));
        return *this;
    }
};

} // namespace Engine
