/*
 * Turns the enabled canvases into one draw list per frame and sends the renderer no more of it
 * than changed. Render sorts and lays out the canvases, walks their node trees into the list, and
 * summarises textures, materials and target in a key. List and key are compared with those of the
 * last frame, which leads to a skipped frame, a partial one or a whole one. ForEachGraphic takes
 * the same walk with a callback instead of a list, so visiting order and clipping match what is
 * drawn. The canvas list and clip stack are scratch members reused by both paths.
 */
#include "engine/ui/UiRenderSystem.h"

#include "engine/core/Node.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

// One system per Runtime, created on first request, so the instance belongs to the current runtime
// and not to a static.
UiRenderSystem& UiRenderSystem::Instance() {
    Runtime& rt = Runtime::Get();
    if (auto* existing = rt.GetSystem<UiRenderSystem>())
        return *existing;
    return rt.AddSystem(std::make_unique<UiRenderSystem>());
}

// Refills and returns a shared member, so the result holds only until the next call. A canvas that
// is not an overlay is dropped without a camera, which is what lets the comparison below read
// worldCamera->depth unchecked.
const std::vector<Canvas*>& UiRenderSystem::SortedCanvases() const {
    canvases.clear();
    for (Canvas* c : Canvas::Enabled())
        if (c->IsActiveAndEnabled() && !c->IsDestroying() && (c->renderMode == Canvas::RenderMode::Overlay || c->worldCamera))
            canvases.push_back(c);
    // Earlier means further back: world canvases come first, by camera depth, then the overlays;
    // sortingOrder decides within those groups. A world canvas of order 10 still lies under an
    // overlay of order 0.
    auto before = [](const Canvas* a, const Canvas* b) {
        bool aWorld = a->renderMode == Canvas::RenderMode::World, bWorld = b->renderMode == Canvas::RenderMode::World;
        if (aWorld != bWorld)
            return aWorld;
        if (aWorld && a->worldCamera->depth != b->worldCamera->depth)
            return a->worldCamera->depth < b->worldCamera->depth;
        return a->sortingOrder < b->sortingOrder;
    };
    // A stable insertion sort: a screen has a handful of canvases, and std::stable_sort takes a
    // buffer from the heap every frame.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && before(canvases[j], canvases[j - 1]); --j)
            std::swap(canvases[j], canvases[j - 1]);
    // Layout runs before the list is returned, since the callers read rectangles and matrices
    // straight away.
    for (Canvas* c : canvases)
        c->UpdateLayout();
    return canvases;
}

// Visits a node, then its children, depth first. toScreen already includes the node's own matrix.
// Either draw or visit may be null. The top of clips is the intersection of all masks above, and
// the stack leaves as it came in.
void UiRenderSystem::Walk(Node& node, const Affine& toScreen, DrawList* draw, const Visit* visit,
                          std::vector<ScissorRect>& clips) const {
    if (!node.ActiveSelf() || node.IsDestroying())
        return;
    bool masked = false;
    bool hasMask = false;
    // Masks are looked for before any graphic is handled, so a mask also clips graphics on its own
    // node, whatever the component order.
    for (const auto& component : node.Components())
        hasMask = hasMask || component->GetUiRole() == Component::UiRole::Mask;
    if (hasMask) {
        if (auto* rect = RectTransform::Of(node)) {
            Engine::Rect r = rect->GetRect();
            // Taking the minimum and maximum of both corners copes with mirrored axes, and
            // rounding outwards keeps partly covered pixels: 10.3 to 20.2 becomes 10 to 21, a
            // width of 11.
            Vec3 a = toScreen.Apply({r.xMin(), r.yMin(), 0}), b = toScreen.Apply({r.xMax(), r.yMax(), 0});
            int x0 = int(std::floor(std::min(a.x, b.x))), y0 = int(std::floor(std::min(a.y, b.y)));
            int x1 = int(std::ceil(std::max(a.x, b.x))), y1 = int(std::ceil(std::max(a.y, b.y)));
            ScissorRect clip{x0, y0, x1 - x0, y1 - y0};
            if (!clips.empty()) {
                const ScissorRect& o = clips.back();
                int cx0 = std::max(clip.x, o.x), cy0 = std::max(clip.y, o.y);
                int cx1 = std::min(clip.x + clip.width, o.x + o.width), cy1 = std::min(clip.y + clip.height, o.y + o.height);
                // A mask from 80 to 150 under one from 0 to 100 leaves 80 to 100. Masks that do
                // not meet get size 0, never a negative one, so everything below is clipped away.
                clip = {cx0, cy0, std::max(0, cx1 - cx0), std::max(0, cy1 - cy0)};
            }
            clips.push_back(clip);
            if (draw)
                draw->PushScissor(clip);
            masked = true;
        }
    }
    // A node's graphics come before its children, so children appear on top.
    for (const auto& component : node.Components()) {
        if (component->GetUiRole() != Component::UiRole::Graphic)
            continue;
        auto* graphic = static_cast<Graphic*>(component.get());
        if (!graphic->Enabled() || graphic->IsDestroying())
            continue;
        if (draw)
            graphic->Populate(*draw, toScreen);
        // The clip pointer is good only during the callback: a later push may move the stack's
        // storage.
        if (visit)
            (*visit)(*graphic, toScreen, clips.empty() ? nullptr : &clips.back());
    }
    for (const auto& child : node.Children()) {
        bool ownCanvas = false;
        for (const auto& component : child->Components())
            ownCanvas = ownCanvas || component->GetUiRole() == Component::UiRole::Canvas;
        // The test ignores whether that canvas is enabled, so a nested canvas that is switched off
        // hides its subtree instead of being drawn by its parent.
        if (ownCanvas)
            continue; // drawn as a canvas of its own
        Walk(*child, toScreen * child->GetTransform().LocalMatrix(), draw, visit, clips);
    }
    // Tests masked and not hasMask: a mask on a node without a RectTransform pushed nothing, so
    // there is nothing to pop.
    if (masked) {
        clips.pop_back();
        if (draw)
            draw->PopScissor();
    }
}

