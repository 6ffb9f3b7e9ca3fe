#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

#include <vector>

namespace Engine {

class Camera;

// The root of a UI tree. An overlay canvas covers the screen: it is sized to the screen
// divided by a scale factor that fits the reference resolution to the screen's width,
// height or a blend of both. A world canvas lives in world space and is drawn through its
// camera (the colouring board and its number labels).
class Canvas final : public Component {
public:
    Canvas() { uiRole = UiRole::Canvas; }
    enum class RenderMode { Overlay, World };

    RenderMode renderMode = RenderMode::Overlay;
    int sortingOrder = 0;
    Ref<Camera> worldCamera;
    Vec2 referenceResolution{1080, 1920};
    // 0 matches the width, 1 the height; in between blends them logarithmically.
    float matchWidthOrHeight = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Enabled canvases in the order they were enabled; kept so drawing needs no scene search.
    static const std::vector<Canvas*>& Enabled();
    // Sizes and places an overlay canvas for the current screen; called before drawing and
    // hit testing, so a resized window lays out at once.
    void UpdateLayout();
    float ScaleFactor() const { return scaleFactor; }
    // World (for overlay: screen pixel) space to screen pixels.
    Affine ToScreen() const;

    static float ScaleFor(Vec2 screen, Vec2 reference, float match);


private:
    float scaleFactor = 1;
};

} // namespace Engine
