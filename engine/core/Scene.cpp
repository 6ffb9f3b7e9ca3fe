/*
 * Builds each scene's root node and links it back to the scene.
 */
#include "engine/core/Scene.h"

#include "engine/core/Node.h"

namespace Engine {

Scene::Scene(int sceneIndex, std::string sceneName)
    : index(sceneIndex), name(std::move(sceneName)), root(std::make_unique<Node>("[" + name + "]")) {
    root->ownerScene = this;
}

// Defined here, where Node is a complete type, as unique_ptr needs.
Scene::~Scene() = default;

Node* Scene::CreateNode(std::string nodeName) { return root->CreateChild(std::move(nodeName)); }

} // namespace Engine
