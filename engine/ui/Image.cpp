/*
 * Turns an image into textured geometry appended to a DrawList: Populate settles the rectangle in
 * the node's own space, then hands it with the packed colour to one of three drawing routines.
 * Those routines work in local units and map each point through the affine just before emitting
 * it, so rotation and scale need no special handling. Sliced drawing falls back to the simple quad
 * when it has no sprite or borders to work with. Everything here is const and keeps no state
 * between calls.
 */
#include "engine/ui/Image.h"

#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

namespace {

Vec2 P(const Affine& m, float x, float y) { return m.Apply({x, y, 0}).XY(); }

} // namespace

void Image::Populate(DrawList& list, const Affine& toScreen) const {
    RectTransform* rect = Rect();
    if (!rect || color.a <= 0)
        return;
    // The type is qualified because inside a Graphic the plain name Rect finds the member
    // function.
    Engine::Rect r = rect->GetRect();
    if (preserveAspect && sprite && sprite->Height() > 0 && r.height > 0) {
        // The aspect is that of the part of the texture uvRect selects, not of the whole texture.
        // A square part in a 200 by 100 rectangle gives 2 > 1, so the width becomes 100 and x
        // moves right by 50; only this local copy shrinks, not the node's rectangle.
        float texAspect = (uvRect.width * sprite->Width()) / (uvRect.height * sprite->Height());
        float aspect = r.width / r.height;
        if (aspect > texAspect) {
            float w = r.height * texAspect;
            r.x += (r.width - w) / 2;
            r.width = w;
        } else {
            float h = r.width / texAspect;
            r.y += (r.height - h) / 2;
            r.height = h;
        }
    }
    Color32 c = ToColor32(color);
    switch (type) {
    case Type::Simple: PopulateSimple(list, toScreen, r, c); break;
    case Type::Sliced: PopulateSliced(list, toScreen, r, c); break;
    case Type::Filled: PopulateFilled(list, toScreen, r, c); break;
    }
}

void Image::PopulateSimple(DrawList& list, const Affine& m, Engine::Rect r, Color32 c) const {
    const Vec2 corners[4] = {P(m, r.xMin(), r.yMin()), P(m, r.xMin(), r.yMax()), P(m, r.xMax(), r.yMax()), P(m, r.xMax(), r.yMin())};
    const Vec2 uvs[4] = {{uvRect.xMin(), uvRect.yMin()}, {uvRect.xMin(), uvRect.yMax()}, {uvRect.xMax(), uvRect.yMax()}, {uvRect.xMax(), uvRect.yMin()}};
    const Texture* texture = sprite.get();
    // The size asked for is that of the whole quad, so it matches the texture only when uvRect
    // covers all of it. Sides are measured between transformed corners, which counts the node's
    // scale and rotation.
    if (fitSprite && texture && uvRect.x == 0 && uvRect.y == 0 && uvRect.width == 1 && uvRect.height == 1) {
        auto side = [](Vec2 a, Vec2 b) { return int(std::lround(std::hypot(b.x - a.x, b.y - a.y))); };
        texture = texture->Fitted(side(corners[0], corners[3]), side(corners[0], corners[1]));
    }
    list.AddQuad(corners, uvs, c, texture, material.get(), filter);
}

void Image::PopulateSliced(DrawList& list, const Affine& m, Engine::Rect r, Color32 c) const {
    if (!sprite || (border.x <= 0 && border.y <= 0 && border.z <= 0 && border.w <= 0)) {
        PopulateSimple(list, m, r, c);
        return;
    }
    const float texW = float(sprite->Width()), texH = float(sprite->Height());
    // The floor keeps a zero or negative multiplier from dividing by zero or flipping the borders.
    // A multiplier of 2 halves the drawn borders, while the texture coordinates below keep the
    // full border.
    const float scale = 1 / std::max(pixelsPerUnitMultiplier, 1e-3f);
    // Borders shrink together when the rectangle is smaller than both of them.
    float left = border.x * scale, right = border.z * scale, bottom = border.y * scale, top = border.w * scale;
    // Borders of 30 and 10 in a width of 20 give k = 0.5, so 15 and 5; the middle column is then
    // empty and is skipped in the loop.
    if (left + right > r.width && left + right > 0) {
        float k = r.width / (left + right);
        left *= k, right *= k;
    }
    if (bottom + top > r.height && bottom + top > 0) {
        float k = r.height / (bottom + top);
        bottom *= k, top *= k;
    }
    const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    // Borders are in texture pixels, in the order left, bottom, right, top, hence the division by
    // the texture's size.
    const float us[4] = {uvRect.xMin(), uvRect.xMin() + border.x / texW, uvRect.xMax() - border.z / texW, uvRect.xMax()};
    const float vs[4] = {uvRect.yMin(), uvRect.yMin() + border.y / texH, uvRect.yMax() - border.w / texH, uvRect.yMax()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j])
                continue;
            const bool centre = i == 1 && j == 1, edge = !centre && (i == 1 || j == 1);
            if ((centre && slices != Slices::All) || (edge && slices == Slices::Corners))
                continue;
            const Vec2 corners[4] = {P(m, xs[i], ys[j]), P(m, xs[i], ys[j + 1]), P(m, xs[i + 1], ys[j + 1]), P(m, xs[i + 1], ys[j])};
            const Vec2 uvs[4] = {{us[i], vs[j]}, {us[i], vs[j + 1]}, {us[i + 1], vs[j + 1]}, {us[i + 1], vs[j]}};
            list.AddQuad(corners, uvs, c, sprite.get(), material.get(), filter);
        }
}

