#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/gfx/DrawList.h"
#include "engine/gfx/Material.h"

#include <memory>

namespace Engine {

class RectTransform;

// Something a canvas draws on its node's rectangle: an image or a text.
class Graphic : public Component {
public:
    Graphic() { uiRole = UiRole::Graphic; }
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    std::shared_ptr<Material> material;

    // Appends the triangles; toScreen maps the node's own space to screen pixels.
    virtual void Populate(DrawList& list, const Affine& toScreen) const = 0;
    // Whether a screen point lies on this graphic (its rectangle, by default).
    virtual bool Raycast(Vec2 screenPoint, const Affine& toScreen) const;

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    RectTransform* Rect() const;

protected:
    static Color32 ToColor32(Color c);
};

} // namespace Engine
