/*
 * Collects triangles into shared vertex and index arrays and groups them into commands by drawing
 * state. Each Add call first gets its command from CommandFor, then appends its geometry, and the
 * top of the scissor stack decides the clip.
 */
#include "engine/gfx/DrawList.h"

#include <algorithm>

namespace Engine {

void DrawList::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    scissors.clear();
}

DrawCommand& DrawList::CommandFor(const Texture* texture, const Material* material, std::optional<FilterMode> filter,
                                  uint32_t indicesToAdd) {
    if (filter && texture && *filter == texture->filter)
        filter.reset(); // the texture's own: the run merges with its unfiltered neighbours
    std::optional<ScissorRect> scissor;
    if (!scissors.empty())
        scissor = scissors.back();
    // Only the last command is compared, which keeps the drawing order: states A, B, A give three
    // commands.
    if (commands.empty() || commands.back().texture != texture || commands.back().material != material ||
        commands.back().scissor != scissor || commands.back().filter != filter) {
        DrawCommand c;
        c.texture = texture;
        c.filter = filter;
        c.material = material;
        c.scissor = scissor;
        // The run starts at the current end of the indices, so this must happen before the caller
        // appends its own.
        c.firstIndex = static_cast<uint32_t>(indices.size());
        commands.push_back(c);
    }
    commands.back().indexCount += indicesToAdd;
    return commands.back();
}

void DrawList::AddQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], Color32 color, const Texture* texture,
                       const Material* material, std::optional<FilterMode> filter) {
    CommandFor(texture, material, filter, 6);
    const auto base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i)
        vertices.push_back({corners[i], uvs[i], color});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void DrawList::AddFan(const DrawVertex* fan, size_t count, const Texture* texture, const Material* material,
                      std::optional<FilterMode> filter) {
    // Fewer than three corners enclose nothing, and count - 2 would wrap around for 0 or 1.
    if (count < 3)
        return;
    // Five vertices give 3 triangles and 9 indices.
    CommandFor(texture, material, filter, static_cast<uint32_t>((count - 2) * 3));
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), fan, fan + count);
    for (uint32_t i = 1; i + 1 < count; ++i)
        indices.insert(indices.end(), {base, base + i, base + i + 1});
}

void DrawList::PushScissor(ScissorRect rect) {
    if (!scissors.empty()) {
        const ScissorRect& outer = scissors.back();
        int x0 = std::max(rect.x, outer.x), y0 = std::max(rect.y, outer.y);
        int x1 = std::min(rect.x + rect.width, outer.x + outer.width);
        int y1 = std::min(rect.y + rect.height, outer.y + outer.height);
        // Clips that do not overlap become an empty rectangle: x 0..10 inside 20..30 gives x0 =
        // 20, x1 = 10 and width 0.
        rect = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    scissors.push_back(rect);
}

void DrawList::PopScissor() {
    if (!scissors.empty())
        scissors.pop_back();
}

} // namespace Engine
