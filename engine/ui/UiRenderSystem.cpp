/*
 * Turns the enabled canvases into one draw list per frame, and lets callers visit the same
 * graphics without drawing. Render and ForEachGraphic both take their canvases from
 * SortedCanvases, which filters, orders and lays them out, and hand each canvas's node to Walk
 * with its node-to-screen mapping. Walk recurses with either a draw list or a visitor and keeps
 * nested mask rectangles on a stack. The canvas list and that stack are members which const
 * methods refill, so a visitor must not start another walk or sort.
 */
#include "engine/ui/UiRenderSystem.h"

#include "engine/core/Node.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

UiRenderSystem& UiRenderSystem::Instance() {
    Runtime& rt = Runtime::Get();
    if (auto* existing = rt.GetSystem<UiRenderSystem>())
        return *existing;
    return rt.AddSystem(std::make_unique<UiRenderSystem>());
}

// Returns the member vector itself, so the next call refills what an earlier caller still holds.
// World canvases without a camera are dropped here, which lets the comparator below read
// worldCamera unchecked.
const std::vector<Canvas*>& UiRenderSystem::SortedCanvases() const {
    canvases.clear();
    for (Canvas* c : Canvas::Enabled())
        if (c->IsActiveAndEnabled() && !c->IsDestroying() && (c->renderMode == Canvas::RenderMode::Overlay || c->worldCamera))
            canvases.push_back(c);
    // Stable, so canvases with equal keys keep their order from Canvas::Enabled() and don't swap
    // between frames.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        bool aWorld = a->renderMode == Canvas::RenderMode::World, bWorld = b->renderMode == Canvas::RenderMode::World;
        if (aWorld != bWorld)
            return aWorld;
        // Camera depth outranks sortingOrder: a world canvas at depth 0 with order 9 comes before
        // one at depth 1 with order 0.
        if (aWorld && a->worldCamera->depth != b->worldCamera->depth)
            return a->worldCamera->depth < b->worldCamera->depth;
        return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : canvases)
        c->UpdateLayout();
    return canvases;
}

// Callers pass either draw or visit and leave the other null. Each push onto clips is undone
// before returning, so siblings see the stack as their parent left it.
void UiRenderSystem::Walk(Node& node, const Affine& toScreen, DrawList* draw, const Visit* visit,
                          std::vector<ScissorRect>& clips) const {
    if (!node.ActiveSelf() || node.IsDestroying())
        return;
    bool masked = false;
    bool hasMask = false;
    // Masks are looked for before any graphic is handled, so a mask also clips the graphics on its
    // own node.
    for (const auto& component : node.Components())
        hasMask = hasMask || component->GetUiRole() == Component::UiRole::Mask;
    if (hasMask) {
        if (auto* rect = RectTransform::Of(node)) {
            Engine::Rect r = rect->GetRect();
            Vec3 a = toScreen.Apply({r.xMin(), r.yMin(), 0}), b = toScreen.Apply({r.xMax(), r.yMax(), 0});
            // The mapping may flip an axis, hence min and max. Rounding goes outwards to keep
            // partly covered pixels: 10.2 to 20.5 becomes 10 to 21, a width of 11.
            int x0 = int(std::floor(std::min(a.x, b.x))), y0 = int(std::floor(std::min(a.y, b.y)));
            int x1 = int(std::ceil(std::max(a.x, b.x))), y1 = int(std::ceil(std::max(a.y, b.y)));
            ScissorRect clip{x0, y0, x1 - x0, y1 - y0};
            // A nested mask can only shrink the area. Inside 0 to 100, a mask from 80 to 130
            // leaves 80 to 100; a disjoint one gets size 0, not a negative one.
            if (!clips.empty()) {
                const ScissorRect& o = clips.back();
                int cx0 = std::max(clip.x, o.x), cy0 = std::max(clip.y, o.y);
                int cx1 = std::min(clip.x + clip.width, o.x + o.width), cy1 = std::min(clip.y + clip.height, o.y + o.height);
                clip = {cx0, cy0, std::max(0, cx1 - cx0), std::max(0, cy1 - cy0)};
            }
            clips.push_back(clip);
            if (draw)
                draw->PushScissor(clip);
            masked = true;
        }
    }
    for (const auto& component : node.Components()) {
        if (component->GetUiRole() != Component::UiRole::Graphic)
            continue;
        auto* graphic = static_cast<Graphic*>(component.get());
        if (!graphic->Enabled() || graphic->IsDestroying())
            continue;
        if (draw)
            graphic->Populate(*draw, toScreen);
        // The clip pointer refers into the stack and holds only during the call, as later pushes
        // and pops change it.
        if (visit)
            (*visit)(*graphic, toScreen, clips.empty() ? nullptr : &clips.back());
    }
    for (const auto& child : node.Children()) {
        bool ownCanvas = false;
        for (const auto& component : child->Components())
            ownCanvas = ownCanvas || component->GetUiRole() == Component::UiRole::Canvas;
        if (ownCanvas)
            continue; // drawn as a canvas of its own
        Walk(*child, toScreen * child->GetTransform().LocalMatrix(), draw, visit, clips);
    }
    // A mask without a RectTransform pushed nothing, so popping here unconditionally would remove
    // an ancestor's rectangle.
    if (masked) {
        clips.pop_back();
        if (draw)
            draw->PopScissor();
    }
}

void UiRenderSystem::ForEachGraphic(const Visit& visit, bool overlayOnly) const {
    clips.clear();
    for (Canvas* canvas : SortedCanvases())
        if (!overlayOnly || canvas->renderMode == Canvas::RenderMode::Overlay)
            Walk(canvas->GetNode(), canvas->ToScreen() * canvas->GetNode().GetTransform().WorldMatrix(), nullptr, &visit, clips);
}

void UiRenderSystem::Render() {
    Renderer& renderer = Renderer::Current();
    Color clear{0.97f, 0.96f, 0.94f, 1};
    const Camera* first = nullptr;
    // The clearing camera with the lowest depth gives the background; on a tie the earlier one
    // stays. Without one, the default colour above is used.
    for (const Camera* cam : Camera::Enabled())
        if (cam->clearBackground && (!first || cam->depth < first->depth))
            first = cam;
    if (first)
        clear = first->backgroundColor;
    renderer.BeginFrame(Screen::Width(), Screen::Height(), clear);
    list.Clear();
    clips.clear();
    for (Canvas* canvas : SortedCanvases())
        Walk(canvas->GetNode(), canvas->ToScreen() * canvas->GetNode().GetTransform().WorldMatrix(), &list, nullptr, clips);
    renderer.Draw(list);
    renderer.EndFrame();
}

} // namespace Engine
