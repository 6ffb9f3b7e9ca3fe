#pragma once

#include "engine/core/Component.h"

#include <string>

namespace Engine {

// A text element of the UI: the string it shows. Layout and drawing build on this.
class Text : public Component {
public:
    const std::string& GetText() const { return text; }
    virtual void SetText(std::string value) { text = std::move(value); }

private:
    std::string text;
};

} // namespace Engine
