/*
 * Plays the two-colour fill that spreads over a tapped zone. PlayEffect clones a template node
 * under the controller, passes mask, tap point and theme colours to the clone through SetData,
 * then calls Show. SetData has to come first, because Show zeroes the fill rate on the material
 * that SetData makes. From there Update advances the clock by itself until the duration is over
 * and Hide releases the mask and destroys the node. Material properties are addressed by ids that
 * index one shared name table.
 */
#include "app/colouring/DrawEffect.h"

#include "app/colouring/ColouringShaders.h"
#include "app/core/GameMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/RectTransform.h"

#include <array>
#include <string_view>

namespace {

// The ids index this table, so setting a property each frame builds no string.
const std::array<std::string, 4>& PropertyNames() {
    // A local static is built on first use, so the table is ready when the ids further down are
    // initialised from it.
    static const std::array<std::string, 4> names{"_FillRate", "_Center", "_EvenColor", "_OddColor"};
    return names;
}

int PropertyToId(std::string_view name) {
    const auto& names = PropertyNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    // An unknown name gives -1, which PropertyName turns into an empty string.
    return -1;
}

} // namespace

namespace Brimora::GamePlay {

namespace {

// The image starts at zero size because SetData sizes it from the mask, and it takes no raycasts,
// so touches are not caught by the effect.
std::unique_ptr<Engine::Node> BuildDefaultTemplate() {
    auto node = Engine::Node::Create("DrawEffect");
    node->ReplaceTransform<Engine::RectTransform>().sizeDelta = {0, 0};
    auto* image = node->AddComponent<Engine::Image>();
    image->material = CreateTapEffectMaterial();
    image->raycastTarget = false;
    node->AddComponent<::DrawEffect>();
    return node;
}

} // namespace

void DrawEffectCtrl::Awake() {
    // A template assigned beforehand wins over the path, and having neither is a valid setup that
    // logs nothing.
    if (drawEffectTmpl || !templatePath)
        return;
    // An empty path counts as a missing node and is logged like one.
    drawEffectTmpl = templatePath->empty() ? nullptr : GetNode().Find(*templatePath);
    if (!drawEffectTmpl)
        Engine::Log::Error("DrawEffectCtrl", "missing node \"" + *templatePath + "\" below " + GetNode().Name() +
                                                 "; effects use the built-in template");
}

Engine::Node* DrawEffectCtrl::EffectTemplate() {
    if (Engine::Node* tmpl = drawEffectTmpl.Get())
        return tmpl;
    // Built on the first tap that needs it and kept for later ones. The controller owns it outside
    // the node tree and hands out clones.
    if (!defaultTmpl)
        defaultTmpl = BuildDefaultTemplate();
    return defaultTmpl.get();
}

// The tap point becomes a fraction of the zone's box: a tap at (30, 10) in a 120 by 40 box gives
// (0.25, 0.25).
void DrawEffectCtrl::PlayEffect(Engine::Vec2 center, Engine::Vec2 clickPt, Engine::Vec2 rect,
                                std::shared_ptr<Engine::Texture> effectTex, std::function<void(bool)> /*onComplete*/) {
    Engine::Node* node = GetNode().AddChild(EffectTemplate()->Clone());
    if (!node)
        return;
    Engine::Transform& t = node->GetTransform();
    t.SetLocalPosition({center.x, center.y, -1});
    t.localScale = {1, 1, 1};
    t.localRotation = 0;
    auto* effect = node->GetComponent<::DrawEffect>();
    // Without this component nothing would animate the clone or remove it, so one is added after
    // the log entry.
    if (!effect) {
        Engine::Log::Error("DrawEffectCtrl", "the effect template " + node->Name() + " has no DrawEffect");
        effect = node->AddComponent<::DrawEffect>();
    }
    // A degenerate box has no fractions; its tap sits at the corner.
    const Engine::Vec4 centre{rect.x > 0 ? clickPt.x / rect.x : 0.0f, rect.y > 0 ? clickPt.y / rect.y : 0.0f, 0, 0};
    auto* game = Module::GameMgr::Instance();
    const int theme = game ? game->theme : 0;
    // The check keeps both colour lookups within 0 to ThemeCount - 1.
    if (theme >= 0 && theme < ThemeCount)
        effect->SetData(std::move(effectTex), centre, ThemeEvenColor(theme), ThemeOddColor(theme));
    effect->Show();
}

} // namespace Brimora::GamePlay

