/*
 * Turns a generated picture into the encoded files of a package: colour picture, zone map, line
 * art and mark data. AssignPalettes edits the picture in place, so it has to run before
 * EncodeFiles, whose colour picture and mark data both follow the zones' palette ids.
 */
#pragma once

// Picture packages for colouring tests, written from pictures made by ZoneMapBuilder.

#include "support/ZoneMapGenerator.h"

#include "app/data/RecordJson.h"
#include "engine/gfx/ImageCodec.h"
#include "tools/studio/Package.h"

#include <map>
#include <string>

namespace TestSupport {

// Gives every zone the palette of the map (uid -> palette id); palettes listed in id order.
inline void AssignPalettes(GeneratedPicture& pic, const std::map<int, int>& paletteOf) {
    std::map<int, Brimora::GamePlay::PaletteMarkData> palettes;
    for (auto& zone : pic.mark.zones) {
        auto it = paletteOf.find(zone.uid);
        // A zone absent from the map keeps its present id and is still grouped under it below.
        if (it != paletteOf.end())
            zone.sketchId = it->second;
        auto& p = palettes[zone.sketchId];
        // An empty zone list means the palette was just created by the lookup. Its colour is
        // derived from the id, so it is the same in each run: id 2 gives 140, 4, 144.
        if (p.zones.empty())
            p = {(zone.sketchId * 70) % 256, (zone.sketchId * 130) % 256, (zone.sketchId * 200) % 256, zone.sketchId, {}};
        p.zones.push_back(zone.uid);
    }
    pic.mark.sketches.clear();
    for (auto& [id, p] : palettes)
        pic.mark.sketches.push_back(p);
}

// The colour picture: each zone in its palette colour, outlines black.
inline std::string ColourPng(const GeneratedPicture& pic) {
    std::map<int, std::array<uint8_t, 3>> colourOf;
    for (const auto& zone : pic.mark.zones)
        if (const auto* p = pic.mark.GetPalette(zone.sketchId))
            colourOf[zone.uid] = {uint8_t(p->r), uint8_t(p->g), uint8_t(p->b)};
    std::vector<uint8_t> argb(pic.zoneMap.size());
    for (size_t i = 0; i < argb.size(); i += 4) {
        // The zone value is stored low byte first in R, G, B: 112, 23, 0 is 112 + 256 * 23 = 6000,
        // and 6000 / 3000 gives uid 2. Pixels whose uid has no colour stay opaque black.
        const int v = pic.zoneMap[i + 1] + 256 * pic.zoneMap[i + 2] + 65536 * pic.zoneMap[i + 3];
        auto it = colourOf.find(v / 3000);
        argb[i] = 255;
        if (it != colourOf.end())
            std::copy(it->second.begin(), it->second.end(), argb.begin() + ptrdiff_t(i + 1));
    }
    return Engine::EncodePng(argb.data(), pic.width, pic.height, Engine::PixelLayout::ARGB, Engine::RowOrder::BottomUp);
}

inline Brimora::Studio::PictureFiles EncodeFiles(const GeneratedPicture& pic) {
    Brimora::Studio::PictureFiles files;
    files.colour = ColourPng(pic);
    // Uses the same layout and row order as the colour picture, so the encoded images line up
    // pixel for pixel.
    files.zoneMap =
        Engine::EncodePng(pic.zoneMap.data(), pic.width, pic.height, Engine::PixelLayout::ARGB, Engine::RowOrder::BottomUp);
    files.lineArt =
        Engine::EncodePng(pic.lineArt.data(), pic.width, pic.height, Engine::PixelLayout::ARGB, Engine::RowOrder::BottomUp);
    // A failed serialization gives an empty mark, not an error.
    files.mark = Brimora::Utility::Serialize(pic.mark).value_or("");
    return files;
}

} // namespace TestSupport
