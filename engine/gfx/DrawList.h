#pragma once

#include "engine/core/Math.h"
#include "engine/gfx/Texture.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Engine {

class Material;

struct DrawVertex {
    Vec2 position; // target pixels, origin at the bottom-left corner
    Vec2 uv;       // texture coordinates, (0, 0) at the texture's bottom-left
    Color32 color;
};

struct ScissorRect {
    int x = 0, y = 0, width = 0, height = 0; // target pixels from the bottom-left
    bool operator==(const ScissorRect&) const = default;
};

// A run of triangles that share a texture, its sampling, a material and a clip rectangle.
struct DrawCommand {
    const Texture* texture = nullptr;   // none: plain white
    std::optional<FilterMode> filter;   // none: the texture's own
    const Material* material = nullptr; // none: "UI/Default"
    std::optional<ScissorRect> scissor;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// Everything one frame draws, in order. Consecutive triangles with the same texture,
// material and clip merge into one command, which is what keeps thousands of labels cheap.
class DrawList {
public:
    void Clear();

    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    // A filter samples the texture for this drawing only; the texture keeps its own.
    void AddQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], Color32 color, const Texture* texture,
                 const Material* material = nullptr, std::optional<FilterMode> filter = std::nullopt);
    // A convex polygon drawn as a fan from its first vertex.
    void AddFan(const DrawVertex* vertices, size_t count, const Texture* texture, const Material* material = nullptr,
                std::optional<FilterMode> filter = std::nullopt);

    void PushScissor(ScissorRect rect); // intersected with the current one
    void PopScissor();

    const std::vector<DrawVertex>& Vertices() const { return vertices; }
    const std::vector<uint32_t>& Indices() const { return indices; }
    const std::vector<DrawCommand>& Commands() const { return commands; }

private:
    DrawCommand& CommandFor(const Texture* texture, const Material* material, std::optional<FilterMode> filter,
                            uint32_t indicesToAdd);

    std::vector<DrawVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand> commands;
    std::vector<ScissorRect> scissors;
};

} // namespace Engine
