#pragma once

// The zone effect of a tap fill: DrawEffectCtrl places one DrawEffect per tap, in the
// picture's frame (origin at the picture's centre, one unit per pixel); each effect shows the
// zone's mask with its own copy of the tap-effect material, animates "_FillRate" from 0 to 3
// over `duration` seconds and then destroys itself with its mask.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Brimora::GamePlay {

class DrawEffectCtrl final : public Engine::Component {
public:
    // The effect template: a node whose Image carries DrawEffect, its pivot at the centre.
    // Empty: a default one is built in code.
    Engine::Ref<Engine::Node> drawEffectTmpl;

    // center: the middle of the zone's box in the picture frame; clickPt: the tapped pixel
    // relative to the box's bottom-left; rect: the box's size; effectTex: the zone mask.
    // onComplete is not called: the effect ends on its own.
    void PlayEffect(Engine::Vec2 center, Engine::Vec2 clickPt, Engine::Vec2 rect, std::shared_ptr<Engine::Texture> effectTex,
                    std::function<void(bool)> onComplete);

    std::optional<std::string> templatePath; // "drawEffectTmpl", a path below this node

    void Awake() override;

private:
    Engine::Node* EffectTemplate();

    std::unique_ptr<Engine::Node> defaultTmpl; // free: it never wakes or draws
};

} // namespace Brimora::GamePlay

class DrawEffect final : public Engine::Component {
public:
    Engine::Ref<Engine::Image> effectImage; // this node's Image unless set
    bool doAnim = false;
    float duration = 0.8f;
    float dt = 0;
    std::shared_ptr<Engine::Material> effectMaterial;
    static const int FillRateId, CenterId, EvenColorId, OddColorId;

    // The image shows tex at its native size under a fresh copy of its material (the
    // tap-effect material when it has none), which takes the centre and the two colours.
    void SetData(std::shared_ptr<Engine::Texture> tex, Engine::Vec4 center, Engine::Color evenColor, Engine::Color oddColor);
    // Shows the effect and starts its animation.
    void Show();
    // Frees the mask's GPU copy and destroys the effect's node.
    void Hide();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The property name behind one of the ids above.
    static const std::string& PropertyName(int id);

private:
    Engine::Image* EffectImage();
    void ReleaseMask();

    std::shared_ptr<Engine::Texture> mask; // the texture SetData gave, whose GPU copy Hide frees
};
