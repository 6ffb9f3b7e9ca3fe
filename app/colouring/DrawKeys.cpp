/*
 * Turns a key press into a command value and supplies the help overlay's lines. The mapping keeps
 * no state and carries nothing out; the first matching test returns, and a press that matches none
 * yields the default action, None. The help table is separate data, so a changed binding must be
 * edited in both places.
 */
#include "app/colouring/DrawKeys.h"

namespace Brimora::GamePlay {

using Engine::Key;
namespace KeyMod = Engine::KeyMod;

DrawKeyAction MapDrawKey(const Engine::KeyPress& press) {
    const unsigned mods = press.mods;
    const Key key = press.key;
    if (key >= Key::Digit0 && key <= Key::Digit9 && mods == 0) {
        const int digit = int(key) - int(Key::Digit0);
        // Cells count from 0 and the 0 key stands for the tenth: 1 gives cell 0, 5 gives cell 4, 0
        // gives cell 9.
        return {DrawCommand::Colour, digit == 0 ? 9 : digit - 1, {}};
    }
    // Modifiers are compared whole, so Ctrl+Shift+Z fails here and reaches the redo test.
    if (key == Key::Z && mods == KeyMod::Ctrl)
        return {DrawCommand::Undo, -1, {}};
    if ((key == Key::Z && mods == (KeyMod::Ctrl | KeyMod::Shift)) || (key == Key::Y && mods == KeyMod::Ctrl))
        return {DrawCommand::Redo, -1, {}};
    // Arrows alone choose colours; with Shift, Ctrl or Alt they pan, as WASD does alone.
    const bool arrow = key == Key::Left || key == Key::Right || key == Key::Up || key == Key::Down;
    if (arrow && mods == 0) {
        if (key == Key::Left || key == Key::Up)
            return {DrawCommand::PreviousColour, -1, {}};
        return {DrawCommand::NextColour, -1, {}};
    }
    const bool wasd = key == Key::W || key == Key::A || key == Key::S || key == Key::D;
    if ((arrow && mods != 0) || (wasd && mods == 0)) {
        // Only arrows and WASD get this far, so the last branch is Down or S.
        const Engine::Vec2 step = key == Key::Left || key == Key::A    ? Engine::Vec2{-1, 0}
                                  : key == Key::Right || key == Key::D ? Engine::Vec2{1, 0}
                                  : key == Key::Up || key == Key::W    ? Engine::Vec2{0, 1}
                                                                       : Engine::Vec2{0, -1};
        return {DrawCommand::Pan, -1, step};
    }
    // Keeps combinations such as Ctrl+F from acting as the plain key.
    if (mods != 0)
        return {};
    switch (key) {
    case Key::Plus: return {DrawCommand::ZoomIn, -1, {}};
    case Key::Minus: return {DrawCommand::ZoomOut, -1, {}};
    case Key::F: return {DrawCommand::Find, -1, {}};
    case Key::Question: return {DrawCommand::Help, -1, {}};
    default: return {};
    }
}

const std::vector<std::pair<std::string, std::string>>& DrawKeyHelp() {
    // Built on the first call and kept, so the returned reference stays valid. F11 and Esc are
    // listed although MapDrawKey has no case for them.
    static const std::vector<std::pair<std::string, std::string>> lines = {
        {"1 - 9, 0", "KEY_COLOUR"},
        {"\u2190 / \u2192", "KEY_NEXT_COLOUR"},
        {"+ / \u2212, wheel", "KEY_ZOOM"},
        {"WASD, Shift + \u2190\u2191\u2192\u2193", "KEY_PAN"},
        {"F", "KEY_FIND"},
        {"Ctrl + Z", "KEY_UNDO"},
        {"Ctrl + Shift + Z", "KEY_REDO"},
        {"F11", "KEY_FULL_SCREEN"},
        {"Esc", "KEY_BACK"},
        {"?", "KEY_HELP"},
    };
    return lines;
}

} // namespace Brimora::GamePlay
