#pragma once

#include "engine/assets/TemplateProps.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Engine {

// Makes components from the type names templates use: the types declared with a field
// table (ComponentTypes::Declare, the usual way) and those registered here with a factory.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>(const TemplateProps&)>;
    static ComponentRegistry& Instance();

    void Register(const std::string& type, Factory factory) { factories[type] = std::move(factory); }
    // The older form: a default constructor and, optionally, Configure(const TemplateProps&).
    // Such a component copies only through its own Clone override; without one, Node::Clone
    // of a tree holding it fails with an error naming the type.
    template <class T>
    void Register(const std::string& type) {
        Register(type, [](const TemplateProps& props) -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            if constexpr (requires { c->Configure(props); })
                c->Configure(props);
            return c;
        });
    }
    bool Has(const std::string& type) const { return ComponentTypes::Instance().Has(type) || factories.contains(type); }
    std::unique_ptr<Component> Create(const std::string& type, const TemplateProps& props) const;

private:
    ComponentRegistry() = default;
    std::map<std::string, Factory> factories;
};

} // namespace Engine
