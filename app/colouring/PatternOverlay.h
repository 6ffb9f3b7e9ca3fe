#pragma once

// The colour-blind pattern mode: each palette colour gets a pattern of its own (shape, angle
// and scale), shown on its palette cell and over its zones, so two colours that look alike
// to a player still read apart.
//
// On the board the patterns come from "Brimora/Pattern", drawn over the draw board from an
// Alpha8 index texture of the picture's size: per pixel the palette slot of its zone
// (palette index + 1, 0 for outlines and paper) plus FilledBit once the zone is filled. A
// table texture (one texel per slot) gives each slot's pattern and ink. The selected colour's
// unfilled zones take its pattern boldly over the highlight; filled zones take theirs faintly
// over their colour; other unfilled zones stay plain under their numbers. Like the highlight
// stripes, the pattern is anchored to the picture and its period on screen stays between
// _Period and twice that whatever the zoom.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Image.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Brimora::GamePlay {

class DrawCtrl;
class DrawEngine;

enum class PatternShape : uint8_t { Stripes, Dots, Waves, CrossHatch, Dashes, Checker, Zigzag, Bricks, Rings, DoubleStripes };

struct PatternStyle {
    PatternShape shape = PatternShape::Stripes;
    int angle = 0; // 0, 1, 2, 3: 0, 45, 90, 135 degrees
    int scale = 1; // 1 fine, 2 coarse (twice the period and the weight)
    bool operator==(const PatternStyle&) const = default;
};

// How many palette colours have a pattern no other has; later ones repeat from the first.
inline constexpr int DistinctPatternCount = 56;
PatternStyle PatternFor(int paletteIndex);

// How much of a screen pixel at p (picture-anchored, in fine periods) the pattern's ink
// covers, 0 to 1; footprint is the size of a screen pixel in fine periods (edges are smoothed
// over it).
float PatternCoverage(PatternStyle style, Engine::Vec2 p, float footprint);

// Whether a colour takes light ink (a dark colour) rather than dark ink.
bool TakesLightInk(Engine::Color colour);
Engine::Color PatternInk(bool light);

inline constexpr const char* PatternShader = "Brimora/Pattern";
inline constexpr uint8_t FilledBit = 128;
inline constexpr int MaxPatternSlot = 127; // slots 1 .. 127; later palette colours share the last

void RegisterPatternShader(Engine::Renderer& renderer);
// The table of slots for palette colours in mark-data order (slot = index + 1): each texel
// the pattern's shape, angle and scale, and 255 in alpha where the colour takes light ink.
std::shared_ptr<Engine::Texture> CreatePatternTable(const std::vector<Engine::Color>& paletteColours);
// The overlay's material over a table; "_Selected" is the selected colour's slot (0 none).
std::shared_ptr<Engine::Material> CreatePatternMaterial(std::shared_ptr<Engine::Texture> table);

// Rows [firstRow, firstRow + rowCount) of a pattern index the size of the engine's picture:
// each pixel the code of its zone (codeByZone[zone id]; 0 for ids it does not hold), and the
// zone id itself in zoneIds unless that is empty.
void WritePatternIndexRows(const DrawEngine& engine, std::span<const uint8_t> codeByZone, std::span<uint8_t> index, int firstRow,
                           int rowCount, std::span<uint16_t> zoneIds = {});

// Gives the pixels of zoneId in the box [lo, hi] (inclusive) the code; zoneIds as
// WritePatternIndexRows wrote them. Nothing for a box outside the rasters.
void RewritePatternBox(std::span<const uint16_t> zoneIds, int width, std::pair<int, int> lo, std::pair<int, int> hi, int zoneId,
                       uint8_t code, std::span<uint8_t> index);

// A round swatch of the pattern for a palette cell (transparent outside the disc), shared
// while anyone holds it.
std::shared_ptr<Engine::Texture> PatternDisc(int paletteIndex, bool lightInk);

// Keeps the board's pattern image in step with the session: built when the mode is on and a
// picture is open, rewritten over a zone's box when it is filled or taken back, told the
// selected colour, hidden when the mode is off and once the picture is finished.
class PatternOverlay final : public Engine::Component {
public:
    Engine::Ref<DrawCtrl> ctrl;
    Engine::Ref<Engine::Image> image;

    // Adds the overlay image below the board node (after what it holds so far, so above the
    // draw board) and the component that drives it.
    static PatternOverlay* Attach(Engine::Node& board, DrawCtrl& session);

    void Update() override;
    void OnDestroy() override;

    const Engine::Texture* IndexTexture() const { return index.get(); }
    const Engine::Material* OverlayMaterial() const { return material.get(); }
    // True once every row of the index texture is written.
    bool Built() const { return index && builtRows >= index->Height(); }

private:
    bool Wanted() const;
    void Begin(DrawCtrl& session);
    void BuildRows(DrawCtrl& session);
    void FollowFills(DrawCtrl& session);
    void RewriteBox(DrawCtrl& session, int zoneId);
    void Release();

    std::shared_ptr<Engine::Texture> index;
    std::shared_ptr<Engine::Texture> table;
    std::shared_ptr<Engine::Material> material;
    std::unordered_map<int, uint8_t> paletteSlot; // by palette id
    std::vector<uint8_t> zoneCode; // by zone id: its slot, with FilledBit once filled
    // Each indexed pixel's zone id: a fill rewrites its box by comparing these, where asking the
    // engine pixel by pixel took as long as indexing the box afresh.
    std::vector<uint16_t> zoneIds;
    std::vector<int> knownFilled;    // the session's filled list as last followed
    int builtRows = 0;
    float selected = -1;
};

} // namespace Brimora::GamePlay
