#pragma once

// The colouring scene's two shaders, each in GLSL for the window and as a CPU twin for
// headless frames.
//
// "Brimora/Highlight" draws the board: its texture is the fill plane (one byte a pixel, point
// filtered, so fills stay exact to the pixel) and "_LineArt" the line art (sampled with its
// own filter, bilinear, so outlines stay smooth at any zoom): A,R,G,B, or with "_LineArtGrey"
// 1 an Alpha8 texture whose alpha is the grey level. By the plane: 255 the line art, opaque;
// 0 nothing, so the colour picture beneath shows; 100 the zones of the selected colour,
// covered with diagonal stripes in the theme's two colours (the line art's dark pixels stay
// as they are). The stripes are anchored to the picture; across a row of the screen each is
// "_StripeWidth" to twice that wide whatever the zoom (the width in picture pixels steps by
// powers of two), so every zone of the colour reads at a glance. An overlay drawn over the
// board (patterns, say) takes the same texture and "_LineArt" and reads the same plane values.
//
// "Brimora/TapEffect" draws a zone mask (white on the zone, transparent elsewhere): from
// "_Center" (fractions of the mask) a front sweeps over the zone while "_FillRate" runs from
// 0 to 1.2, trailing rings in "_EvenColor" and "_OddColor" that keep moving outwards, and the
// whole fades out from 2.2 to 3. Nothing is drawn at 0, and nothing outside the mask.

#include "engine/core/Math.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"

#include <memory>
#include <vector>

namespace Brimora::GamePlay {

inline constexpr const char* HighlightShader = "Brimora/Highlight";
inline constexpr const char* TapEffectShader = "Brimora/TapEffect";
inline constexpr const char* LineArtProperty = "_LineArt";
inline constexpr const char* LineArtGreyProperty = "_LineArtGrey";
inline constexpr int ThemeCount = 4;

// Registers both shaders with the renderer (GL and CPU alike); failures are logged, and
// materials naming a shader that failed draw as the default.
void RegisterColouringShaders(Engine::Renderer& renderer);

// Draws the colouring screen's board, colour picture and tap effect once off screen from
// tiny textures of their formats, filters and wraps (see Engine::Renderer::WarmUp), so a
// software GL does not build their drawing code in the frame a picture first shows.
void WarmUpColouringShaders(Engine::Renderer& renderer);

// One draw-board material per highlight theme, index = GameMgr.theme; each is given the
// picture's line art (SetLineArt) once it is loaded.
std::vector<std::shared_ptr<Engine::Material>> CreateThemeMaterials();
// Gives every theme material the line art, or takes it away (null) before its bytes go; an
// Alpha8 texture is taken as a grey line art.
void SetLineArt(const std::vector<std::shared_ptr<Engine::Material>>& materials, std::shared_ptr<Engine::Texture> lineArt);
// A tap-effect material without data (each effect takes its own copy).
std::shared_ptr<Engine::Material> CreateTapEffectMaterial();

// The theme's two colours, opaque; theme 0's for a value outside 0 .. ThemeCount - 1.
Engine::Color ThemeEvenColor(int theme);
Engine::Color ThemeOddColor(int theme);

} // namespace Brimora::GamePlay
