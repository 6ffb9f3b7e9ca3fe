#pragma once

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/gfx/DrawList.h"

#include <functional>
#include <optional>
#include <vector>

namespace Engine {

class Canvas;
class Graphic;
class Node;
class Renderer;

// Draws every active canvas each frame: world canvases through their cameras first (by the
// camera's depth), then overlay canvases by sorting order; within a canvas, nodes in tree
// order (later siblings on top). The same walk answers which graphic lies under a point.
class UiRenderSystem final : public Subsystem {
public:
    // The current runtime's system, created on first use.
    static UiRenderSystem& Instance();

    void Render() override;

    // The canvases in drawing order, laid out for the current screen.
    const std::vector<Canvas*>& SortedCanvases() const;
    // Every graphic in drawing order with its node-to-screen mapping; clip is the screen
    // rectangle of the nearest mask above it, when there is one.
    using Visit = std::function<void(Graphic&, const Affine& toScreen, const ScissorRect* clip)>;
    // Overlay canvases only, as pointer hit tests want: world canvases are the scene, not UI.
    void ForEachGraphic(const Visit& visit, bool overlayOnly = false) const;

    // The list of the last frame, drawn or (equal to the one drawn before) not.
    const DrawList& LastList() const { return shown; }
    // Frames rendered, and of them the ones left undrawn because they equalled the last.
    uint64_t FrameCount() const { return frames; }
    uint64_t SkippedCount() const { return skipped; }
    // Frames drawn inside the box of what changed alone.
    uint64_t PartCount() const { return parts; }

private:
    static bool SameGeometry(const DrawList& a, const DrawList& b);
    static void FrameKey(const DrawList& list, int width, int height, Color clear, std::vector<uint64_t>& out,
                         std::vector<uint32_t>& starts);
    // The box of target pixels outside which the list being built draws what the last drawn
    // one did: the triangles that moved or changed colour, texture or material, old place and
    // new. Empty when none can be seen; none when the lists do not line up command by command.
    std::optional<ScissorRect> ChangedBox(int width, int height) const;
    // The triangles of `from` that reach into the box, in order, with their commands' state.
    static void Cull(const DrawList& from, ScissorRect box, DrawList& into);
    void Walk(Node& node, const Affine& toScreen, DrawList* draw, const Visit* visit, std::vector<ScissorRect>& clips) const;
    DrawList list;  // being built
    DrawList shown; // last drawn
    DrawList culled; // a frame drawn within a box: what reaches into it
    std::vector<uint64_t> key, shownKey;
    std::vector<uint32_t> keyStarts, shownKeyStarts; // where each command's part of its key begins
    const Renderer* shownBy = nullptr;
    uint64_t frames = 0, skipped = 0, parts = 0;
    mutable std::vector<Canvas*> canvases; // kept between frames: no allocation per frame
    mutable std::vector<ScissorRect> clips;
};

} // namespace Engine
