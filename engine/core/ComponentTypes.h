#pragma once

// The component types the engine can make by name and copy. A type is declared once, by the
// folder that defines it, with a field table: templates make it by name and set its fields,
// and Node::Clone copies them. A component whose type is not declared copies only through
// its own Clone override; when that gives nothing, the whole copy fails, never a copy with
// the component left out.

#include "engine/core/FieldTable.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Engine {

class Component;

class ComponentTypes {
public:
    static ComponentTypes& Instance();

    // A type with a default constructor. Declaring again starts a fresh table.
    template <class T>
    FieldTable<T>& Declare(const std::string& name) {
        FieldTable<T>& table = FreshTable<T>();
        Type& type = byName[name];
        type.name = name;
        type.table = &table;
        type.make = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        byType[typeid(T)] = &type;
        return table;
    }
    // The fields of a base class that derived types take with FieldTable::Base.
    template <class T>
    FieldTable<T>& DeclareBase() {
        return FreshTable<T>();
    }
    // The table declared for T (empty when none was), for a derived type's Base.
    template <class T>
    const FieldTable<T>& Fields() {
        return TableOf<T>();
    }

    bool Has(const std::string& name) const { return byName.contains(name); }
    std::vector<std::string> Names() const;
    // A new component of the named type with its fields read from the source; nullptr for
    // a name never declared.
    std::unique_ptr<Component> Create(const std::string& name, const FieldSource& source) const;
    // Whether a field of the named type reads the key: its own, or "key.N" of a list of
    // textures written one index at a time.
    bool Reads(const std::string& name, std::string_view key) const;
    // The copy by the declared fields, else the component's own Clone; nullptr, with an
    // error naming the type, when neither gives one.
    std::unique_ptr<Component> Clone(const Component& component) const;

private:
    struct Type {
        std::string name;
        const FieldTableBase* table = nullptr;
        std::function<std::unique_ptr<Component>()> make;
    };

    template <class T>
    FieldTable<T>& TableOf() {
        auto& slot = tables[typeid(T)];
        if (!slot)
            slot = std::make_unique<FieldTable<T>>();
        return static_cast<FieldTable<T>&>(*slot);
    }
    template <class T>
    FieldTable<T>& FreshTable() {
        FieldTable<T>& table = TableOf<T>();
        table.Clear();
        return table;
    }

    std::map<std::string, Type> byName;
    std::unordered_map<std::type_index, const Type*> byType;
    std::unordered_map<std::type_index, std::unique_ptr<FieldTableBase>> tables;
};

} // namespace Engine
