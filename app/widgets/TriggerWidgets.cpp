/*
 * Switches widgets between an on and an off look, with the widgets looked up by path in Awake. The
 * three trigger classes with On and Off keep no state and change nothing until one of these is
 * called. TriggerCtrl remembers its state and shows it from Start on.
 */
#include "app/widgets/TriggerWidgets.h"

#include "app/widgets/detail/WidgetBinding.h"

namespace Brimora::UI {

using detail::BindPath;

namespace {

void SetActive(const Engine::Ref<Engine::Node>& node, bool value) {
    if (node)
        node->SetActive(value);
}

} // namespace

void ImageTrigger::On() {
    SetActive(selectImage, true);
    SetActive(unselectImage, false);
}

void ImageTrigger::Off() {
    SetActive(selectImage, false);
    SetActive(unselectImage, true);
}

void ImageTrigger::Awake() {
    BindPath(GetNode(), selectImagePath, selectImage);
    BindPath(GetNode(), unselectImagePath, unselectImage);
}

void TextTrigger::On() {
    if (!text)
        return;
    text->color = selectColor;
    text->style = selectStyle;
}

void TextTrigger::Off() {
    if (!text)
        return;
    text->color = unselectColor;
    text->style = unselectStyle;
}

void TextTrigger::Awake() { BindPath(GetNode(), textPath, text); }

void ImageTextTrigger::On() {
    if (selectImage)
        selectImage->SetAlpha(1);
    if (text)
        text->color = selectColor;
}

void ImageTextTrigger::Off() {
    // The image is only faded, to an alpha of 0.01; its node stays active.
    if (selectImage)
        selectImage->SetAlpha(OffAlpha);
    if (text)
        text->color = unselectColor;
}

void ImageTextTrigger::Awake() {
    BindPath(GetNode(), selectImagePath, selectImage);
    BindPath(GetNode(), textPath, text);
}

void TriggerCtrl::Trigger(bool value) {
    if (value == isTrigger)
        return;
    // The state is stored before Apply reads it. A call made before the objects are bound still
    // counts, since Start applies the stored value.
    isTrigger = value;
    Apply();
}

void TriggerCtrl::Apply() {
    SetActive(onObj, isTrigger);
    SetActive(offObj, !isTrigger);
}

void TriggerCtrl::Awake() {
    BindPath(GetNode(), offObjPath, offObj);
    BindPath(GetNode(), onObjPath, onObj);
}

// Trigger would return early for an unchanged value, so the initial state is applied directly.
void TriggerCtrl::Start() { Apply(); }

} // namespace Brimora::UI
