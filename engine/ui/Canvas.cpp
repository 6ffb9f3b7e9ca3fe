/*
 * Lays out the root rectangle of a UI tree and supplies the matrix from canvas space to screen
 * pixels. An overlay canvas puts the scale into its own transform, so its space is already in
 * pixels and needs no further mapping; a world canvas gets its mapping from the camera.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Node.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    float logW = std::log2(screen.x / reference.x);
    float logH = std::log2(screen.y / reference.y);
    // Blending the logarithms makes opposite ratios cancel: twice the reference width and half its
    // height give 1 at a match of 0.5, where a plain average would give 1.25.
    return std::exp2(logW + (logH - logW) * match);
}

namespace {
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
} // namespace

const std::vector<Canvas*>& Canvas::Enabled() { return EnabledCanvases(); }
// The list holds raw pointers, so a canvas must be disabled before it is destroyed.
void Canvas::OnEnable() { EnabledCanvases().push_back(this); }
void Canvas::OnDisable() { std::erase(EnabledCanvases(), this); }

void Canvas::Awake() {
    if (!RectTransform::Of(GetNode()))
        GetNode().ReplaceTransform<RectTransform>();
    UpdateLayout();
}

void Canvas::UpdateLayout() {
    if (renderMode != RenderMode::Overlay)
        return;
    auto* rect = RectTransform::Of(GetNode());
    if (!rect)
        return;
    Vec2 screen{float(Screen::Width()), float(Screen::Height())};
    scaleFactor = ScaleFor(screen, referenceResolution, matchWidthOrHeight);
    // A 1440x2560 screen with a 1080x1920 reference has a scale of 4/3 and a size of 1080x1920,
    // which the local scale below stretches back over the whole screen.
    rect->fixedSize = Vec2{screen.x / scaleFactor, screen.y / scaleFactor};
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = {screen.x / 2, screen.y / 2};
    rect->localScale = {scaleFactor, scaleFactor, 1};
    rect->localRotation = 0;
}

Affine Canvas::ToScreen() const {
    if (renderMode == RenderMode::World && worldCamera) {
        const Camera& cam = *worldCamera;
        Vec3 centre = cam.GetNode().GetTransform().Position();
        float scale = 1 / cam.UnitsPerPixel();
        Affine m;
        m.a = m.d = scale;
        // The camera's position lands on the middle of the screen.
        m.tx = -centre.x * scale + Screen::Width() / 2.0f;
        m.ty = -centre.y * scale + Screen::Height() / 2.0f;
        return m;
    }
    return {};
}

} // namespace Engine