// Runs back to front, so the last graphic visited at a point is the topmost. The callback must not
// start another walk on this system, because that would clear the clip stack in use.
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
    // The clearing camera with the lowest depth supplies the background; on a tie the first one
    // listed wins. Without any, the colour above stays.
    for (const Camera* cam : Camera::Enabled())
        if (cam->clearBackground && (!first || cam->depth < first->depth))
            first = cam;
    if (first)
        clear = first->backgroundColor;
    list.Clear();
    clips.clear();
    for (Canvas* canvas : SortedCanvases())
        Walk(canvas->GetNode(), canvas->ToScreen() * canvas->GetNode().GetTransform().WorldMatrix(), &list, nullptr, clips);
    const int width = Screen::Width(), height = Screen::Height();
    // Built after the walk because it reads the finished commands.
    FrameKey(list, width, height, clear, key, keyStarts);
    // At rest the frame equals the last one: drawing and presenting it again only burns the
    // GPU (or, with a software driver, a core).
    const bool redraw = renderer.TakeRedrawRequest();
    // Another renderer does not hold the last picture, so a change of renderer forces a whole
    // frame, as a redraw request does.
    const bool comparable = !redraw && &renderer == shownBy;
    ++frames;
    if (comparable && key == shownKey && SameGeometry(list, shown)) {
        ++skipped;
        return;
    }
    // A carousel's slide moves a strip of the screen: only that strip is drawn again.
    const std::optional<ScissorRect> box = comparable ? ChangedBox(width, height) : std::nullopt;
    if (box && (box->width == 0 || box->height == 0)) {
        ++skipped; // what changed lies out of sight
    } else {
        // Partial drawing is tried below half the frame's area. At 1000 x 800, a 600 x 600 box
        // passes (720000 < 800000) and a 700 x 600 one does not (840000). The 64-bit product
        // avoids overflow.
        const bool small = box && int64_t(box->width) * box->height * 2 < int64_t(width) * height;
        if (small && renderer.BeginFrameWithin(width, height, clear, *box)) {
            // What lies wholly outside the box draws nothing there: the driver need not see it.
            Cull(list, *box, culled);
            renderer.Draw(culled);
            ++parts;
        } else {
            // When BeginFrameWithin was tried and returned false, BeginFrame is not called as
            // well; the full list is drawn.
            if (!small)
                renderer.BeginFrame(width, height, clear);
            renderer.Draw(list); // a whole frame
        }
        renderer.EndFrame();
    }
    // This frame becomes the reference for the next, even if its changes were out of sight.
    // Swapping also keeps the buffers' memory for reuse.
    std::swap(list, shown);
    std::swap(key, shownKey);
    std::swap(keyStarts, shownKeyStarts);
    shownBy = &renderer;
}

