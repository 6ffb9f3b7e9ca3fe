#pragma once

#include "engine/gfx/Texture.h"

#include <memory>

namespace Engine {

// The drawing back end. The headless NullRenderer does everything on the CPU; the GL
// renderer does the same on the GPU. Exactly one is current per process.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Draws source stretched over the whole target: every target pixel takes the source
    // sampled at that pixel's centre with the source's own filter (a render-target draw).
    virtual void Blit(const Texture& source, Texture& target) = 0;

    // The current renderer; a NullRenderer until another is installed.
    static Renderer& Current();
    static void Install(std::unique_ptr<Renderer> renderer);
};

class NullRenderer final : public Renderer {
public:
    void Blit(const Texture& source, Texture& target) override;
};

} // namespace Engine
