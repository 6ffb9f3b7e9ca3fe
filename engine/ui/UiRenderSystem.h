#pragma once

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/gfx/DrawList.h"

#include <functional>
#include <vector>

namespace Engine {

class Canvas;
class Graphic;
class Node;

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

    const DrawList& LastList() const { return list; }

private:
    void Walk(Node& node, const Affine& toScreen, DrawList* draw, const Visit* visit, std::vector<ScissorRect>& clips) const;
    DrawList list;
    mutable std::vector<Canvas*> canvases; // kept between frames: no allocation per frame
    mutable std::vector<ScissorRect> clips;
};

} // namespace Engine
