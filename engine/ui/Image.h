#pragma once

#include "engine/gfx/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <optional>

namespace Engine {

// A texture (or a plain colour) on the node's rectangle: stretched, nine-sliced (corners
// kept at their size, so rounded panels stay round at any size) or partly filled
// (horizontally, vertically or as a clockwise/anticlockwise pie).
class Image final : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;

    std::shared_ptr<Texture> sprite;
    Engine::Rect uvRect{0, 0, 1, 1}; // the part of the texture shown, normalised
    Vec4 border;                      // left, bottom, right, top in texture pixels (sliced)
    float pixelsPerUnitMultiplier = 1;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;
    // Sliced: the pieces drawn. Border leaves the middle out (a frame over content, or a
    // shadow the content covers), Corners the edges too (a mask rounding a card's corners):
    // pieces that would show nothing are then not blended over the whole rectangle.
    enum class Slices { All, Border, Corners };
    Slices slices = Slices::All;
    // Simple, whole sprite: drawn from a copy of the size it is shown at (Texture::Fitted),
    // for a large picture shown much smaller on every frame of a slide. Not for an image
    // whose size animates: each new size makes a new copy.
    bool fitSprite = false;
    // Sampling of the sprite for this image alone; none: the texture's own.
    std::optional<FilterMode> filter;

    void Populate(DrawList& list, const Affine& toScreen) const override;

private:
    void PopulateSimple(DrawList& list, const Affine& m, Engine::Rect r, Color32 c) const;
    void PopulateSliced(DrawList& list, const Affine& m, Engine::Rect r, Color32 c) const;
    void PopulateFilled(DrawList& list, const Affine& m, Engine::Rect r, Color32 c) const;
};

} // namespace Engine
