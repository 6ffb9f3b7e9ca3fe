#pragma once

#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <string>
#include <utility>
#include <vector>

namespace Brimora::GamePlay {

// What a key does on the colouring screen. Escape is not here: it is the back button.
enum class DrawCommand { None, Colour, PreviousColour, NextColour, ZoomIn, ZoomOut, Pan, Undo, Redo, Find, Help };

struct DrawKeyAction {
    DrawCommand command = DrawCommand::None;
    int colour = -1;   // Colour: the bar's cell, 0 first
    Engine::Vec2 pan;  // Pan: the view's move, in steps (x right, y up)
    bool operator==(const DrawKeyAction&) const = default;
};

DrawKeyAction MapDrawKey(const Engine::KeyPress& press);

// The help overlay's lines: the keys, then the locale key of what they do.
const std::vector<std::pair<std::string, std::string>>& DrawKeyHelp();

} // namespace Brimora::GamePlay
