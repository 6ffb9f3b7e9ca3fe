/*
 * Declares the widget components to the engine's type registry, giving each a type name and a
 * table from template property names to members. Where a property names a widget or node, it fills
 * a path string, and the component turns that into a reference in its own Awake. The scroll views
 * build on each other's field tables, so their declarations follow the order of inheritance.
 */
#include "app/widgets/WidgetComponents.h"

#include "app/widgets/AnimatedWidgets.h"
#include "app/widgets/LinkHelper.h"
#include "app/widgets/MultiSelector.h"
#include "app/widgets/ScrollViews.h"
#include "app/widgets/TriggerWidgets.h"
#include "engine/core/ComponentTypes.h"

namespace Brimora::UI {

void RegisterWidgetComponents() {
    auto& types = Engine::ComponentTypes::Instance();

    // The strings are the names templates use, so they must keep their spelling, "Foward"
    // included, even if a member is renamed.
    types.Declare<GifCtrl>("GifCtrl")
        .Field("FPS", &GifCtrl::FPS)
        .Field("AutoPlay", &GifCtrl::AutoPlay)
        .Field("Loop", &GifCtrl::Loop)
        .Field("Foward", &GifCtrl::Foward)
        .Field("SpriteFrames", &GifCtrl::SpriteFrames);
    types.Declare<PunchCtrl>("PunchCtrl")
        .Field("scalingSpeed", &PunchCtrl::scalingSpeed)
        .Field("targetScale", &PunchCtrl::targetScale)
        .Field("length", &PunchCtrl::length);
    types.Declare<TextPunchCtrl>("TextPunchCtrl")
        .Field("descText", &TextPunchCtrl::descTextPath)
        .Field("scalingSpeed", &TextPunchCtrl::scalingSpeed)
        .Field("targetScale", &TextPunchCtrl::targetScale)
        .Field("length", &TextPunchCtrl::length)
        .Field("colorScale", &TextPunchCtrl::colorScale)
        .Field("colorLen", &TextPunchCtrl::colorLen);
    types.Declare<RotateCtrl>("RotateCtrl").Field("speed", &RotateCtrl::speed);
    types.Declare<ImageRotateCtrl>("ImageRotateCtrl").Field("loadingImage", &ImageRotateCtrl::loadingImagePath);
    types.Declare<UITextFitter>("UITextFitter").Field("text", &UITextFitter::textPath);

    // Both properties are bound to the Path members, not to the node references of the same name,
    // which stay empty until Awake.
    types.Declare<ImageTrigger>("ImageTrigger")
        .Field("selectImage", &ImageTrigger::selectImagePath)
        .Field("unselectImage", &ImageTrigger::unselectImagePath);
    // Maps the words a template may use to enum values; both style fields below share it.
    const Engine::FieldNames<Engine::FontStyle> styles{{"bold", Engine::FontStyle::Bold}, {"regular", Engine::FontStyle::Regular}};
    types.Declare<TextTrigger>("TextTrigger")
        .Field("text", &TextTrigger::textPath)
        .Field("selectColor", &TextTrigger::selectColor)
        .Field("unselectColor", &TextTrigger::unselectColor)
        .Field("selectStyle", &TextTrigger::selectStyle, styles)
        .Field("unselectStyle", &TextTrigger::unselectStyle, styles);
    types.Declare<ImageTextTrigger>("ImageTextTrigger")
        .Field("selectImage", &ImageTextTrigger::selectImagePath)
        .Field("text", &ImageTextTrigger::textPath)
        .Field("selectColor", &ImageTextTrigger::selectColor)
        .Field("unselectColor", &ImageTextTrigger::unselectColor);
    types.Declare<TriggerCtrl>("TriggerCtrl")
        .Field("offObj", &TriggerCtrl::offObjPath)
        .Field("onObj", &TriggerCtrl::onObjPath)
        .Field("isTrigger", &TriggerCtrl::isTrigger);

    // Has no properties to set: it works on the Text of its own node.
    types.Declare<LinkHelper>("LinkHelper");

    const auto& scroll = types.Fields<Engine::ScrollRect>();
    types.Declare<ScrollRectCustom>("ScrollRectCustom").Base(scroll).Field("velocityRatio_Ver", &ScrollRectCustom::velocityRatio_Ver);
    // Fetched only after ScrollRectCustom is declared, so the table holds velocityRatio_Ver on top
    // of the engine's scroll fields.
    const auto& custom = types.Fields<ScrollRectCustom>();
    // Adds no fields, because its members are state of the current drag.
    types.Declare<ScrollRectReEx>("ScrollRectReEx").Base(custom);
    // Derives from ScrollRectReEx, but that type adds no fields, so the custom table is complete
    // for it. curIndex and pageCount are left out because the owner keeps them at run time.
    types.Declare<ScrollRectPage>("ScrollRectPage").Base(custom).Field("Threshold", &ScrollRectPage::Threshold);
    // The pager and the container are not properties; Start finds them by their place in the node
    // tree.
    types.Declare<ScrollRectNested>("ScrollRectNested").Base(custom);

    types.Declare<MultiSelector>("MultiSelector").Field("childs", &MultiSelector::childPaths).Field("curIndex", &MultiSelector::curIndex);
    // The owner is not a property, as Start finds it among the parents. The index is what a tap
    // reports, so it should equal the entry's position in "childs" if the selector passes it on to
    // UpdateSelector.
    types.Declare<MultiSelectorCell>("MultiSelectorCell")
        .Field("btn", &MultiSelectorCell::btnPath)
        .Field("checkMark", &MultiSelectorCell::checkMarkPath)
        .Field("index", &MultiSelectorCell::index);
}

} // namespace Brimora::UI
