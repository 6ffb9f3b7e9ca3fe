#pragma once

// GPU copies whose textures died: a texture may die on any thread, while only the renderer's
// thread may free GL objects, so a dying texture leaves its handle here for the renderer.

#include <cstdint>
#include <vector>

namespace Engine {
class Texture;
}

namespace Engine::detail {

struct DeadTexture {
    uint32_t gpuHandle = 0;
    const Texture* owner = nullptr; // compared only, never followed: it is gone
};

void LeaveDeadTexture(DeadTexture dead);
std::vector<DeadTexture> TakeDeadTextures();

} // namespace Engine::detail
