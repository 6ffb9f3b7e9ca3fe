#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>
#include <vector>

namespace Brimora::UI {

// Links in the Text of its node, written <link="URL">label</link>: the text shows only the
// labels, and a click on a label opens its URL through the platform's URL opener.
class LinkHelper final : public Engine::Component, public Engine::IPointerClickHandler {
public:
    struct Link {
        std::string id;   // the URL
        size_t begin = 0; // the label's bytes in the shown text
        size_t end = 0;
        bool operator==(const Link&) const = default;
    };
    struct RichText {
        std::string text;
        std::vector<Link> links;
    };
    // Tags other than links stay in the text; a link left open runs to the end, and a
    // malformed opening tag is kept as written.
    static RichText Parse(std::string_view rich);

    Engine::Ref<Engine::Text> text; // the Text on the same node

    void SetText(std::string_view rich);
    const std::vector<Link>& Links() const { return links; }
    // The link whose laid-out label lies under a point in screen pixels, or none.
    const Link* FindIntersectingLink(Engine::Vec2 screenPoint) const;

    void Awake() override;
    void LateUpdate() override;
    void OnPointerClick(Engine::PointerEventData& e) override;

private:
    std::vector<Link> links;
    std::string shown;
};

} // namespace Brimora::UI