// These resolve to 0, 1, 2 and 3, the positions in the name table. A name changed here must change
// there too.
const int DrawEffect::FillRateId = PropertyToId("_FillRate");
const int DrawEffect::CenterId = PropertyToId("_Center");
const int DrawEffect::EvenColorId = PropertyToId("_EvenColor");
const int DrawEffect::OddColorId = PropertyToId("_OddColor");

const std::string& DrawEffect::PropertyName(int id) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    const auto& names = PropertyNames();
    return id >= 0 && size_t(id) < names.size() ? names[size_t(id)] : none;
}

Engine::Image* DrawEffect::EffectImage() {
    // The node's own image is preferred over one on a child, and the result is cached for later
    // calls.
    if (!effectImage) {
        effectImage = GetComponent<Engine::Image>();
        if (!effectImage)
            effectImage = GetNode().GetComponentInChildren<Engine::Image>(true);
    }
    return effectImage.Get();
}

void DrawEffect::Awake() { EffectImage(); }

void DrawEffect::SetData(std::shared_ptr<Engine::Texture> tex, Engine::Vec4 center, Engine::Color evenColor,
                         Engine::Color oddColor) {
    Engine::Image* image = EffectImage();
    if (!image) {
        Engine::Log::Error("DrawEffect", "no image on " + GetNode().Name());
        return;
    }
    // One unit per mask pixel, so the mask lies exactly over the zone.
    const Engine::Vec2 size = tex ? Engine::Vec2{float(tex->Width()), float(tex->Height())} : Engine::Vec2{0, 0};
    // A rect's size is its anchor span times the parent size plus sizeDelta, so the span is
    // subtracted. With anchors 0 to 1, a parent 1000 wide and a mask 200 wide, sizeDelta is -800;
    // with both anchors at one point it is 200.
    if (auto* rect = image->Rect()) {
        const Engine::Vec2 parent = rect->ParentSize();
        rect->sizeDelta = {size.x - (rect->anchorMax.x - rect->anchorMin.x) * parent.x,
                           size.y - (rect->anchorMax.y - rect->anchorMin.y) * parent.y};
    }
    image->type = Engine::Image::Type::Simple;
    image->uvRect = {0, 0, 1, 1};
    // A different mask from an earlier call gives up its GPU copy here; the same texture keeps it,
    // since it is about to be drawn again.
    if (mask != tex)
        ReleaseMask();
    // Copied before the move below empties tex.
    mask = tex;
    image->sprite = std::move(tex);
    // The rate, centre and colours differ per tap, so effects running at once cannot share one
    // material.
    effectMaterial = std::make_shared<Engine::Material>(image->material ? *image->material
                                                                        : *Brimora::GamePlay::CreateTapEffectMaterial());
    effectMaterial->SetColor(PropertyName(EvenColorId), evenColor);
    effectMaterial->SetColor(PropertyName(OddColorId), oddColor);
    effectMaterial->SetVector(PropertyName(CenterId), center);
    image->material = effectMaterial;
}

void DrawEffect::Show() {
    GetNode().SetActive(true);
    if (Engine::Image* image = EffectImage())
        image->SetEnabled(true);
    if (effectMaterial)
        effectMaterial->SetFloat(PropertyName(FillRateId), 0);
    dt = 0;
    doAnim = true;
}

void DrawEffect::Hide() {
    doAnim = false;
    // Must precede losing the node, and leaves mask null so that OnDestroy has nothing left to
    // release.
    ReleaseMask();
    Engine::Object::Destroy(&GetNode());
}

void DrawEffect::Update() {
    if (!doAnim)
        return;
    dt += Engine::Time::SmoothDeltaTime();
    // Tested before the division below, so a zero duration ends the effect at once.
    if (dt >= duration) {
        doAnim = false;
        Hide();
        return;
    }
    // Halfway through, at 0.4 of 0.8 seconds, the rate is 1.5. The effect ends on reaching the
    // duration, so 3 itself is not written.
    if (effectMaterial)
        effectMaterial->SetFloat(PropertyName(FillRateId), dt * 3 / duration);
}

// Covers a node destroyed without Hide, for example together with its parent.
void DrawEffect::OnDestroy() { ReleaseMask(); }

void DrawEffect::ReleaseMask() {
    // The CPU pixels go with the image when the node is destroyed at the end of the frame.
    if (mask)
        Engine::Renderer::Current().ReleaseTexture(*mask);
    mask.reset();
}