// Finds the area that differs between list and shown, so it must run before they are swapped. No
// value means the frames cannot be matched piece by piece and a whole frame is needed; an empty
// box means that nothing visible changed.
std::optional<ScissorRect> UiRenderSystem::ChangedBox(int width, int height) const {
    const auto& cn = list.Commands();
    const auto& cs = shown.Commands();
    const auto& vn = list.Vertices();
    const auto& vs = shown.Vertices();
    const auto& indices = list.Indices();
    // Must equal the number of entries FrameKey writes ahead of the first command.
    constexpr size_t Header = 6; // size and clear colour
    // Equal counts, indices and key offsets guarantee that command, triangle and key ranges line
    // up, so the loops below can use one index for both frames.
    if (cn.size() != cs.size() || vn.size() != vs.size() || indices != shown.Indices() || key.size() != shownKey.size() ||
        !std::equal(key.begin(), key.begin() + Header, shownKey.begin()) || keyStarts != shownKeyStarts)
        return std::nullopt;
    // Starts inside out, so the first triangle added sets all four sides; if none is added, x0 >=
    // x1 reports an empty box.
    float x0 = float(width), y0 = float(height), x1 = 0, y1 = 0;
    // Adds a triangle's box, cut to its clip and the frame.
    auto add = [&](const DrawVertex* const (&corners)[3], const std::optional<ScissorRect>& clip) {
        float a0 = corners[0]->position.x, b0 = corners[0]->position.y, a1 = a0, b1 = b0;
        for (const DrawVertex* v : corners) {
            a0 = std::min(a0, v->position.x), a1 = std::max(a1, v->position.x);
            b0 = std::min(b0, v->position.y), b1 = std::max(b1, v->position.y);
        }
        const ScissorRect within = clip ? *clip : ScissorRect{0, 0, width, height};
        a0 = std::max({a0, float(within.x), 0.0f}), a1 = std::min({a1, float(within.x + within.width), float(width)});
        b0 = std::max({b0, float(within.y), 0.0f}), b1 = std::min({b1, float(within.y + within.height), float(height)});
        if (a0 >= a1 || b0 >= b1)
            return;
        x0 = std::min(x0, a0), x1 = std::max(x1, a1), y0 = std::min(y0, b0), y1 = std::max(y1, b1);
    };
    for (size_t c = 0; c < cn.size(); ++c) {
        const DrawCommand& a = cn[c];
        const DrawCommand& b = cs[c];
        if (a.texture != b.texture || a.material != b.material || a.filter != b.filter || a.scissor != b.scissor ||
            a.firstIndex != b.firstIndex || a.indexCount != b.indexCount)
            return std::nullopt;
        // The command's slice of the key ends where the next begins. With starts {6, 11} and 16
        // entries, command 0 owns 6 to 10 and command 1 owns 11 to 15.
        const size_t from = keyStarts[c], to = c + 1 < keyStarts.size() ? keyStarts[c + 1] : key.size();
        // A new texture or material version changes pixels without moving a vertex, so every
        // triangle of such a command counts as changed.
        const bool restyled = !std::equal(key.begin() + long(from), key.begin() + long(to), shownKey.begin() + long(from));
        const size_t end = std::min(indices.size(), size_t(a.firstIndex) + a.indexCount);
        for (size_t i = a.firstIndex; i + 2 < end; i += 3) {
            const uint32_t t[3] = {indices[i], indices[i + 1], indices[i + 2]};
            if (t[0] >= vn.size() || t[1] >= vn.size() || t[2] >= vn.size())
                return std::nullopt;
            bool moved = restyled;
            for (uint32_t k = 0; k < 3 && !moved; ++k)
                moved = std::memcmp(&vn[t[k]], &vs[t[k]], sizeof(DrawVertex)) != 0;
            if (!moved)
                continue;
            // Both places count: the new one must be painted and the old one uncovered. A quad
            // moved from x 10-20 to 30-40 makes the box span 10-40.
            add({&vn[t[0]], &vn[t[1]], &vn[t[2]]}, a.scissor);
            add({&vs[t[0]], &vs[t[1]], &vs[t[2]]}, a.scissor);
        }
    }
    if (x0 >= x1 || y0 >= y1)
        return ScissorRect{};
    // A pixel a triangle touches lies within a pixel of its corners' box, and blending never reaches past it.
    const int left = std::max(0, int(std::floor(x0)) - 1), bottom = std::max(0, int(std::floor(y0)) - 1);
    // Sides at 10.4 and 20.2 widen to 9 and 22, then are held within the frame.
    const int right = std::min(width, int(std::ceil(x1)) + 1), top = std::min(height, int(std::ceil(y1)) + 1);
    if (left >= right || bottom >= top)
        return ScissorRect{};
    return ScissorRect{left, bottom, right - left, top - bottom};
}

