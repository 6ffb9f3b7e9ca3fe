#pragma once

#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace TestSupport {

// Every node of a tree, pre-order.
inline std::vector<const Engine::Node*> Nodes(const Engine::Node& root) {
    std::vector<const Engine::Node*> out{&root};
    for (const auto& child : root.Children())
        for (const Engine::Node* n : Nodes(*child))
            out.push_back(n);
    return out;
}

// The copy has the original's shape: the same nodes, each with components of the same types
// in the same order.
inline ::testing::AssertionResult SameShape(const Engine::Node& original, const Engine::Node& copy) {
    auto a = Nodes(original), b = Nodes(copy);
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " nodes copied to " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const auto &ca = a[i]->Components(), &cb = b[i]->Components();
        if (a[i]->Name() != b[i]->Name() || ca.size() != cb.size())
            return ::testing::AssertionFailure() << a[i]->Name() << " has " << ca.size() << " components, its copy "
                                                 << b[i]->Name() << " " << cb.size();
        for (size_t j = 0; j < ca.size(); ++j) {
            const Engine::Component &x = *ca[j], &y = *cb[j];
            if (typeid(x) != typeid(y))
                return ::testing::AssertionFailure() << "component " << j << " of " << a[i]->Name() << " changed type";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace TestSupport
