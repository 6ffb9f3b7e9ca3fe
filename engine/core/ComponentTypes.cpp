/*
 * Serves component types from one process-wide registry: by name to create them and test their
 * keys, by runtime type to copy them. The work on fields is left to the table declared with each
 * type. An undeclared name gives nullptr or false without a log line, while a failed copy logs an
 * error.
 */
#include "engine/core/ComponentTypes.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Engine {

namespace {

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // The returned buffer comes from malloc, hence the free below, which also accepts the null
    // left by a failure.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

} // namespace

void detail::WarnUnknownName(const char* key) { Log::Warning("Template", std::string("unknown value for ") + key); }

ComponentTypes& ComponentTypes::Instance() {
    static ComponentTypes types;
    return types;
}

std::vector<std::string> ComponentTypes::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, type] : byName)
        names.push_back(name);
    return names;
}

std::unique_ptr<Component> ComponentTypes::Create(const std::string& name, const FieldSource& source) const {
    auto it = byName.find(name);
    if (it == byName.end())
        return nullptr;
    auto c = it->second.make();
    it->second.table->ReadInto(*c, source);
    return c;
}

bool ComponentTypes::Reads(const std::string& name, std::string_view key) const {
    auto it = byName.find(name);
    if (it == byName.end())
        return false;
    std::string_view listed = key;
    // "icons.12" is also looked up as "icons"; "icons." and "icons.x" are tried only whole, since
    // digits must follow the last dot.
    if (const size_t dot = key.rfind('.'); dot != std::string_view::npos && dot + 1 < key.size() &&
                                           key.find_first_not_of("0123456789", dot + 1) == std::string_view::npos)
        listed = key.substr(0, dot);
    for (const FieldEntry& e : it->second.table->Entries())
        if (e.read && !e.key.empty() && (e.key == key || e.key == listed))
            return true;
    return false;
}

std::unique_ptr<Component> ComponentTypes::Clone(const Component& component) const {
    // typeid of a reference gives the runtime type, so an undeclared subclass is not found under
    // its declared base and copied without its own part.
    auto it = byType.find(typeid(component));
    if (it != byType.end()) {
        auto c = it->second->make();
        it->second->table->CopyInto(component, *c);
        return c;
    }
    if (auto copy = component.Clone())
        return copy;
    Log::Error("Node", "cannot copy the " + Demangled(typeid(component)) + " on " + component.GetNode().Name() +
                           ": its type declares no fields and has no Clone");
    return nullptr;
}

} // namespace Engine