void Image::PopulateFilled(DrawList& list, const Affine& m, Engine::Rect r, Color32 c) const {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0)
        return;
    // Coordinates come from the position in the full rectangle, so a partial fill crops the
    // picture instead of squeezing it.
    auto uvAt = [&](float x, float y) {
        return Vec2{uvRect.x + (x - r.x) / r.width * uvRect.width, uvRect.y + (y - r.y) / r.height * uvRect.height};
    };
    // A full radial fill matches neither branch below and is drawn as the plain rectangle.
    if (fillMethod != FillMethod::Radial360 || amount >= 1) {
        Engine::Rect part = r;
        if (fillMethod == FillMethod::Horizontal) {
            // With a width of 200 and an amount of 0.25 the part is 50 wide; origin 1 moves it 150
            // along so it grows from the far edge.
            part.width = r.width * amount;
            if (fillOrigin == 1)
                part.x = r.xMax() - part.width;
        } else if (fillMethod == FillMethod::Vertical) {
            part.height = r.height * amount;
            if (fillOrigin == 1)
                part.y = r.yMax() - part.height;
        }
        const Vec2 corners[4] = {P(m, part.xMin(), part.yMin()), P(m, part.xMin(), part.yMax()), P(m, part.xMax(), part.yMax()),
                                 P(m, part.xMax(), part.yMin())};
        const Vec2 uvs[4] = {uvAt(part.xMin(), part.yMin()), uvAt(part.xMin(), part.yMax()), uvAt(part.xMax(), part.yMax()),
                             uvAt(part.xMax(), part.yMin())};
        list.AddQuad(corners, uvs, c, sprite.get(), material.get(), filter);
        return;
    }
    // A pie from the origin's edge midpoint around the centre: the boundary points it passes,
    // in sweep order, drawn as a fan from the centre.
    constexpr float pi = std::numbers::pi_v<float>;
    const Vec2 centre = r.Center();
    const float hw = r.width / 2, hh = r.height / 2;
    static constexpr float originAngles[4] = {-pi / 2, 0, pi / 2, pi};
    const float start = originAngles[std::clamp(fillOrigin, 0, 3)];
    const float sweep = amount * 2 * pi;
    const float dir = fillClockwise ? -1.0f : 1.0f;
    auto boundary = [&](float angle) {
        float cx = std::cos(angle), sy = std::sin(angle);
        // The nearer of the ray's hits on the vertical and horizontal sides; a ray parallel to a
        // pair of sides gets a huge distance so the other pair wins.
        float t = std::min(std::abs(cx) > 1e-6f ? hw / std::abs(cx) : 1e30f, std::abs(sy) > 1e-6f ? hh / std::abs(sy) : 1e30f);
        return Vec2{centre.x + cx * t, centre.y + sy * t};
    };
    struct Stop {
        float along;
        Vec2 p;
    };
    Stop passed[4];
    size_t n = 0;
    const Vec2 corners[4] = {{r.xMax(), r.yMax()}, {r.xMin(), r.yMax()}, {r.xMin(), r.yMin()}, {r.xMax(), r.yMin()}};
    for (const Vec2& corner : corners) {
        float a = std::atan2(corner.y - centre.y, corner.x - centre.x);
        // Adding two full turns keeps the dividend positive, since fmod keeps its sign. Origin 0,
        // clockwise, amount 0.25: the bottom-left corner is pi/4 along, inside the pi/2 sweep, and
        // the other corners lie beyond it.
        float along = std::fmod((a - start) * dir + 4 * pi, 2 * pi);
        // Strict bounds leave out a corner exactly at either end, which the boundary points
        // already supply.
        if (along > 0 && along < sweep) {
            // Insertion sort by distance along the sweep, as the corners' fixed order need not
            // match its start or direction.
            size_t at = n++;
            for (; at > 0 && passed[at - 1].along > along; --at)
                passed[at] = passed[at - 1];
            passed[at] = {along, corner};
        }
    }
    // Room for the centre, both ends of the sweep and at most four corners; add does not check the
    // bound.
    DrawVertex fan[7];
    size_t count = 0;
    auto add = [&](Vec2 p) { fan[count++] = {P(m, p.x, p.y), uvAt(p.x, p.y), c}; };
    add(centre);
    add(boundary(start));
    for (size_t i = 0; i < n; ++i)
        add(passed[i].p);
    add(boundary(start + dir * sweep));
    list.AddFan(fan, count, sprite.get(), material.get(), filter);
}

} // namespace Engine
