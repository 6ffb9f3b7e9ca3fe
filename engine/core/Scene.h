#pragma once

#include <memory>
#include <string>

namespace Engine {

class Node;

// A loaded scene: a hidden root node whose children are the scene's top-level objects.
class Scene {
public:
    Scene(int index, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int Index() const { return index; }
    const std::string& Name() const { return name; }
    Node& Root() const { return *root; }

    // Creates a top-level node in this scene.
    Node* CreateNode(std::string nodeName);

private:
    int index;
    std::string name;
    std::unique_ptr<Node> root;
};

} // namespace Engine
