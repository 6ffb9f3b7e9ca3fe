/*
 * Builds the table that ties the names used for widgets and their settings to C++ types and
 * members. The single function fetches the shared registry, declares the members common to
 * drawable widgets once, then declares each widget in a chain of calls. Plain members are bound
 * directly, choices go through lists pairing a value with an enumerator, and members that need
 * code to read or write go through getter and setter pairs. The names are independent of the
 * member names, so a member can be renamed without touching the names.
 */
#include "engine/ui/UiComponents.h"

#include "engine/core/ComponentTypes.h"
#include "engine/ui/BoxCollider2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace Engine {

void RegisterUiComponents() {
    auto& registry = ComponentTypes::Instance();
    // Declared before the widgets because Image, Text and ParticleEffect pass this reference to
    // Base. The material is registered through Copied, which takes no name, unlike the raycast
    // flag beside it.
    auto& graphic = registry.DeclareBase<Graphic>().Field("raycast", &Graphic::raycastTarget).Copied(&Graphic::material);

    // Several names differ from their members: "pixelsPerUnit" sets pixelsPerUnitMultiplier and
    // "imageType" sets type. A new enumerator in Slices, Type or FillMethod needs its own pair in
    // the list here before it can be named. uvRect has no name and is only listed as copied.
    registry.Declare<Image>("Image")
        .Base(graphic)
        .Field("color", &Image::color)
        .Field("sprite", &Image::sprite)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("border", &Image::border)
        .Field("pixelsPerUnit", &Image::pixelsPerUnitMultiplier)
        .Field("slices", &Image::slices,
               {{"all", Image::Slices::All}, {"border", Image::Slices::Border}, {"corners", Image::Slices::Corners}})
        .Field("fitSprite", &Image::fitSprite)
        .Field("imageType", &Image::type,
               {{"simple", Image::Type::Simple}, {"sliced", Image::Type::Sliced}, {"filled", Image::Type::Filled}})
        .Field("fillMethod", &Image::fillMethod,
               {{"horizontal", Image::FillMethod::Horizontal},
                {"vertical", Image::FillMethod::Vertical},
                {"radial360", Image::FillMethod::Radial360}})
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("filter", &Image::filter, {{"point", FilterMode::Point}, {"bilinear", FilterMode::Bilinear}})
        .Copied(&Image::uvRect);

    // The text goes through SetText rather than straight to the member, so an assignment marks the
    // layout dirty and a subclass override of SetText is honoured. "bold" and "wrap" present
    // two-way enums as booleans: true selects Bold or Wrap, false Regular or Overflow. The colour
    // carries an extra argument, a dark grey, which the Image colour does not. verticalOverflow
    // has no name here.
    registry.Declare<Text>("Text")
        .Base(graphic)
        .Field("color", &Text::color, Color{0.2f, 0.2f, 0.24f, 1})
        .Property("text", &Text::GetText, &Text::SetText)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("bold", &Text::style, {{true, FontStyle::Bold}, {false, FontStyle::Regular}})
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("align", &Text::horizontal,
               {{"left", HorizontalAlign::Left}, {"center", HorizontalAlign::Center}, {"right", HorizontalAlign::Right}})
        .Field("valign", &Text::vertical,
               {{"top", VerticalAlign::Top}, {"middle", VerticalAlign::Middle}, {"bottom", VerticalAlign::Bottom}})
        .Field("wrap", &Text::horizontalOverflow, {{true, HorizontalOverflow::Wrap}, {false, HorizontalOverflow::Overflow}})
        .Field("balance", &Text::balanced)
        .Field("minFontSize", &Text::minFontSize)
        .Copied(&Text::verticalOverflow);

    // Declared without the graphic base, so "raycast" and the material are not among the fields
    // listed for a button.
    registry.Declare<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("pressedTint", &Button::pressedTint)
        .Field("disabledTint", &Button::disabledTint);

    // Has no fields: the declaration gives the component a type name and nothing to set.
    registry.Declare<RectMask2D>("RectMask2D");

    // Shares the graphic base with Image and Text, so the raycast flag and material come with it
    // and are not listed again.
    registry.Declare<ParticleEffect>("ParticleEffect")
        .Base(graphic)
        .Field("color", &ParticleEffect::color)
        .Field("burstCount", &ParticleEffect::burstCount)
        .Field("rate", &ParticleEffect::rate)
        .Field("duration", &ParticleEffect::duration)
        .Field("loop", &ParticleEffect::loop)
        .Field("playOnAwake", &ParticleEffect::playOnAwake)
        .Field("maxParticles", &ParticleEffect::maxParticles)
        .Field("lifetime", &ParticleEffect::lifetime)
        .Field("speed", &ParticleEffect::speed)
        .Field("direction", &ParticleEffect::direction)
        .Field("spread", &ParticleEffect::spread)
        .Field("gravity", &ParticleEffect::gravity)
        .Field("startSize", &ParticleEffect::startSize)
        .Field("endSize", &ParticleEffect::endSize)
        .Field("startColor", &ParticleEffect::startColor)
        .Field("endColor", &ParticleEffect::endColor)
        .Field("palette", &ParticleEffect::palette)
        .Field("randomRotation", &ParticleEffect::randomRotation)
        .Field("angularSpeed", &ParticleEffect::angularSpeed)
        .Field("sprite", &ParticleEffect::sprite)
        .Field("seed", &ParticleEffect::seed);

    // "content" and "viewport" are paths below the node; the viewport defaults to the node
    // itself, and under a RecycledScroller the content to the viewport's child "Container"
    // (made when missing).
    registry.Declare<ScrollRect>("ScrollRect")
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType,
               {{"elastic", ScrollRect::MovementType::Elastic},
                {"clamped", ScrollRect::MovementType::Clamped},
                {"unrestricted", ScrollRect::MovementType::Unrestricted}})
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Property("content", &ScrollRect::ContentPath, &ScrollRect::SetContentPath)
        .Property("viewport", &ScrollRect::ViewportPath, &ScrollRect::SetViewportPath);

    // "padding" is [left, right, top, bottom].
    using Padding = RecycledScroller::Padding;
    // The four paddings travel as one Vec4, and the two lambdas must keep the same order or a
    // value read and written back would swap sides. {8, 4, 20, 0} means 8 on the left, 4 on the
    // right, 20 on top and none at the bottom.
    registry.Declare<RecycledScroller>("RecycledScroller")
        .Field("axis", &RecycledScroller::axis,
               {{"vertical", RecycledScroller::Axis::Vertical}, {"horizontal", RecycledScroller::Axis::Horizontal}})
        .Field("spacing", &RecycledScroller::spacing)
        .Property(
            "padding", [](const RecycledScroller& s) { return Vec4{s.padding.left, s.padding.right, s.padding.top, s.padding.bottom}; },
            [](RecycledScroller& s, Vec4 v) { s.padding = Padding{v.x, v.y, v.z, v.w}; })
        .Field("lookAhead", &RecycledScroller::lookAhead);

    registry.Declare<BoxCollider2D>("BoxCollider2D").Field("size", &BoxCollider2D::size).Field("offset", &BoxCollider2D::offset);

    // "match" stands for matchWidthOrHeight. The render mode and the world camera have no names
    // and are only listed as copied; a canvas that is not an overlay is drawn only once
    // worldCamera is set, so that has to be assigned in code.
    registry.Declare<Canvas>("Canvas")
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("match", &Canvas::matchWidthOrHeight)
        .Copied(&Canvas::renderMode)
        .Copied(&Canvas::worldCamera);
}

} // namespace Engine