// Copies the triangles that may touch the box, in their original order, so blending gives the same
// result. Indices are not carried over: each survivor is added with its own three vertices.
void UiRenderSystem::Cull(const DrawList& from, ScissorRect box, DrawList& into) {
    into.Clear();
    const auto& vertices = from.Vertices();
    const auto& indices = from.Indices();
    for (const DrawCommand& c : from.Commands()) {
        ScissorRect clip = box;
        if (c.scissor) {
            const int x0 = std::max(box.x, c.scissor->x), y0 = std::max(box.y, c.scissor->y);
            const int x1 = std::min(box.x + box.width, c.scissor->x + c.scissor->width);
            const int y1 = std::min(box.y + box.height, c.scissor->y + c.scissor->height);
            // Leaves before PushScissor, so the pop at the end of the loop stays paired.
            if (x0 >= x1 || y0 >= y1)
                continue;
            clip = {x0, y0, x1 - x0, y1 - y0};
            // The command keeps its own scissor; the narrower clip serves only the overlap test.
            into.PushScissor(*c.scissor);
        }
        const size_t end = std::min(indices.size(), size_t(c.firstIndex) + c.indexCount);
        for (size_t i = c.firstIndex; i + 2 < end; i += 3) {
            if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size())
                continue;
            const DrawVertex triangle[3] = {vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]};
            float x0 = triangle[0].position.x, x1 = x0, y0 = triangle[0].position.y, y1 = y0;
            for (const DrawVertex& v : triangle) {
                x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
                y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
            }
            // Compares bounding boxes strictly: with a clip starting at x 50, a triangle ending
            // exactly at 50 is dropped. One whose box overlaps but whose area does not is kept,
            // which costs a little and changes nothing.
            if (x1 > float(clip.x) && x0 < float(clip.x + clip.width) && y1 > float(clip.y) && y0 < float(clip.y + clip.height))
                into.AddFan(triangle, 3, c.texture, c.material, c.filter);
        }
        if (c.scissor)
            into.PopScissor();
    }
}

// Textures and materials are compared by address only; a change inside one shows up in the key, so
// Render needs both tests to agree before it skips a frame.
bool UiRenderSystem::SameGeometry(const DrawList& a, const DrawList& b) {
    const auto& va = a.Vertices();
    const auto& vb = b.Vertices();
    const auto& ca = a.Commands();
    const auto& cb = b.Commands();
    if (va.size() != vb.size() || a.Indices() != b.Indices() || ca.size() != cb.size())
        return false;
    static_assert(sizeof(DrawVertex) == 20, "vertices compare as bytes: no padding");
    if (!va.empty() && std::memcmp(va.data(), vb.data(), va.size() * sizeof(DrawVertex)) != 0)
        return false;
    for (size_t i = 0; i < ca.size(); ++i)
        if (ca[i].texture != cb[i].texture || ca[i].material != cb[i].material || ca[i].filter != cb[i].filter ||
            ca[i].scissor != cb[i].scissor || ca[i].firstIndex != cb[i].firstIndex || ca[i].indexCount != cb[i].indexCount)
            return false;
    return true;
}

// What a frame shows beyond its geometry: the target, and every texture and material by
// identity and version (pixels or properties changed since), sampling included.
void UiRenderSystem::FrameKey(const DrawList& list, int width, int height, Color clear, std::vector<uint64_t>& out,
                              std::vector<uint32_t>& starts) {
    out.clear();
    starts.clear();
    uint32_t clearBits[4];
    std::memcpy(clearBits, &clear, sizeof clearBits);
    // Six entries, which ChangedBox relies on as its Header.
    out.insert(out.end(), {uint64_t(width), uint64_t(height), clearBits[0], clearBits[1], clearBits[2], clearBits[3]});
    auto addTexture = [&out](const Texture* t) {
        // Filter and wrap share one entry, eight bits apart: filter 1 with wrap 2 gives 258. A
        // missing texture takes a single 0 instead of three entries, so its coming or going also
        // shifts the offsets.
        if (t)
            out.insert(out.end(), {t->Id(), t->Version(), uint64_t(t->filter) << 8 | uint64_t(t->wrap)});
        else
            out.push_back(0);
    };
    for (const DrawCommand& c : list.Commands()) {
        // Recorded before the command's entries are added, giving one offset per command for
        // ChangedBox to slice by.
        starts.push_back(uint32_t(out.size()));
        addTexture(c.texture);
        if (const Material* m = c.material) {
            out.insert(out.end(), {m->Id(), m->Version()});
            // A material's textures are followed by their own versions too, so repainting one of
            // them redraws what uses it.
            for (const auto& [name, texture] : m->Textures())
                addTexture(texture.get());
        } else {
            out.push_back(0);
        }
    }
}

} // namespace Engine
