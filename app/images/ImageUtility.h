#pragma once

#include "app/picture/DrawMarkData.h"
#include "engine/core/Math.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"

#include <memory>
#include <utility>
#include <vector>

namespace Brimora::Utility {

// Pixel-level texture making for the colouring session. Every texture
// returned is new and belongs to the caller. Main thread only.
class ImageUtility {
public:
    ImageUtility() = delete;

    // `source` stretched to newWidth x newHeight by a render-target draw (Renderer::Current()
    // samples it at each target pixel centre with the source's own filter), copied into a new
    // RGBA32 texture with a mip chain and Point filtering, applied. Null for a size below 1.
    static std::shared_ptr<Engine::Texture> ScaleTexture(const Engine::Texture& source, int newWidth, int newHeight);
    // The same drawn by the given renderer: a CPU one scales on a worker.
    static std::shared_ptr<Engine::Texture> ScaleTexture(const Engine::Texture& source, int newWidth, int newHeight,
                                                         Engine::Renderer& renderer);

    // The colour thumbnail with every painting pixel of alpha above 0 put in its place, alpha
    // included (no blending): a new ARGB32 texture, no mip chain, Bilinear filtering. Null when
    // either texture is missing, when colorTex is not width x height, when drawTex is smaller
    // than that, or for a size below 1.
    static std::shared_ptr<Engine::Texture> MergeThumbnail(const std::shared_ptr<Engine::Texture>& colorTex,
                                                           const std::shared_ptr<Engine::Texture>& drawTex, int width,
                                                           int height);

    // A mask of the box minPt..maxPt (inclusive corners (x, y)): an RGBA32 sRGB texture of
    // transparent black with opaque white at every point whose index x + width * y lies inside
    // the mask (points are relative to minPt; others are skipped). Clamp wrap, Point filter,
    // no mip chain. Null for an empty box (maxPt below minPt).
    static std::shared_ptr<Engine::Texture> GenerateTexutre(std::pair<int, int> minPt, std::pair<int, int> maxPt,
                                                            const std::vector<GamePlay::Point>& points);

    // GenerateTexutre for points given in the picture's raster: each is taken relative to
    // minPt as it is written, so a tap fill's own pixel list needs no copy or shifting pass.
    static std::shared_ptr<Engine::Texture> ZoneMask(std::pair<int, int> minPt, std::pair<int, int> maxPt,
                                                     const std::vector<GamePlay::Point>& rasterPoints);
    // (r / 255, g / 255, b / 255, 1) from 8-bit components.
    static Engine::Color RGB32(int r, int g, int b);

    // The zone id of a zone-map colour: (r + 256 g + 65536 b) div 3000 as a
    // 16-bit signed value; 0 is no zone.
    static int RGB2Id(int r, int g, int b);
};

} // namespace Brimora::Utility
